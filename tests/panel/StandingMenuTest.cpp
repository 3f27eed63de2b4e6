#include "PanelFixture.h"

#include <QAction>
#include <QDBusVariant>
#include <QMenu>
#include <QSignalSpy>

namespace {

const QString kDbusMenuInterface = QStringLiteral("com.canonical.dbusmenu");

const QStringList kCommandRows = {QStringLiteral("-"), QStringLiteral("Open Brimlo"), QStringLiteral("Settings\u2026"),
                               QStringLiteral("-"), QStringLiteral("Quit Brimlo")};

QStringList withFigures(const QString& cpu)
{
    return QStringList{cpu, QStringLiteral("GPU  7.4%"), QString::fromUtf8("CPU 47°  GPU 42°"),
                       QStringLiteral("RAM  13.2 / 24 GB"), QStringLiteral("Power  13 W")}
        + kCommandRows;
}

// A menu client as XFCE's tray runs one: it reads the whole layout when it takes the
// item and again on every LayoutUpdated, applies ItemsPropertiesUpdated to the items
// it holds, and draws what it holds. It sends AboutToShow only when told to.
class MenuClient {
public:
    MenuClient(TestPanel& panel, QString service) : panel_(panel), service_(std::move(service))
    {
        for (const char* name : {"LayoutUpdated", "ItemsPropertiesUpdated"})
            panel_.listen(service_, SniStatusItem::menuObjectPath, kDbusMenuInterface, QLatin1String(name));
        read();
    }

    // Takes in what the item sent so far: a round trip, after which every signal sent
    // before it has arrived.
    void sync()
    {
        call(QStringLiteral("GetGroupProperties"), {QVariant::fromValue(QList<int>{0}), QStringList()});
        const QList<QDBusMessage> received = std::exchange(panel_.signalsReceived, {});
        bool stale = false;
        for (const QDBusMessage& m : received) {
            if (m.member() == QLatin1String("LayoutUpdated")) {
                stale = true;
                ++layoutUpdates;
            } else {
                ++propertyUpdates;
                const auto items = qdbus_cast<QList<DBusMenuItem>>(m.arguments().value(0).value<QDBusArgument>());
                for (const DBusMenuItem& item : items) {
                    for (auto it = item.properties.cbegin(); it != item.properties.cend(); ++it)
                        properties_[item.id].insert(it.key(), it.value());
                }
            }
        }
        if (stale)
            read();
    }

    // What it would draw: "-" for a separator, else the label.
    QStringList rows() const
    {
        QStringList out;
        for (int id : order_) {
            const QVariantMap& p = properties_.value(id);
            out << (p.value(QStringLiteral("type")) == QLatin1String("separator")
                        ? QStringLiteral("-")
                        : p.value(QStringLiteral("label")).toString());
        }
        return out;
    }
    QList<int> ids() const { return order_; }
    int idOf(const QString& row) const { return order_.value(rows().indexOf(row), -1); }

    QDBusMessage call(const QString& method, const QVariantList& args)
    {
        return panel_.call(service_, SniStatusItem::menuObjectPath, kDbusMenuInterface, method, args);
    }
    void event(int id, const QString& name)
    {
        call(QStringLiteral("Event"), {id, name, QVariant::fromValue(QDBusVariant(0)), 0u});
    }

    int layoutUpdates = 0;
    int propertyUpdates = 0;

private:
    void read()
    {
        const QDBusMessage reply = call(QStringLiteral("GetLayout"), {0, -1, QStringList()});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        const auto root = qdbus_cast<DBusMenuLayoutItem>(reply.arguments().value(1).value<QDBusArgument>());
        order_.clear();
        properties_.clear();
        for (const DBusMenuLayoutItem& child : root.children) {
            order_ << child.id;
            properties_.insert(child.id, child.properties);
        }
    }

    TestPanel& panel_;
    QString service_;
    QList<int> order_;
    QHash<int, QVariantMap> properties_;
};

class StandingMenu : public PanelFixture {
protected:
    // One poll of the loopback server, its label rebuilt and its menu changes sent.
    // The rebuild that counts comes after the poll's answer: another store (a battery
    // refresh on the clock's last step) may have scheduled one of its own before.
    void poll()
    {
        QSignalSpy rebuilt(manager.get(), &PanelManager::labelUpdated);
        qsizetype rebuiltBeforeAnswer = -1;
        const auto answered = QObject::connect(monitor.get(), &SystemMonitor::pollFinished, manager.get(),
                                               [&] { rebuiltBeforeAnswer = rebuilt.count(); });
        monitor->poll();
        const bool done = QTest::qWaitFor(
            [&] { return rebuiltBeforeAnswer >= 0 && rebuilt.count() > rebuiltBeforeAnswer; }, kWaitMs);
        QObject::disconnect(answered);
        ASSERT_TRUE(done);
    }
    // Lets `ms` of the clock pass as they pass for the app: the engine polls each
    // second, so the figures never go stale meanwhile.
    void pass(qint64 ms)
    {
        for (; ms > 1000; ms -= 1000) {
            clock.advance(1000);
            poll();
        }
        clock.advance(ms);
    }
    void serveCpu(double share)
    {
        server.sample = SampleServer::typicalSample().replace("\"cpu_usage_pct\": 0.36515151515151517",
                                                              "\"cpu_usage_pct\": " + QByteArray::number(share));
    }
};

} // namespace

// A panel draws the layout it read when the item registered and after each
// LayoutUpdated (XFCE's tray plugins open no menu without items), and until it asks
// the menu to prepare itself it may show it without a word: that layout is the whole
// menu from the start, and its figures follow the polls no more than a few seconds late.
TEST_F(StandingMenu, AHostThatNeverAsksHoldsTheWholeMenuWithRecentFigures)
{
    MenuClient host(panel, service());
    EXPECT_EQ(host.rows(), kCommandRows); // no sample yet: the five command rows

    server.serving = true;
    poll();
    host.sync();
    EXPECT_EQ(host.rows(), kCommandRows); // the figures are as old as allowed, not older

    pass(PanelManager::menuRefreshMs);
    poll();
    host.sync();
    EXPECT_EQ(host.rows(), withFigures(QStringLiteral("CPU  36.5%")));

    // Later figures reach the items the host holds; it need not read the layout again.
    const QList<int> ids = host.ids();
    const int layoutUpdates = host.layoutUpdates;
    serveCpu(0.5);
    pass(PanelManager::menuRefreshMs / 2);
    poll();
    host.sync();
    EXPECT_EQ(host.rows().value(0), QStringLiteral("CPU  36.5%"));
    pass(PanelManager::menuRefreshMs / 2);
    poll();
    host.sync();
    EXPECT_EQ(host.rows(), withFigures(QStringLiteral("CPU  50.0%")));
    EXPECT_EQ(host.ids(), ids);
    EXPECT_EQ(host.layoutUpdates, layoutUpdates);
    EXPECT_EQ(item->menu(), nullptr); // nothing took a click

    // A host that reports the opening (without asking first) gets that moment's
    // figures in the items it shows, and no renewal while the menu is open.
    serveCpu(0.75);
    poll();
    host.event(0, QStringLiteral("opened"));
    host.sync();
    EXPECT_EQ(host.rows().value(0), QStringLiteral("CPU  75.0%"));
    EXPECT_EQ(host.ids(), ids);
    EXPECT_EQ(item->menu(), manager->contextMenu());
    // Asked right after (XFCE's StatusNotifier plugin reports, then asks): still that opening.
    host.call(QStringLiteral("AboutToShow"), {0});
    host.sync();
    EXPECT_EQ(host.ids(), ids);
    EXPECT_EQ(host.rows().value(0), QStringLiteral("CPU  75.0%"));
    serveCpu(0.25);
    pass(10 * PanelManager::menuRefreshMs);
    poll();
    host.sync();
    EXPECT_EQ(host.rows().value(0), QStringLiteral("CPU  75.0%"));
    host.event(0, QStringLiteral("closed"));
    EXPECT_EQ(item->menu(), nullptr);

    // Its "Quit Brimlo" is the one that quits.
    QAction* quit = manager->contextMenu()->actions().constLast();
    ASSERT_EQ(quit->text(), QStringLiteral("Quit Brimlo"));
    QSignalSpy quitTriggered(quit, &QAction::triggered);
    host.event(host.idOf(QStringLiteral("Quit Brimlo")), QStringLiteral("clicked"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return quitTriggered.count() == 1; }, kWaitMs));
}

// Hosts that ask the menu to prepare itself before each opening (XFCE's tray plugins
// do, once it has items) get that moment's snapshot then, and nothing from the polls
// between.
TEST_F(StandingMenu, AHostThatAsksGetsASnapshotAtEachOpeningAndNothingBetween)
{
    server.serving = true;
    poll();
    MenuClient host(panel, service());
    const QDBusMessage shown = host.call(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{0})});
    ASSERT_EQ(shown.type(), QDBusMessage::ReplyMessage) << shown.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QList<int>>(shown.arguments().value(0).value<QDBusArgument>()), QList<int>{0});
    host.sync();
    EXPECT_EQ(host.rows(), withFigures(QStringLiteral("CPU  36.5%")));
    host.event(0, QStringLiteral("closed"));

    const int layoutUpdates = host.layoutUpdates;
    serveCpu(0.5);
    for (int i = 0; i < 4; ++i) {
        pass(PanelManager::menuRefreshMs);
        poll();
    }
    host.sync();
    EXPECT_EQ(host.layoutUpdates, layoutUpdates);
    EXPECT_EQ(host.propertyUpdates, 0);
    EXPECT_EQ(host.rows().value(0), QStringLiteral("CPU  36.5%"));

    host.call(QStringLiteral("AboutToShow"), {0});
    host.sync();
    EXPECT_EQ(host.rows(), withFigures(QStringLiteral("CPU  50.0%")));

    // A panel that takes the item afresh has not asked yet: the figures follow the polls again.
    watcher.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item->isRegistered(); }, kWaitMs));
    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->isRegistered() && manager->isInPanel(); }, kWaitMs));
    host.event(0, QStringLiteral("closed"));
    serveCpu(0.25);
    pass(PanelManager::menuRefreshMs);
    poll();
    host.sync();
    EXPECT_EQ(host.rows().value(0), QStringLiteral("CPU  25.0%"));
}
