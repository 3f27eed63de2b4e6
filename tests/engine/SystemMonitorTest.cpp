#include "LoopbackServer.h"
#include "MonitorFixture.h"
#include "MonitorStepping.h"
#include "support/SteppedClock.h"

#include "engine/NetworkScale.h"
#include "engine/SampleDecoder.h"
#include "engine/Snapshot.h"
#include "platform/events/BackgroundPool.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using Mode = LoopbackServer::Mode;

namespace {

// A monitor with no server binary, polled by hand against a loopback server.
struct PolledMonitor {
    LoopbackServer server;
    MonitorPlace place;
    std::unique_ptr<SystemMonitor> monitor;

    PolledMonitor() { monitor = std::make_unique<SystemMonitor>(place.config(server.port())); }

    // One poll, waited for until its outcome is on the main thread.
    void pollWith(const QByteArray& reply, Mode mode = Mode::ReplyAndClose)
    {
        server.setReply(reply, mode);
        QSignalSpy done(monitor.get(), &SystemMonitor::pollFinished);
        monitor->poll();
        ASSERT_TRUE(done.wait(10000));
    }
};

// Here the server belongs in the application folder; the install advice is a Mac's.
QString notFound(const MonitorPlace& place)
{
    return QStringLiteral("brimlo-server not found: it belongs at \u201C%1/macmon\u201D.").arg(place.macosDir());
}

} // namespace

TEST(SystemMonitor, StoredIntervalIsLoadedWithItsClamps)
{
    struct Case {
        const char* name;
        std::optional<QString> stored;
        qint64 interval;
        qint64 effective;
    };
    const Case cases[] = {
        {"absent", std::nullopt, 1000, 1000},  {"0", QStringLiteral("0"), 1000, 1000},
        {"100", QStringLiteral("100"), 1000, 1000}, {"101", QStringLiteral("101"), 101, 500},
        {"5000", QStringLiteral("5000"), 5000, 5000}, {"not a number", QStringLiteral("fast"), 1000, 1000},
        // Values that cannot be a period fall back as invalid input: beyond what a
        // timer and the server's -i carry, or no finite number at all.
        {"the longest period", QStringLiteral("2147483647"), 2147483647, 2147483647},
        {"2^31", QStringLiteral("2147483648"), 1000, 1000},
        {"3000000000", QStringLiteral("3000000000"), 1000, 1000},
        {"beyond 64 bits", QStringLiteral("99999999999999999999"), 1000, 1000},
        {"1e30", QStringLiteral("1e30"), 1000, 1000},
        {"-1e30", QStringLiteral("-1e30"), 1000, 1000},
        {"nan", QStringLiteral("nan"), 1000, 1000},
        {"inf", QStringLiteral("inf"), 1000, 1000},
        {"-2147483649", QStringLiteral("-2147483649"), 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorPlace place;
        if (c.stored)
            place.defaults->setText(QStringLiteral("brimlo.intervalMs"), *c.stored);
        SystemMonitor m(place.config(unusedLoopbackPort()));
        EXPECT_EQ(m.intervalMs(), c.interval);
        EXPECT_EQ(m.effectiveIntervalMs(), c.effective);
        // Loading does not write back.
        EXPECT_EQ(place.defaults->text(QStringLiteral("brimlo.intervalMs")), c.stored);
    }
}

TEST(SystemMonitor, MissingServerIsReportedAndNotPolled)
{
    MonitorPlace place;
    SystemMonitor m(place.config(unusedLoopbackPort()));
    EXPECT_EQ(m.serverError(), notFound(place));
    EXPECT_FALSE(m.serverRunning());
    EXPECT_FALSE(m.isPolling());
    EXPECT_EQ(m.serverPid(), 0);

    // Installing it later changes nothing until the interval is assigned.
    place.installFakeServer();
    QTest::qWait(100);
    EXPECT_EQ(m.serverPid(), 0);
    m.setIntervalMs(m.intervalMs());
    EXPECT_NE(m.serverPid(), 0);
    EXPECT_FALSE(m.serverError());
}

// A server that cannot run, or runs and ends at once without a word, is not left
// unexplained while it is relaunched every 2 s.
TEST(SystemMonitor, ABrokenServerIsNamedAndExplained)
{
    MonitorPlace place;
    QFile plain(place.macosDir() + QStringLiteral("/macmon"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\n");
    plain.close();
    plain.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    {
        SystemMonitor m(place.config(unusedLoopbackPort()));
        EXPECT_EQ(m.serverError(),
                  QStringLiteral("brimlo-server at \u201C%1/macmon\u201D is not executable.").arg(place.macosDir()));
    }

    QFile::remove(plain.fileName());
    place.installFakeServer("exit");
    SteppedClock clock;
    SystemMonitor m(place.config(unusedLoopbackPort()));
    EXPECT_FALSE(m.serverError());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.serverError().has_value(); }, 5000));
    EXPECT_EQ(*m.serverError(), QStringLiteral("brimlo-server ended right after it started (exit status 3)."));
    // Relaunched, and still explained in between.
    ASSERT_TRUE(stepUntil(clock, m, [&] { return place.launches().size() >= 2; }, kClockUnbounded));
    stepUntil(clock, m, [] { return false; }, 100);
    EXPECT_TRUE(m.serverError());
}

TEST(SystemMonitor, LaunchFailureCarriesTheSystemsReason)
{
    MonitorPlace place;
    QFile bogus(place.macosDir() + QStringLiteral("/macmon"));
    ASSERT_TRUE(bogus.open(QIODevice::WriteOnly));
    bogus.write("\x7f" "ELF but not really");
    bogus.close();
    bogus.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    SteppedClock clock;
    SystemMonitor m(place.config(unusedLoopbackPort()));
    ASSERT_TRUE(m.serverError());
    EXPECT_TRUE(m.serverError()->startsWith(QStringLiteral("Failed to launch brimlo-server: "))) << m.serverError()->toStdString();
    EXPECT_GT(m.serverError()->size(), 25);
    EXPECT_FALSE(m.serverRunning());
    EXPECT_EQ(m.serverPid(), 0);
    stepUntil(clock, m, [] { return false; }, 1700);
    EXPECT_FALSE(m.isPolling());
}

TEST(SystemMonitor, PollOutcomesFollowTheFailureTable)
{
    const QByteArray sample = readFixture(QStringLiteral("sample.json"));
    QByteArray withoutCpuPower = sample;
    withoutCpuPower.replace("\"cpu_power\"", "\"cpu_watts\"");

    struct Case {
        const char* name;
        QByteArray reply;
        bool running;       // serverRunning afterwards
        bool newSample;     // macmon replaced
    };
    const Case cases[] = {
        {"valid sample", sampleReply(), true, true},
        {"status 500 with a valid body", "HTTP/1.0 500 Oops\r\n\r\n" + sample, true, true},
        {"headers only", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\n", false, false},
        {"no separator", "HTTP/1.0 200 OK\r\n" + sample, false, false},
        {"valid JSON lacking cpu_power", "HTTP/1.0 200 OK\r\n\r\n" + withoutCpuPower, true, false},
        {"not JSON", QByteArray("HTTP/1.0 200 OK\r\n\r\n<html>"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolledMonitor p;
        p.pollWith(sampleReply());
        ASSERT_TRUE(p.monitor->serverRunning());
        const ServerSample before = *p.monitor->sample();

        QSignalSpy sampleSpy(p.monitor.get(), &SystemMonitor::sampleChanged);
        QSignalSpy runningSpy(p.monitor.get(), &SystemMonitor::serverRunningChanged);
        QSignalSpy cpuSpy(p.monitor.get(), &SystemMonitor::cpuHistoryChanged);
        p.pollWith(c.reply);
        EXPECT_EQ(p.monitor->serverRunning(), c.running);
        EXPECT_EQ(sampleSpy.count(), c.newSample ? 1 : 0);
        EXPECT_EQ(cpuSpy.count(), c.newSample ? 1 : 0);
        EXPECT_EQ(p.monitor->cpuHistory().size(), c.newSample ? 2 : 1);
        ASSERT_TRUE(p.monitor->sample());
        EXPECT_EQ(p.monitor->sample()->memory.ramUsage, before.memory.ramUsage);
        // A body that does not decode publishes nothing at all.
        if (c.running && !c.newSample) {
            EXPECT_EQ(runningSpy.count(), 0);
        }
    }

    // Nobody listening: not running, the last sample stays.
    PolledMonitor p;
    p.pollWith(sampleReply());
    MonitorConfig deadPort = p.place.config(unusedLoopbackPort());
    SystemMonitor lonely(deadPort);
    QSignalSpy done(&lonely, &SystemMonitor::pollFinished);
    lonely.poll();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(lonely.serverRunning());
    EXPECT_FALSE(lonely.sample());
}

TEST(SystemMonitor, SampleClearsErrorAndFeedsHistory)
{
    PolledMonitor p;
    ASSERT_EQ(p.monitor->serverError(), notFound(p.place));

    QSignalSpy about(p.monitor.get(), &SystemMonitor::aboutToChange);
    p.pollWith(sampleReply());
    EXPECT_FALSE(p.monitor->serverError());
    EXPECT_TRUE(p.monitor->serverRunning());
    // 3 state properties, the end of offline (no server was found) and 11 series,
    // each announced.
    EXPECT_EQ(about.count(), 15);
    EXPECT_FALSE(p.monitor->offline());

    const QList<double>* recorded[] = {
        &p.monitor->cpuHistory(),      &p.monitor->ecpuHistory(),     &p.monitor->pcpuHistory(),
        &p.monitor->gpuHistory(),      &p.monitor->cpuTempHistory(),  &p.monitor->gpuTempHistory(),
        &p.monitor->cpuPowerHistory(), &p.monitor->gpuPowerHistory(), &p.monitor->anePowerHistory(),
        &p.monitor->sysPowerHistory(), &p.monitor->ramHistory(),
    };
    for (const QList<double>* series : recorded)
        EXPECT_EQ(series->size(), 1);
    const ServerSample& s = *p.monitor->sample();
    EXPECT_DOUBLE_EQ(p.monitor->cpuHistory()[0], s.cpuUsagePct);
    EXPECT_DOUBLE_EQ(p.monitor->cpuTempHistory()[0], s.temp.cpuTempAvg / 100);
    EXPECT_DOUBLE_EQ(p.monitor->sysPowerHistory()[0], s.sysPower / 65);
    EXPECT_DOUBLE_EQ(p.monitor->ramHistory()[0], s.ramPct() / 100);
    // A sample without network rates (the server's first) adds none.
    EXPECT_EQ(p.monitor->snapshot().valueOr0(Figure::NetUp), 0);
    EXPECT_TRUE(p.monitor->netUpHistory().isEmpty());

    // 45 W is drawn at full scale; a second sample measures the (unchanged) counters.
    QByteArray hot = sampleReply();
    hot.replace("\"cpu_power\": 4.562345027923584",
                "\"cpu_power\": 45, \"network\": {\"down_bps\": 0, \"up_bps\": 2048, \"rx_bytes\": 1, \"tx_bytes\": 2}");
    const QList<double> heldByAView = p.monitor->cpuPowerHistory();
    const QList<double> firstValues = {heldByAView[0]}; // shares nothing
    p.pollWith(hot);
    EXPECT_EQ(p.monitor->cpuPowerHistory().last(), 1.0);
    EXPECT_EQ(p.monitor->cpuHistory().size(), 2);
    // The series is refilled in place, but a copy taken earlier keeps its values.
    EXPECT_EQ(heldByAView, firstValues);
    EXPECT_EQ(p.monitor->snapshot().valueOr0(Figure::NetUp), 2048);
    EXPECT_EQ(p.monitor->netDownHistory(), QList<double>{0.0});
    EXPECT_DOUBLE_EQ(p.monitor->netUpHistory().value(0), 2048 / NetworkScale::kMinPeakBps);

    // Copied out when read: a series nobody read for two samples holds them all.
    p.pollWith(sampleReply());
    EXPECT_EQ(p.monitor->gpuHistory().size(), 3);
    EXPECT_EQ(p.monitor->cpuPowerHistory(), (QList<double>{firstValues[0], 1.0, firstValues[0]}));
}

TEST(SystemMonitor, EveryAssignmentNotifiesEvenOfAnEqualValue)
{
    PolledMonitor p;
    p.pollWith(sampleReply());
    QSignalSpy sampleSpy(p.monitor.get(), &SystemMonitor::sampleChanged);
    QSignalSpy errorSpy(p.monitor.get(), &SystemMonitor::serverErrorChanged);
    p.pollWith(sampleReply());
    EXPECT_EQ(sampleSpy.count(), 1);
    EXPECT_EQ(errorSpy.count(), 1);

    // Assigning the current interval stores it and restarts the (missing) server.
    QSignalSpy interval(p.monitor.get(), &SystemMonitor::intervalMsChanged);
    QSignalSpy running(p.monitor.get(), &SystemMonitor::serverRunningChanged);
    p.monitor->setIntervalMs(1000);
    EXPECT_EQ(interval.count(), 1);
    EXPECT_EQ(p.place.defaults->integer(QStringLiteral("brimlo.intervalMs")), 1000);
    EXPECT_GE(running.count(), 1);
    EXPECT_FALSE(p.monitor->serverRunning());
    EXPECT_EQ(errorSpy.count(), 2); // the search ran again
}

// A server that trickles a byte now and then used to hold every fetch for good:
// the pool's threads all blocked and polling stopped. Each fetch now ends by its
// deadline and ticks are skipped while three are out, so the pool stays free and
// polling picks up as soon as the server answers again.
TEST(SystemMonitor, AStuckServerNeverPilesUpFetches)
{
    LoopbackServer server;
    server.setReply(sampleReply(), Mode::Trickle);
    MonitorPlace place;
    place.defaults->setInteger(QStringLiteral("brimlo.intervalMs"), 101); // ticks every 500 ms
    SteppedClock clock;
    SystemMonitor m(place.config(server.port()));
    m.startPolling();
    int most = 0;
    int mostThreads = 0;
    // Twelve ticks while the first fetches still hang on the trickle (their deadline is
    // real time).
    for (int tick = 0; tick < 12; ++tick) {
        clock.advance(500);
        QTest::qWait(20);
        most = std::max(most, m.fetchesInFlight());
        mostThreads = std::max(mostThreads, utilityPool()->activeThreadCount());
    }
    EXPECT_EQ(most, 3);
    EXPECT_LE(mostThreads, 3);
    EXPECT_FALSE(m.serverRunning());

    server.setReply(sampleReply());
    EXPECT_TRUE(stepUntil(clock, m, [&] { return m.serverRunning(); }, kClockUnbounded));
    EXPECT_TRUE(m.isPolling());
}

TEST(SystemMonitor, GoesAwayWithFetchesInFlight)
{
    LoopbackServer server;
    server.setReply({}, Mode::Silent);
    MonitorPlace place;
    auto m = std::make_unique<SystemMonitor>(place.config(server.port()));
    for (int i = 0; i < 3; ++i)
        m->poll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections() == 3; }, 5000));
    m.reset();
    // The fetches end with the read time-out; their results must find nothing.
    ASSERT_TRUE(utilityPool()->waitForDone(10000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
