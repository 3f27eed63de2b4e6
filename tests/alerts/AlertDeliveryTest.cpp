/*
 * Tests the path from an alert to a desktop notification against a recording server on the bus.
 * The first two tests hand composed messages straight to the delivery or the notifier and check
 * what arrives, with and without server capabilities, and with no server at all. The last one runs
 * the whole chain of monitor, alert center and delivery on a stepped clock, fed by a fake server
 * whose sample file the test writes. Signal spies are set up before the step they observe, so no
 * signal is missed.
 */
#include "MonitorFixture.h"
#include "MonitorStepping.h"
#include "support/LoopbackServer.h"
#include "support/NotificationRecorder.h"
#include "support/SteppedClock.h"

#include "alerts/AlertCenter.h"
#include "alerts/AlertDelivery.h"
#include "alerts/AlertMessage.h"
#include "alerts/AlertSettings.h"
#include "engine/SystemMonitor.h"
#include "platform/session/DesktopNotifier.h"

#include <QDBusArgument>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Milliseconds of real time that a wait on the bus may take; a wait ends as soon as its condition
// holds.
constexpr int kPatience = 20000;

AlertMessage hotMessage()
{
    // A reading of 96 against a rule with threshold 90 and duration 30 s, the figures the expected
    // texts below repeat.
    return AlertMessage::compose({{AlertKind::CpuTemp, 96, {true, 90, 30}}});
}

} // namespace

// Everything a notification carries, as the server receives it over the bus, and
// "Open Brimlo" where the server has actions.
TEST(AlertDelivery, NotifiesTheDesktopServerWithAnOpenAction)
{
    NotificationRecorder server({QStringLiteral("body"), QStringLiteral("actions")});
    ASSERT_TRUE(server.start());
    AlertDelivery delivery(nullptr, nullptr, nullptr);
    QSignalSpy open(&delivery, &AlertDelivery::openRequested);
    QSignalSpy shown(delivery.notifier(), &DesktopNotifier::shown);

    delivery.deliver(hotMessage());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() == 1; }, kPatience));
    ASSERT_EQ(server.received.size(), 1);
    const NotificationRecorder::Notification& n = server.received[0];
    EXPECT_EQ(server.capabilityQueries, 1);
    EXPECT_EQ(n.appName, QStringLiteral("Brimlo"));
    EXPECT_EQ(n.appIcon, QStringLiteral("com.brimlo.app"));
    // Zero asks for a new notification instead of replacing an earlier one.
    EXPECT_EQ(n.replacesId, 0u);
    EXPECT_EQ(n.summary, QStringLiteral("CPU temperature reached 90 \u00B0C"));
    EXPECT_EQ(n.body, QStringLiteral("CPU Temperature 96 \u00B0C (alert at \u2265 90 \u00B0C for 30 s)"));
    // The list is flat, a key followed by its label. "default" is the key sent for a click on the
    // notification itself, "open" the one for the button.
    EXPECT_EQ(n.actions, (QList<QString>{"default", "Open Brimlo", "open", "Open Brimlo"}));
    // -1 leaves the time on screen to the server.
    EXPECT_EQ(n.expireTimeout, -1);
    // Critical urgency. The hint has to travel as a byte, hence uchar and not a plain 2.
    EXPECT_EQ(n.hints.value(QStringLiteral("urgency")), QVariant::fromValue(uchar(2)));
    EXPECT_EQ(n.hints.value(QStringLiteral("desktop-entry")), QVariant(QStringLiteral("com.brimlo.app")));
    // A structure inside the hints arrives still packed as a QDBusArgument, so the test compares
    // its D-Bus signature and not the pixels.
    const auto image = n.hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
    EXPECT_EQ(image.currentSignature(), QStringLiteral("(iiibiiay)"));
    EXPECT_EQ(shown.first().first().toUInt(), n.id);

    // Someone else's notification: not ours to answer.
    server.click(n.id + 100, QStringLiteral("default"));
    // Ours, by its button and by a click on it.
    server.click(n.id, QStringLiteral("open"));
    // Two clicks have been sent by now, but only the one with our ID may count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return open.count() == 1; }, kPatience));
    server.click(n.id, QStringLiteral("default"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return open.count() == 2; }, kPatience));
}

TEST(AlertDelivery, NoActionsWithoutTheCapabilityAndNoServerIsNoFault)
{
    // A server that reads markup shows our text as text.
    for (const bool markup : {false, true}) {
        // The recorder's list is what it reports as its capabilities: body markup in one round,
        // nothing at all in the other.
        NotificationRecorder server(markup ? QList<QString>{QStringLiteral("body-markup")} : QList<QString>{});
        ASSERT_TRUE(server.start());
        DesktopNotifier notifier(QStringLiteral("Brimlo"), QString(), QString());
        QSignalSpy shown(&notifier, &DesktopNotifier::shown);
        notifier.notify({QStringLiteral("Disk"), QStringLiteral("<b>R&D</b> 5 < 6"), false, {}, {}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() == 1; }, kPatience));
        // With markup, "<", ">" and "&" must arrive escaped, or the server would take <b> for a
        // tag. Without it the same text must arrive untouched, or the user would read "&lt;".
        EXPECT_EQ(server.received[0].body,
                  markup ? QStringLiteral("&lt;b&gt;R&amp;D&lt;/b&gt; 5 &lt; 6") : QStringLiteral("<b>R&D</b> 5 < 6"));
        // The notification was given no image, so no hint for one may be sent.
        EXPECT_FALSE(server.received[0].hints.contains(QStringLiteral("image-data")));
    }
    {
        NotificationRecorder server({QStringLiteral("body")});
        ASSERT_TRUE(server.start());
        AlertDelivery delivery(nullptr, nullptr, nullptr);
        QSignalSpy shown(delivery.notifier(), &DesktopNotifier::shown);
        delivery.deliver(AlertMessage::compose({{AlertKind::RamUsed, 93, {true, 90, 60}}}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() == 1; }, kPatience));
        ASSERT_EQ(server.received.size(), 1);
        EXPECT_TRUE(server.received[0].actions.isEmpty());
        // Memory use goes out with normal urgency (1), unlike the critical 2 of the CPU
        // temperature above.
        EXPECT_EQ(server.received[0].hints.value(QStringLiteral("urgency")), QVariant::fromValue(uchar(1)));
        EXPECT_EQ(server.received[0].summary, QStringLiteral("Memory use reached 90%"));
    }
    // Each recorder above ended with its scope, so nothing answers here; the delivery must report
    // one failure and carry on.
    AlertDelivery delivery(nullptr, nullptr, nullptr);
    QSignalSpy failed(delivery.notifier(), &DesktopNotifier::failed);
    delivery.deliver(hotMessage());
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, kPatience));
}

// The whole way: the engine polls a server serving a hot machine; past the rule's
// duration exactly one notification reaches the desktop's server, and it stays one.
// A server that quits at once brings one "figures unavailable".
TEST(AlertDelivery, AHotMachineServedPastTheDurationNotifiesOnce)
{
    NotificationRecorder server({QStringLiteral("body"), QStringLiteral("actions")});
    ASSERT_TRUE(server.start());
    MonitorPlace place;
    place.installFakeServer();
    QByteArray hot = readFixture(QStringLiteral("sample.json"));
    // The search text has to match the fixture to the letter: if it did not, nothing would be
    // replaced, the sample would stay at 47.3125 and the wait for the alert would fail.
    hot.replace("\"cpu_temp_avg\": 47.3125", "\"cpu_temp_avg\": 96");
    {
        // The inner scope closes the file, so the sample is fully written before the monitor
        // starts its server.
        QFile sample(place.macosDir() + QStringLiteral("/sample.json"));
        ASSERT_TRUE(sample.open(QIODevice::WriteOnly | QIODevice::Truncate));
        sample.write(hot);
    }
    AlertPreferences preferences(*place.defaults);
    AlertSettings settings;
    // Only the duration is shortened; the threshold keeps its default, which shows up as 90 in the
    // texts below.
    settings.rule(AlertKind::CpuTemp).durationS = 2;
    preferences.setSettings(settings);

    SteppedClock clock;
    SystemMonitor monitor(place.config(unusedLoopbackPort()));
    AlertCenter center(&monitor, &preferences);
    AlertDelivery delivery(&center, &preferences, nullptr);
    QSignalSpy alerted(&center, &AlertCenter::alerted);
    QSignalSpy sampled(&monitor, &SystemMonitor::sampleChanged);
    ASSERT_TRUE(stepUntil(clock, monitor, [&] { return sampled.count() > 0; }, kClockUnbounded));
    // Time is taken from the first sample, not from the start, so that the server's launch does
    // not count toward the 2 s.
    const qint64 firstSampleMs = clock.nowMs();
    ASSERT_TRUE(stepUntil(clock, monitor, [&] { return server.received.size() == 1; }, kClockUnbounded));
    EXPECT_GE(clock.nowMs() - firstSampleMs, 2000);
    EXPECT_EQ(server.received[0].summary, QStringLiteral("CPU temperature reached 90 \u00B0C"));
    EXPECT_EQ(server.received[0].body, QStringLiteral("CPU Temperature 96 \u00B0C (alert at \u2265 90 \u00B0C for 2 s)"));
    // The condition never holds, so this steps the clock to its limit and the result is ignored.
    // The span is longer than the rule's 2 s, giving a repeated alert time to show.
    stepUntil(clock, monitor, [] { return false; }, 3000);
    QTest::qWait(100); // a second notification would have reached the server
    EXPECT_EQ(server.received.size(), 1);
    EXPECT_EQ(alerted.count(), 1);
    // Without this check, a monitor that had stopped polling would also pass as "notified once".
    EXPECT_GT(sampled.count(), 3) << "the polls went on";

    // The server quits at once on every launch from now on.
    settings.rule(AlertKind::FiguresUnavailable).durationS = 1;
    preferences.setSettings(settings);
    // The mode is switched and the sample removed before the interval changes, so that the
    // restarted server already meets both.
    place.setFakeMode("exit");
    QFile::remove(place.macosDir() + QStringLiteral("/sample.json"));
    monitor.setIntervalMs(1000); // restarts the server
    // A count of 2 means the hot alert has still come only once and the new one is the other.
    ASSERT_TRUE(stepUntil(clock, monitor, [&] { return server.received.size() == 2; }, kClockUnbounded));
    EXPECT_EQ(server.received[1].summary, QStringLiteral("Figures unavailable"));
}
