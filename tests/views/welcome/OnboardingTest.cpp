/*
 * Exercises the welcome window through the helper that shows it, from opening to the different
 * ways of leaving it. Showing, clicking and closing go through the one shared helper, and the
 * outcome is read from its window pointer, the stored done flag and completion counters. Because
 * helper and settings outlive a single test, the fixture clears the flag before each test and
 * closes a leftover window after it. The login switch is tested against the real login item state,
 * including a change that is made to fail.
 */
#include "WindowTestSupport.h"

#include "login/LoginItemManager.h"
#include "views/welcome/OnboardingHostView.h"
#include "views/welcome/OnboardingView.h"
#include "views/welcome/OnboardingWindowHelper.h"
#include "platform/widgets/NamedColor.h"
#include "platform/widgets/SwitchControl.h"
#include "platform/files/SettingsStore.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

// Reads the stored flag afresh on each call, so a check sees what the window has just written.
bool onboardingDone()
{
    return SettingsStore::standard().boolean(OnboardingView::doneKey);
}

// Looks through all top-level widgets instead of asking the helper, so a second window the helper
// has lost track of would be counted too.
QList<OnboardingHostView*> welcomeWindows()
{
    QList<OnboardingHostView*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* host = qobject_cast<OnboardingHostView*>(w); host && host->isVisible())
            out << host;
    }
    return out;
}

} // namespace

class Onboarding : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Removed rather than set to false, which leaves the store as it is before the welcome
        // window was ever finished.
        SettingsStore::standard().remove(OnboardingView::doneKey);
    }
    void TearDown() override
    {
        // A window left open would stay with the shared helper, and the next test's show() would
        // be dropped as a second request. It also goes before the fixture's own teardown, as it
        // was given the fixture's monitor.
        if (QWidget* w = helper().window())
            w->close();
        settle();
        WindowFixture::TearDown();
    }
    static OnboardingWindowHelper& helper() { return OnboardingWindowHelper::shared(); }
    // Null while no window is up, since qobject_cast passes a null pointer through.
    static OnboardingHostView* host() { return qobject_cast<OnboardingHostView*>(helper().window()); }
};

TEST_F(Onboarding, OneCentredWindowWithoutCloseControlUntilGetStarted)
{
    // Two counters tell which request's completion ran: the click further down has to leave them
    // at 1 and 0.
    int firstCompletions = 0;
    int secondCompletions = 0;
    helper().show(monitor.get(), [&] { ++firstCompletions; });
    ASSERT_NE(host(), nullptr);
    QWidget* window = helper().window();
    EXPECT_TRUE(window->isVisible());
    // Titled for the window manager and assistive tools, so it can be moved, and still
    // without a close button.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Welcome to Brimlo"));
    // Qt gives a window its close button by default, so its absence has to be checked apart from
    // the title bar.
    EXPECT_FALSE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowTitleHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(window->width(), 400);
    // Centred, give or take the frame the window manager adds once it is shown.
    EXPECT_LE((window->geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center())
                  .manhattanLength(),
              8);

    // A second request while it is up: no second window, and its completion is dropped.
    helper().show(monitor.get(), [&] { ++secondCompletions; });
    EXPECT_EQ(helper().window(), window);
    EXPECT_EQ(welcomeWindows().size(), 1);

    OnboardingView* view = host()->view();
    QPushButton* start = view->getStartedButton();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(start)->text(QAccessible::Name), QStringLiteral("Get Started"));
    // Full width, less the 24 px margins.
    EXPECT_EQ(start->width(), 400 - 2 * 24);
    EXPECT_FALSE(onboardingDone());

    start->click();
    // Checked without running the event loop first: the window, the flag and the completion are
    // all dealt with before click() returns.
    EXPECT_EQ(helper().window(), nullptr);
    EXPECT_TRUE(welcomeWindows().isEmpty());
    EXPECT_TRUE(onboardingDone());
    EXPECT_EQ(firstCompletions, 1);
    EXPECT_EQ(secondCompletions, 0);
    // Lets pending events run, so the old window is out of the way before the next one is asked
    // for.
    settle();

    // Once it is gone a new request opens a new one.
    helper().show(monitor.get(), [] {});
    // This window stays up for TearDown to close. Its completion captures nothing, because the
    // counters no longer exist by then.
    EXPECT_NE(helper().window(), nullptr);
}

TEST_F(Onboarding, LeavingTheScreenAnyWayCountsAsDone)
{
    int completions = 0;
    helper().show(monitor.get(), [&] { ++completions; });
    ASSERT_NE(host(), nullptr);
    // A window manager's close (Alt+F4) is no way around it.
    helper().window()->close();
    EXPECT_TRUE(onboardingDone());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(helper().window(), nullptr);

    // Hidden by anything else, the flag is set too.
    SettingsStore::standard().remove(OnboardingView::doneKey);
    // Made directly, without host window or helper, so the flag can only be set by the view's own
    // reaction to being hidden.
    OnboardingView view(monitor.get());
    view.show();
    // Showing alone must not set the flag, or the check after hide() would prove nothing.
    EXPECT_FALSE(onboardingDone());
    view.hide();
    EXPECT_TRUE(onboardingDone());
}

TEST_F(Onboarding, TheSwitchStartsFromTheLoginItemAndShowsWhyAChangeFailed)
{
    // enable() and disable() return a value when they fail, so an empty result means the change
    // was made.
    ASSERT_FALSE(LoginItemManager::enable().has_value());
    helper().show(monitor.get(), [] {});
    SwitchControl* toggle = host()->view()->loginSwitch();
    QLabel* error = host()->view()->loginError();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(toggle)->text(QAccessible::Name), QStringLiteral("Launch at Login"));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(toggle)->state().checked);
    // The switch takes its state from the login item when the window is built, so the second half
    // of the test needs a new window.
    helper().window()->close();
    settle();

    ASSERT_FALSE(LoginItemManager::disable().has_value());
    helper().show(monitor.get(), [] {});
    // The earlier pointers belonged to the closed window and have to be fetched again.
    toggle = host()->view()->loginSwitch();
    error = host()->view()->loginError();
    EXPECT_FALSE(toggle->isChecked());

    blockAutostart();
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The failed change puts the switch back to off, so it shows the real state and not the one
    // asked for.
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), blockedMessage());
    EXPECT_EQ(error->palette().color(QPalette::WindowText), namedColor(NamedColor::Red));
    // The reason sits under the switch, inside the window.
    EXPECT_GT(error->mapTo(helper().window(), QPoint(0, 0)).y(), toggle->mapTo(helper().window(), QPoint(0, 0)).y());
    // Both corners are mapped into window coordinates: a message too long for the window would
    // stick out of its rectangle and fail here.
    EXPECT_TRUE(helper().window()->rect().contains(QRect(error->mapTo(helper().window(), QPoint(0, 0)), error->size())));

    unblockAutostart();
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
    // A successful change also takes the old error away. isHidden() looks at the label's own
    // state, not at whether its parents are visible.
    EXPECT_TRUE(error->isHidden());
    EXPECT_TRUE(LoginItemManager::isEnabled());
}

TEST_F(Onboarding, DraggingTheBackgroundMovesTheWindow)
{
    helper().show(monitor.get(), [] {});
    QWidget* window = helper().window();
    // Taken before the press, as the drag is measured against it: moving the pointer by 30, 20 has
    // to shift the window by just as much.
    const QPoint before = window->pos();
    const QPoint grip(window->width() / 2, 8); // above the greeting: bare background
    QTest::mousePress(window, Qt::LeftButton, {}, grip);
    QTest::mouseMove(window, grip + QPoint(30, 20));
    QTest::mouseRelease(window, Qt::LeftButton, {}, grip + QPoint(30, 20));
    EXPECT_EQ(window->pos(), before + QPoint(30, 20));
}

TEST_F(Onboarding, Picture)
{
    // Makes the click on the switch fail, so the saved picture includes the error text, the
    // tallest content to lay out.
    blockAutostart();
    helper().show(monitor.get(), [] {});
    QTest::mouseClick(host()->view()->loginSwitch(), Qt::LeftButton);
    EXPECT_TRUE(helper().window()->grab().save(picturePath(QStringLiteral("welcome-window.png"))));
}
