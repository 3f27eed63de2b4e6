#include "DBusTestSupport.h"

#include "panel/sni/AssistiveTechStatus.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int kWaitMs = 20000;

// Settles once the status has asked the bus: a round trip of our own after its
// question has left comes back after its answer.
void settle()
{
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    QTest::qWait(100);
}

struct StartCase {
    const char* name;
    std::optional<std::pair<bool, bool>> desktop; // IsEnabled, ScreenReaderEnabled; none: no a11y bus
    bool alwaysOn;
    bool on;
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class AssistiveTech : public ::testing::TestWithParam<StartCase> {};

} // namespace

TEST_P(AssistiveTech, ReadsTheDesktopsStatusAtStart)
{
    const StartCase& c = GetParam();
    std::optional<TestA11yStatus> desktop;
    if (c.desktop) {
        desktop.emplace(c.desktop->first, c.desktop->second);
        ASSERT_TRUE(desktop->start());
    }
    if (c.alwaysOn)
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    AssistiveTechStatus status(QDBusConnection::sessionBus());
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    // Until the bus answers, a listener is assumed: names are then kept current.
    EXPECT_TRUE(status.isOn());
    settle();
    EXPECT_EQ(status.isOn(), c.on);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AssistiveTech,
    ::testing::Values(StartCase{"NoAccessibilityBus", std::nullopt, false, false},
                      StartCase{"NothingOn", std::pair{false, false}, false, false},
                      StartCase{"AccessibilityOn", std::pair{true, false}, false, true},
                      StartCase{"ScreenReaderOn", std::pair{false, true}, false, true},
                      StartCase{"QtAlwaysOn", std::nullopt, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssistiveTechChanges, FollowsTheDesktopWhileRunning)
{
    AssistiveTechStatus status(QDBusConnection::sessionBus());
    settle();
    ASSERT_FALSE(status.isOn());
    QSignalSpy changed(&status, &AssistiveTechStatus::changed);

    // The accessibility bus starts later, with a screen reader on.
    TestA11yStatus desktop(false, true);
    ASSERT_TRUE(desktop.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.isOn(); }, kWaitMs));
    EXPECT_EQ(changed.size(), 1);

    // The screen reader stops; then accessibility is turned on without one.
    desktop.set(false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !status.isOn(); }, kWaitMs));
    desktop.set(true, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.isOn(); }, kWaitMs));
    EXPECT_EQ(changed.size(), 3);

    // A change that leaves it on is not one.
    desktop.set(true, true);
    settle();
    EXPECT_EQ(changed.size(), 3);

    // The bus goes away: nobody listens any more.
    desktop.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !status.isOn(); }, kWaitMs));
    EXPECT_EQ(changed.size(), 4);
}
