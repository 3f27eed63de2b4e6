#include "PanelFixture.h"

#include "panel/StatusLabel.h"

#include <QDBusVariant>
#include <QSignalSpy>

namespace {

// The manager's subscriptions do not care whether a watcher exists.
class PanelManagerTest : public PanelFixture {
protected:
    bool startWatcher() const override { return false; }
};

LabelSettings settingsNumber(int i)
{
    LabelSettings s;
    s.show(Figure::Battery) = i % 2 == 0;
    s.show(Figure::NetDown) = i % 3 == 0;
    s.show(Figure::NetUp) = true;
    s.separator = StatSeparators::all[std::size_t(i) % 4];
    return s;
}

} // namespace

TEST_F(PanelManagerTest, SetupWritesTheFirstLabelAtOnce)
{
    EXPECT_EQ(item->title(), QStringLiteral("Brimlo"));
    EXPECT_EQ(item->toolTip(), QStringLiteral("Brimlo - right-click for stats"));
    EXPECT_EQ(item->titleGuide(), QStringLiteral("CPU 100%"));
    EXPECT_EQ(manager->monitor(), monitor.get());
}

// Every new snapshot and every store of the settings leads to exactly one rebuild,
// later than the store, which reads the value as stored.
TEST_F(PanelManagerTest, EveryStoreSchedulesExactlyOneDeferredRebuild)
{
    QStringList titlesSeen;
    QObject::connect(manager.get(), &PanelManager::labelUpdated, manager.get(),
            [&] { titlesSeen << item->title(); });

    const int n = 4;
    for (int i = 0; i < n; ++i)
        Q_EMIT monitor->snapshotChanged();
    for (int i = 0; i < n; ++i)
        manager->setSettings(settingsNumber(i));
    // Nothing is rebuilt while the stores run.
    EXPECT_TRUE(titlesSeen.isEmpty());

    ASSERT_TRUE(QTest::qWaitFor([&] { return titlesSeen.size() >= 2 * n; }, kWaitMs));
    QTest::qWait(50);
    EXPECT_EQ(titlesSeen.size(), 2 * n);
    const QString last = StatusLabel::compose(settingsNumber(n - 1), manager->currentSnapshot());
    for (const QString& t : titlesSeen)
        EXPECT_EQ(t, last);

    // One store at a time: each rebuild shows the value just stored, equal values too.
    for (int i : {1, 2, 2}) {
        titlesSeen.clear();
        manager->setSettings(settingsNumber(i));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !titlesSeen.isEmpty(); }, kWaitMs));
        EXPECT_EQ(titlesSeen, QStringList{StatusLabel::compose(settingsNumber(i), manager->currentSnapshot())});
    }
}

// The engine's own stores (a poll against a loopback server): one rebuild per store
// into a watched property, each reading the values as stored, and a menu with the
// sample's five lines.
TEST_F(PanelManagerTest, RebuildsReadWhatTheEngineStored)
{
    LabelSettings all;
    all.show(Figure::Gpu) = all.show(Figure::CpuTemp) = all.show(Figure::GpuTemp) = all.show(Figure::Ram) = all.show(Figure::SysPower) = all.show(Figure::Battery) =
        all.show(Figure::NetDown) = all.show(Figure::NetUp) = true;
    QSignalSpy rebuilt(manager.get(), &PanelManager::labelUpdated);
    manager->setSettings(all);
    ASSERT_TRUE(rebuilt.wait(kWaitMs));

    std::vector<std::unique_ptr<QSignalSpy>> stores;
    stores.push_back(std::make_unique<QSignalSpy>(monitor.get(), &SystemMonitor::snapshotChanged));
    const auto storeCount = [&] {
        qsizetype n = 0;
        for (const auto& spy : stores)
            n += spy->count();
        return n;
    };
    QStringList titlesSeen;
    QObject::connect(manager.get(), &PanelManager::labelUpdated, manager.get(),
                     [&] { titlesSeen << item->title(); });

    server.serving = true;
    QSignalSpy polled(monitor.get(), &SystemMonitor::pollFinished);
    monitor->poll();
    ASSERT_TRUE(polled.wait(kWaitMs));
    ASSERT_TRUE(monitor->sample().has_value());
    ASSERT_GT(stores[0]->count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return titlesSeen.size() >= storeCount(); }, kWaitMs));
    QTest::qWait(50);
    EXPECT_EQ(titlesSeen.size(), storeCount());

    const QString expected = StatusLabel::compose(all, manager->currentSnapshot());
    EXPECT_TRUE(expected.startsWith(QStringLiteral("CPU 37% - GPU 7% - 47° - G42° - 13.2GB - "))) << expected.toStdString();
    for (const QString& t : titlesSeen)
        EXPECT_EQ(t, expected);

    // The item's name, what the panel gives screen readers, carries the figures.
    EXPECT_EQ(itemProperty(QStringLiteral("Title")).toString(), QStringLiteral("Brimlo: ") + expected);

    // The figures are enabled items, so the desktop's menu navigation stops at each;
    // choosing one does nothing.
    menuCall(QStringLiteral("AboutToShow"), {0});
    const DBusMenuLayoutItem root = layout();
    const QStringList menu = describe(root);
    ASSERT_GE(menu.size(), 10);
    EXPECT_EQ(menu.mid(0, 5),
              (QStringList{QStringLiteral("CPU  36.5%"), QStringLiteral("GPU  7.4%"),
                           QString::fromUtf8("CPU 47°  GPU 42°"), QStringLiteral("RAM  13.2 / 24 GB"),
                           QStringLiteral("Power  13 W")}));
    QSignalSpy windows(manager.get(), &PanelManager::mainWindowRequested);
    menuCall(QStringLiteral("Event"), {idOf(root, QStringLiteral("CPU  36.5%")), QStringLiteral("clicked"),
                                       QVariant::fromValue(QDBusVariant(0)), 0u});
    QTest::qWait(50);
    EXPECT_EQ(windows.count(), 0);
    EXPECT_EQ(menu.mid(menu.size() - 5), (QStringList{QStringLiteral("-"), QStringLiteral("Open Brimlo"),
                                                      QStringLiteral("Settings\u2026"), QStringLiteral("-"),
                                                      QStringLiteral("Quit Brimlo")}));
}

TEST_F(PanelManagerTest, SavedSettingsAreWhatTheNextManagerLoads)
{
    LabelSettings s = settingsNumber(5);
    manager->setSettings(s);
    EXPECT_EQ(PanelManager().settings(), LabelSettings{}); // not saved by itself
    manager->saveSettings();
    EXPECT_EQ(PanelManager().settings(), s);
}

TEST_F(PanelManagerTest, ALeftClickOrNoEventTakesTheWindowRoute)
{
    QSignalSpy windows(manager.get(), &PanelManager::mainWindowRequested);
    manager->statusItemClicked();
    item->performClick();
    itemCall(QStringLiteral("Activate"), {0, 0});
    EXPECT_EQ(windows.count(), 3);
    EXPECT_EQ(item->menu(), nullptr);
}
