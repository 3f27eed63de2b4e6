// The server's life under the monitor, with the stand-in as a real child. These
// wait on the documented 1.5 s and 2.0 s delays.

#include "LoopbackServer.h"
#include "MonitorFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

constexpr int kPatience = 15000;

bool reaped(qint64 pid)
{
    // A zombie still has its /proc entry.
    return !QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

qint64 pidOf(const QString& launchLine)
{
    return launchLine.section(QLatin1Char(' '), 0, 0).toLongLong();
}

QString argsOf(const QString& launchLine)
{
    return launchLine.section(QLatin1Char(' '), 1);
}

} // namespace

TEST(MacmonProcess, LaunchPollThenRelaunchAfterAnOutsideKill)
{
    MonitorPlace place;
    place.installFakeMacmon();
    const quint16 port = unusedLoopbackPort();
    QElapsedTimer clock;
    clock.start();
    SystemMonitor m(place.config(port));

    ASSERT_TRUE(QTest::qWaitFor([&] { return place.launches().size() == 1; }, kPatience));
    EXPECT_EQ(argsOf(place.launches()[0]), QStringLiteral("serve --port %1 -i 1000").arg(port));
    EXPECT_FALSE(m.macmonError());
    EXPECT_FALSE(m.macmonRunning()); // only a sample makes it true
    EXPECT_FALSE(m.isPolling());

    ASSERT_TRUE(QTest::qWaitFor([&] { return m.macmonRunning(); }, kPatience));
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_TRUE(m.isPolling());
    ASSERT_TRUE(m.macmon());

    const qint64 first = m.macmonPid();
    EXPECT_EQ(first, pidOf(place.launches()[0]));
    ::kill(static_cast<pid_t>(first), SIGKILL);
    clock.restart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.macmonRunning(); }, kPatience)); // a poll failed
    ASSERT_TRUE(QTest::qWaitFor([&] { return place.launches().size() == 2; }, kPatience));
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_TRUE(reaped(first));
    EXPECT_NE(m.macmonPid(), first);

    ASSERT_TRUE(QTest::qWaitFor([&] { return m.macmonRunning(); }, kPatience));
    EXPECT_EQ(place.launches().size(), 2);
}

TEST(MacmonProcess, IntervalChangeStopsTheOldServerAndStartsANewOne)
{
    MonitorPlace place;
    place.installFakeMacmon();
    SystemMonitor m(place.config(unusedLoopbackPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.macmonRunning(); }, kPatience));
    const qint64 old = m.macmonPid();

    m.setIntervalMs(250);
    EXPECT_FALSE(m.macmonRunning());
    EXPECT_FALSE(m.isPolling());
    EXPECT_EQ(place.defaults->integer(QStringLiteral("brimlo.intervalMs")), 250);
    ASSERT_TRUE(QTest::qWaitFor([&] { return place.launches().size() == 2; }, kPatience));
    EXPECT_TRUE(argsOf(place.launches()[1]).endsWith(QStringLiteral("-i 500")));

    // The old one ends on SIGTERM, is reaped, and its exit watch stays quiet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reaped(old); }, kPatience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.macmonRunning(); }, kPatience));
    QTest::qWait(2500);
    EXPECT_EQ(place.launches().size(), 2);
    EXPECT_TRUE(m.isPolling());
}

TEST(MacmonProcess, GoingAwayNeitherWaitsForNorKillsTheServer)
{
    MonitorPlace place;
    place.installFakeMacmon("ignore-term");
    auto m = std::make_unique<SystemMonitor>(place.config(unusedLoopbackPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return place.launches().size() == 1; }, kPatience));
    const qint64 stubborn = m->macmonPid();

    QElapsedTimer clock;
    clock.start();
    m.reset();
    EXPECT_LT(clock.elapsed(), 1000);
    // It ignored SIGTERM and nobody killed it.
    QTest::qWait(300);
    ASSERT_FALSE(reaped(stubborn));
    // Once it does end, it is reaped in the background.
    ::kill(static_cast<pid_t>(stubborn), SIGKILL);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reaped(stubborn); }, kPatience));

    // An ordinary server ends on the SIGTERM of going away.
    place.setFakeMode({});
    m = std::make_unique<SystemMonitor>(place.config(unusedLoopbackPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return place.launches().size() == 2; }, kPatience));
    const qint64 ordinary = m->macmonPid();
    m.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reaped(ordinary); }, kPatience));
}

// Battery and disk are refreshed every 5 s. While polling, a refresh that falls due
// about at a poll tick runs with it, so the two timers do not wake the app apart
// (unaligned, the refreshes here would come half a second off the poll ticks, so a
// poll's result would follow a refresh only after 500 ms or more).
TEST(MacmonProcess, BatteryAndDiskRefreshRidesOnThePollTick)
{
    MonitorPlace place;
    place.installFakeMacmon();
    QElapsedTimer clock;
    clock.start();
    SystemMonitor m(place.config(unusedLoopbackPort()));
    QList<qint64> refreshes;
    QList<qint64> polls;
    QObject::connect(&m, &SystemMonitor::hasBatteryChanged, [&] { refreshes << clock.elapsed(); });
    QObject::connect(&m, &SystemMonitor::pollFinished, [&] { polls << clock.elapsed(); });
    QTest::qWait(11500);

    ASSERT_GE(refreshes.size(), 2) << "no refresh in 11.5 s";
    qint64 previous = 0; // the first refresh runs at construction
    for (qint64 at : refreshes) {
        SCOPED_TRACE(at);
        EXPECT_GE(at - previous, 4400);
        EXPECT_LE(at - previous, 6000); // timers run late on a busy machine
        previous = at;
        const bool pollRightAfter = std::any_of(polls.begin(), polls.end(),
                                                [at](qint64 p) { return p >= at && p - at < 450; });
        EXPECT_TRUE(pollRightAfter);
    }
}
