#include "PanelFixture.h"

#include "engine/ProcessWatch.h"
#include "panel/StatusLabel.h"

#include <QDBusVariant>
#include <QSignalSpy>

namespace {

const QStringList kCommands = {QStringLiteral("-"), QStringLiteral("Open Brimlo"), QStringLiteral("Settings\u2026"),
                               QStringLiteral("-"), QStringLiteral("Quit Brimlo")};

// The busiest three of tests/engine/fixtures/processes.json by CPU, then by memory.
const QStringList kProcessLines = {
    QStringLiteral("-"),           QStringLiteral("cc1plus  100%"),  QStringLiteral("firefox  23%"),
    QStringLiteral("Xorg  7.3%"),  QStringLiteral("-"),              QStringLiteral("firefox  1.2 GB"),
    QStringLiteral("cc1plus  270 MB"), QStringLiteral("Xorg  150 MB"),
};

class ProcessMenu : public PanelFixture {
protected:
    void open() { menuCall(QStringLiteral("AboutToShow"), {0}); }
    void close() { menuCall(QStringLiteral("Event"), {0, QStringLiteral("closed"), QVariant::fromValue(QDBusVariant(0)), 0u}); }
    bool fetchDone() { return !monitor->processes().isFetching(); }
};

} // namespace

// The menu asks for the processes as it opens and shows the busiest with the figures
// of that moment; closed, it asks nothing, and nothing is shown that is not known.
TEST_F(ProcessMenu, AnOpenMenuListsTheBusiestProcessesAndAClosedOneAsksNothing)
{
    server.serving = true;
    monitor->poll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->sample().has_value(); }, kWaitMs));
    const QStringList figures = StatusLabel::quickStatsLines(manager->currentSnapshot());
    ASSERT_FALSE(figures.isEmpty());

    // A server that gives no list: no lines, not placeholders.
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.processRequests.size() == 1 && fetchDone(); }, kWaitMs));
    EXPECT_EQ(describe(layout()), figures + kCommands);
    close();

    server.processes = SampleServer::engineFixture("processes.json");
    // Intervals pass, and polls, with the menu closed.
    for (int i = 0; i < 5; ++i) {
        clock.advance(1000);
        QSignalSpy polled(monitor.get(), &SystemMonitor::pollFinished);
        monitor->poll();
        ASSERT_TRUE(polled.wait(kWaitMs));
    }
    EXPECT_EQ(server.processRequests.size(), 1);

    open();
    const int quitId = idOf(layout(), QStringLiteral("Quit Brimlo"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return describe(layout()) == figures + kProcessLines + kCommands; }, kWaitMs))
        << describe(layout()).join(QLatin1Char('|')).toStdString();
    // Renewed in place: the commands keep their ids.
    EXPECT_EQ(idOf(layout(), QStringLiteral("Quit Brimlo")), quitId);
    ASSERT_EQ(server.processRequests.size(), 3);
    EXPECT_EQ(server.processRequests[1], "GET /processes?sort=cpu&limit=3 HTTP/1.0");
    EXPECT_EQ(server.processRequests[2], "GET /processes?sort=memory&limit=3 HTTP/1.0");

    close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetchDone(); }, kWaitMs));
    EXPECT_EQ(monitor->processes().wanted(), 0);
    clock.advance(10000);
    EXPECT_FALSE(monitor->processes().isPolling());
    EXPECT_FALSE(monitor->processes().isFetching());
    EXPECT_EQ(server.processRequests.size(), 3);
}
