// The server's life under the monitor, with the stand-in as a real child. These
// wait on the documented 1.5 s and 2.0 s delays.

#include "LoopbackServer.h"
#include "MonitorFixture.h"
#include "MonitorStepping.h"
#include "support/SteppedClock.h"

#include "platform/session/ChildProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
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

TEST(ServerProcess, LaunchPollThenRelaunchAfterAnOutsideKill)
{
    SteppedClock clock;
    MonitorPlace place;
    place.installFakeServer();
    const quint16 port = unusedLoopbackPort();
    const qint64 start = clock.nowMs();
    SystemMonitor m(place.config(port));

    ASSERT_TRUE(QTest::qWaitFor([&] { return place.launches().size() == 1; }, kPatience));
    EXPECT_EQ(argsOf(place.launches()[0]), QStringLiteral("serve --port %1 -i 1000").arg(port));
    EXPECT_FALSE(m.serverError());
    EXPECT_FALSE(m.serverRunning()); // only a sample makes it true
    EXPECT_FALSE(m.isPolling());

    ASSERT_TRUE(stepUntil(clock, m, [&] { return m.serverRunning(); }, kClockUnbounded));
    EXPECT_GE(clock.nowMs() - start, 1500);
    EXPECT_TRUE(m.isPolling());
    ASSERT_TRUE(m.sample());

    const qint64 first = m.serverPid();
    EXPECT_EQ(first, pidOf(place.launches()[0]));
    ::kill(static_cast<pid_t>(first), SIGKILL);
    const qint64 killed = clock.nowMs();
    ASSERT_TRUE(stepUntil(clock, m, [&] { return !m.serverRunning(); }, kClockUnbounded)); // a poll failed
    ASSERT_TRUE(stepUntil(clock, m, [&] { return place.launches().size() == 2; }, kClockUnbounded));
    EXPECT_GE(clock.nowMs() - killed, 2000);
    EXPECT_TRUE(reaped(first));
    EXPECT_NE(m.serverPid(), first);

    ASSERT_TRUE(stepUntil(clock, m, [&] { return m.serverRunning(); }, kClockUnbounded));
    EXPECT_EQ(place.launches().size(), 2);
}

TEST(ServerProcess, IntervalChangeStopsTheOldServerAndStartsANewOne)
{
    SteppedClock clock;
    MonitorPlace place;
    place.installFakeServer();
    SystemMonitor m(place.config(unusedLoopbackPort()));
    ASSERT_TRUE(stepUntil(clock, m, [&] { return m.serverRunning(); }, kClockUnbounded));
    const qint64 old = m.serverPid();

    m.setIntervalMs(250);
    EXPECT_FALSE(m.serverRunning());
    EXPECT_FALSE(m.isPolling());
    EXPECT_EQ(place.defaults->integer(QStringLiteral("brimlo.intervalMs")), 250);
    ASSERT_TRUE(QTest::qWaitFor([&] { return place.launches().size() == 2; }, kPatience));
    EXPECT_TRUE(argsOf(place.launches()[1]).endsWith(QStringLiteral("-i 500")));

    // The old one ends on SIGTERM, is reaped, and its exit watch stays quiet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reaped(old); }, kPatience));
    ASSERT_TRUE(stepUntil(clock, m, [&] { return m.serverRunning(); }, kClockUnbounded));
    QTest::qWait(100); // the old one's end reaches the loop
    stepUntil(clock, m, [] { return false; }, 2500);
    EXPECT_EQ(place.launches().size(), 2);
    EXPECT_TRUE(m.isPolling());
}

// The command line a running process was started with, arguments joined by spaces.
QString commandLine(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).replace(QChar(0), QLatin1Char(' ')).trimmed();
}

// App and server agree on the longest interval: a stored value at the bound is
// served (the server used to refuse it and was relaunched every 2 s), and one
// beyond it is invalid input that falls back to 1000 ms, never a wrapped period.
TEST(ServerProcess, TheRealServerTakesEveryIntervalTheAppSends)
{
    SteppedClock clock;
    MonitorPlace place;
    place.installRealServer();
    place.defaults->setText(QStringLiteral("brimlo.intervalMs"), QStringLiteral("2147483647"));
    SystemMonitor m(place.config(unusedLoopbackPort()));
    ASSERT_TRUE(stepUntil(clock, m, [&] { return m.serverRunning(); }, kClockUnbounded)) << "no sample at the longest interval";
    EXPECT_TRUE(m.isPolling());
    const qint64 first = m.serverPid();
    EXPECT_TRUE(commandLine(first).endsWith(QStringLiteral("-i 2147483647"))) << commandLine(first).toStdString();

    m.setIntervalMs(3000000000LL);
    EXPECT_EQ(m.intervalMs(), 1000);
    EXPECT_EQ(place.defaults->integer(QStringLiteral("brimlo.intervalMs")), 1000);
    ASSERT_TRUE(stepUntil(clock, m, [&] { return m.serverRunning(); }, kClockUnbounded));
    EXPECT_TRUE(m.isPolling());
    EXPECT_TRUE(commandLine(m.serverPid()).endsWith(QStringLiteral("-i 1000")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reaped(first); }, kPatience));
}

// A server that cannot start says why on its standard error; that line becomes the
// error text (the settings window shows it) and stays through each relaunch until
// a sample shows the cause is gone.
TEST(ServerProcess, TheServersOwnReasonBecomesTheErrorText)
{
    SteppedClock clock;
    MonitorPlace place;
    place.installRealServer();
    auto occupant = std::make_unique<LoopbackServer>(); // another program on the port
    occupant->setReply("not a server we know");
    const quint16 port = occupant->port();
    SystemMonitor m(place.config(port));
    const QString expected = QStringLiteral("brimlo-server: cannot listen on 127.0.0.1 port %1: Address already in use").arg(port);
    ASSERT_TRUE(stepUntil(clock, m, [&] { return m.serverError() == expected; }, kClockUnbounded))
        << m.serverError().value_or(QStringLiteral("(none)")).toStdString();
    EXPECT_FALSE(m.serverRunning());

    // Relaunched 2 s later, failing the same way: the reason is still there.
    const qint64 first = m.serverPid();
    ASSERT_TRUE(stepUntil(clock, m, [&] { return m.serverPid() != first; }, kClockUnbounded));
    stepUntil(clock, m, [] { return false; }, 300);
    EXPECT_EQ(m.serverError(), expected);

    occupant.reset();
    ASSERT_TRUE(stepUntil(clock, m, [&] { return m.serverRunning(); }, kClockUnbounded));
    EXPECT_FALSE(m.serverError());
}

// Another Brimlo's server holds the port and serves samples: ours, unable to listen,
// is not relaunched every 2 s while those samples come; once they stop, it is.
TEST(ServerProcess, AnotherServerServingThePortIsPolledWithoutRelaunches)
{
    SteppedClock clock;
    MonitorPlace place;
    place.installRealServer();
    auto other = std::make_unique<LoopbackServer>();
    other->setReply(sampleReply());
    const quint16 port = other->port();
    SystemMonitor m(place.config(port));
    QSet<qint64> servers;
    int polls = 0;
    QObject::connect(&m, &SystemMonitor::pollFinished, &m, [&] {
        ++polls;
        if (m.serverPid())
            servers.insert(m.serverPid());
    });
    ASSERT_TRUE(stepUntil(clock, m, [&] { return m.serverRunning(); }, kClockUnbounded));
    const qint64 first = *servers.begin();
    // Polls at 1 s: five of them span two relaunch delays.
    ASSERT_TRUE(stepUntil(clock, m, [&] { return polls >= 6; }, kClockUnbounded));
    EXPECT_EQ(servers, QSet<qint64>{first}) << "our server was relaunched beside the other";
    EXPECT_EQ(m.serverPid(), 0);
    EXPECT_TRUE(m.serverRunning());
    EXPECT_FALSE(m.serverError()) << m.serverError()->toStdString();

    other.reset();
    ASSERT_TRUE(stepUntil(clock, m, [&] { return m.serverPid() != 0 && m.serverRunning(); }, kClockUnbounded))
        << "our own server takes the port once the other is gone";
}

TEST(ServerProcess, GoingAwayDoesNotWaitAndEndsEvenAStoppedOrStubbornServer)
{
    MonitorPlace place;
    place.installFakeServer("ignore-term");
    auto m = std::make_unique<SystemMonitor>(place.config(unusedLoopbackPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return place.launches().size() == 1; }, kPatience));
    const qint64 stubborn = m->serverPid();

    QElapsedTimer clock;
    clock.start();
    SteppedClock grace;
    m.reset();
    EXPECT_LT(clock.elapsed(), 1000);
    // It ignored SIGTERM; it is killed after the grace rather than left on the port.
    QTest::qWait(300);
    ASSERT_FALSE(reaped(stubborn));
    grace.advance(ChildProcess::terminateGraceMs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reaped(stubborn); }, kPatience));

    // An ordinary server ends on the SIGTERM of going away, even while stopped.
    place.setFakeMode({});
    m = std::make_unique<SystemMonitor>(place.config(unusedLoopbackPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return place.launches().size() == 2; }, kPatience));
    const qint64 ordinary = m->serverPid();
    ::kill(static_cast<pid_t>(ordinary), SIGSTOP);
    clock.restart();
    m.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reaped(ordinary); }, kPatience));
    EXPECT_LT(clock.elapsed(), ChildProcess::terminateGraceMs);
}

// Where the system's metrics service is installed (it may read the CPU's energy
// counters, a desktop user may not), our server takes its power figures from it.
TEST(ServerProcess, TakesPowerFromTheSystemsServiceWhereItIsInstalled)
{
    MonitorPlace place;
    place.installFakeServer();
    MonitorConfig config = place.config(unusedLoopbackPort());
    QFile unit(config.powerServiceUnit);
    ASSERT_TRUE(unit.open(QIODevice::WriteOnly));
    unit.close();
    SystemMonitor m(config);
    ASSERT_TRUE(QTest::qWaitFor([&] { return place.launches().size() == 1; }, kPatience));
    EXPECT_TRUE(argsOf(place.launches()[0]).endsWith(QStringLiteral(" --power-from http://127.0.0.1:9191/json")))
        << argsOf(place.launches()[0]).toStdString();
}
