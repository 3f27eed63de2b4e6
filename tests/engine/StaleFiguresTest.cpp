// Figures from a server that stopped sending samples are withheld, not shown as live.

#include "LoopbackServer.h"
#include "MonitorFixture.h"
#include "MonitorStepping.h"
#include "support/SteppedClock.h"

#include "views/cards/CardsModel.h"
#include "panel/LabelSettings.h"
#include "panel/StatusLabel.h"
#include "engine/Snapshot.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <memory>

using Mode = LoopbackServer::Mode;

namespace {

QString labelOf(const SystemMonitor& m)
{
    return StatusLabel::composeAll(LabelSettings{}, m.snapshot()).title;
}

// A server on the port that is not ours; the killed server's port is free again at once,
// but binding it can race with the closing socket for a moment.
std::unique_ptr<LoopbackServer> squat(quint16 port, const QByteArray& reply, Mode mode)
{
    std::unique_ptr<LoopbackServer> squatter;
    QElapsedTimer clock;
    clock.start();
    do {
        squatter = std::make_unique<LoopbackServer>(port);
    } while (!squatter->isListening() && clock.elapsed() < 1500 && (QTest::qWait(20), true));
    squatter->setReply(reply, mode);
    return squatter;
}

} // namespace

// The server dies and something else takes its port before the relaunch: one that
// answers 200 with a page, one that accepts and never answers. Within about two
// intervals no figure is shown, the engine is offline and says why; once the port is
// free the relaunched server's first sample brings everything back.
TEST(StaleFigures, ASquatterOnThePortWithholdsTheFiguresUntilASampleComes)
{
    const struct {
        const char* name;
        QByteArray reply;
        Mode mode;
        const char* reason;
    } squatters[] = {
        {"answers with a page", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>it works</html>",
         Mode::ReplyAndClose, "answers, but not with samples"},
        {"accepts, never answers", {}, Mode::Silent, "No sample from brimlo-server"},
    };
    // Fetches from the silent one hang for their deadline, in real time; meanwhile the
    // clock goes on, as it does for the app.
    constexpr int kFetchWaitMs = 200;
    for (const auto& c : squatters) {
        SCOPED_TRACE(c.name);
        SteppedClock clock;
        MonitorPlace place;
        place.installFakeServer();
        place.defaults->setInteger(QStringLiteral("brimlo.intervalMs"), 500);
        const quint16 port = unusedLoopbackPort();
        SystemMonitor m(place.config(port));
        ASSERT_TRUE(stepUntil(clock, m, [&] { return m.sample() && m.serverRunning(); }, kClockUnbounded));
        EXPECT_FALSE(m.offline());
        EXPECT_TRUE(labelOf(m).startsWith(QStringLiteral("CPU "))) << labelOf(m).toStdString();

        QSignalSpy offline(&m, &SystemMonitor::offlineChanged);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.fetchesInFlight() == 0; }, 10000));
        ASSERT_EQ(::kill(static_cast<pid_t>(m.serverPid()), SIGKILL), 0);
        auto squatter = squat(port, c.reply, c.mode);
        ASSERT_TRUE(squatter->isListening());
        const qint64 squatted = clock.nowMs();
        ASSERT_TRUE(stepUntil(clock, m, [&] { return !m.sample(); }, 6000, kFetchWaitMs))
            << "the last sample is still shown";
        std::cout << "[          ] figures withheld " << clock.nowMs() - squatted << " ms after the squatter came\n";
        EXPECT_TRUE(m.offline());
        EXPECT_EQ(offline.count(), 1);
        EXPECT_FALSE(m.serverRunning());
        ASSERT_TRUE(m.serverError());
        // Our relaunched server cannot bind the port and dies every 2 s; its stand-in
        // says nothing, so the reason is the engine's own.
        EXPECT_TRUE(m.serverError()->contains(QLatin1String(c.reason))) << m.serverError()->toStdString();
        EXPECT_EQ(labelOf(m), StatusLabel::emptyTitle);
        const CardsModel dashboard = cardsModel(cardsInputs(m));
        EXPECT_FALSE(dashboard.header.live);
        EXPECT_EQ(dashboard.cards[0].value, QStringLiteral("\u2014%"));

        // Stays so while the squatter holds the port.
        stepUntil(clock, m, [] { return false; }, 1200, kFetchWaitMs);
        EXPECT_FALSE(m.sample());
        EXPECT_TRUE(m.offline());

        squatter.reset();
        ASSERT_TRUE(stepUntil(clock, m, [&] { return m.sample().has_value(); }, kClockUnbounded, kFetchWaitMs))
            << "no recovery";
        EXPECT_FALSE(m.offline());
        EXPECT_TRUE(m.serverRunning());
        EXPECT_FALSE(m.serverError());
        EXPECT_EQ(offline.count(), 2);
        EXPECT_TRUE(labelOf(m).startsWith(QStringLiteral("CPU ")));
    }
}

// Nothing to start is offline from the outset; so is a server that never sends a sample.
TEST(StaleFigures, NoServerAndNoSampleAreOffline)
{
    MonitorPlace place;
    SystemMonitor missing(place.config(unusedLoopbackPort()));
    EXPECT_TRUE(missing.offline());

    LoopbackServer server;
    server.setReply("HTTP/1.0 503 Service Unavailable\r\n\r\nno sample yet");
    MonitorPlace other;
    other.installFakeServer("hang");
    other.defaults->setInteger(QStringLiteral("brimlo.intervalMs"), 500);
    SteppedClock clock;
    // Our server cannot bind the taken port and ends at once; polls meet the other one.
    SystemMonitor m(other.config(server.port()));
    EXPECT_FALSE(m.offline()) << "starting is not offline";
    EXPECT_TRUE(stepUntil(clock, m, [&] { return m.offline(); }, kClockUnbounded));
    EXPECT_FALSE(m.sample());
    EXPECT_TRUE(m.serverError());
}
