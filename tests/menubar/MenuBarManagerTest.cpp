#include "MenuBarFixture.h"

#include "menubar/StatusLabel.h"

#include <QSignalSpy>

namespace {

// The manager's subscriptions do not care whether a watcher exists.
class MenuBarManagerTest : public MenuBarFixture {
protected:
    bool startWatcher() const override { return false; }
};

MenuBarSettings settingsNumber(int i)
{
    MenuBarSettings s;
    s.showBattery = i % 2 == 0;
    s.showNetDown = i % 3 == 0;
    s.showNetUp = true;
    s.separator = StatSeparators::all[std::size_t(i) % 4];
    return s;
}

} // namespace

TEST_F(MenuBarManagerTest, SetupWritesTheFirstLabelAtOnce)
{
    EXPECT_EQ(item->title(), QStringLiteral("Brimlo"));
    EXPECT_EQ(item->toolTip(), QStringLiteral("Brimlo - right-click for stats"));
    EXPECT_EQ(item->titleGuide(), QStringLiteral("CPU 100%"));
    EXPECT_EQ(manager->monitor(), monitor.get());
}

// Every store into one of the seven watched properties leads to exactly one rebuild,
// later than the store, which reads the value as stored.
TEST_F(MenuBarManagerTest, EveryStoreSchedulesExactlyOneDeferredRebuild)
{
    QStringList titlesSeen;
    QObject::connect(manager.get(), &MenuBarManager::labelUpdated, manager.get(),
            [&] { titlesSeen << item->title(); });

    const int n = 4;
    for (auto signal : {&SystemMonitor::macmonChanged, &SystemMonitor::batteryLevelChanged,
                        &SystemMonitor::isOnBatteryChanged, &SystemMonitor::isChargingChanged,
                        &SystemMonitor::networkDownBpsChanged, &SystemMonitor::networkUpBpsChanged}) {
        for (int i = 0; i < n; ++i)
            Q_EMIT(monitor.get()->*signal)();
    }
    for (int i = 0; i < n; ++i)
        manager->setSettings(settingsNumber(i));
    // Nothing is rebuilt while the stores run.
    EXPECT_TRUE(titlesSeen.isEmpty());

    ASSERT_TRUE(QTest::qWaitFor([&] { return titlesSeen.size() >= 7 * n; }, kWaitMs));
    QTest::qWait(50);
    EXPECT_EQ(titlesSeen.size(), 7 * n);
    const QString last = StatusLabel::compose(settingsNumber(n - 1), manager->currentInputs());
    for (const QString& t : titlesSeen)
        EXPECT_EQ(t, last);

    // One store at a time: each rebuild shows the value just stored, equal values too.
    for (int i : {1, 2, 2}) {
        titlesSeen.clear();
        manager->setSettings(settingsNumber(i));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !titlesSeen.isEmpty(); }, kWaitMs));
        EXPECT_EQ(titlesSeen, QStringList{StatusLabel::compose(settingsNumber(i), manager->currentInputs())});
    }
}

TEST_F(MenuBarManagerTest, SavedSettingsAreWhatTheNextManagerLoads)
{
    MenuBarSettings s = settingsNumber(5);
    manager->setSettings(s);
    EXPECT_EQ(MenuBarManager().settings(), MenuBarSettings{}); // not saved by itself
    manager->saveSettings();
    EXPECT_EQ(MenuBarManager().settings(), s);
}

TEST_F(MenuBarManagerTest, ALeftClickOrNoEventTakesTheWindowRoute)
{
    QSignalSpy windows(manager.get(), &MenuBarManager::mainWindowRequested);
    manager->statusItemClicked();
    item->performClick();
    itemCall(QStringLiteral("Activate"), {0, 0});
    EXPECT_EQ(windows.count(), 3);
    EXPECT_EQ(manager->contextMenu(), nullptr);
}
