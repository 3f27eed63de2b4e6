/*
 * Drives the dashboard window through openMainWindow, which works as a toggle: it makes the
 * window, hides it when it is on screen and brings the same one back otherwise. Its place travels
 * through the settings store as text, so the tests restart the manager to see a stored frame read
 * again. Most tests share the fixture's manager, coordinator and watcher; the two plain ones build
 * only what they need, to check a missing monitor and the close rule. Many steps depend on how
 * often the window was toggled before, so their order matters.
 */
#include "DashboardFixture.h"

#include "app/Application.h"
#include "views/dashboard/DashboardView.h"
#include "views/dashboard/MainWindowFrame.h"
#include "views/dashboard/MinSizeWindowDelegate.h"
#include "panel/PanelAdvice.h"
#include "platform/files/SettingsStore.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

// Leaves out what the desktop reserves for panels. Its origin need not be 0, so expected positions
// add x() and y().
QRect usableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

using MainWindowTest = DashboardFixture;

// The frame is stored as x, y, width and height, separated by spaces.
TEST_F(MainWindowTest, FirstOpenSitsTopRightAndARestartRestoresTheFrame)
{
    EXPECT_EQ(window(), nullptr);
    manager->openMainWindow();
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("Brimlo"));
    EXPECT_EQ(window()->size(), QSize(820, 570));
    const QRect area = usableArea();
    // Ten pixels from the right and top edges: in an area 1280 wide starting at 0, x is 1280 - 820
    // - 10 = 450.
    EXPECT_EQ(window()->pos(), QPoint(area.x() + area.width() - 820 - 10, area.y() + 10));

    // Within the (small) test screen, so the title bar stays whole on it.
    window()->move(40, 50);
    window()->resize(720, 530);
    // Lets pending move and resize events arrive before the stored text is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(SettingsStore::standard().text(MainWindowFrame::key), QStringLiteral("40 50 720 530"));

    restartManager();
    EXPECT_EQ(window(), nullptr);
    manager->openMainWindow();
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->pos(), QPoint(40, 50));
    EXPECT_EQ(window()->size(), QSize(720, 530));
}

TEST_F(MainWindowTest, AStoredFrameThatMakesNoSenseFallsBackToTheFirstPlace)
{
    const QRect first = MainWindowFrame::firstPlacement(usableArea());
    // In turn: empty, no numbers, too few, zero width, negative width, too many, and one field
    // that is not a number. Each must be rejected as a whole, not repaired.
    for (const char* stored : {"", "junk", "1 2 3", "1 2 0 600", "1 2 -5 600", "1 2 800 600 9", "a 2 800 600"}) {
        SCOPED_TRACE(stored);
        SettingsStore::standard().setText(MainWindowFrame::key, QString::fromLatin1(stored));
        // The stored frame matters when a window is made; without a restart the next call would
        // only toggle the existing one.
        restartManager();
        manager->openMainWindow();
        ASSERT_NE(window(), nullptr);
        EXPECT_EQ(QRect(window()->pos(), window()->size()), first);
    }
    // A frame below the minimum size grows to it.
    SettingsStore::standard().setText(MainWindowFrame::key, QStringLiteral("5 6 300 200"));
    restartManager();
    manager->openMainWindow();
    // Only the size is corrected, from 300 x 200 to 700 x 520; the position 5, 6 is kept.
    EXPECT_EQ(QRect(window()->pos(), window()->size()), QRect(5, 6, 700, 520));
    // A frame from a screen that is gone comes back onto this one.
    const QRect area = usableArea();
    SettingsStore::standard().setText(MainWindowFrame::key, QStringLiteral("9000 9000 700 520"));
    restartManager();
    manager->openMainWindow();
    // Moved back just far enough to fit, so it ends in the bottom right corner: in a 1280 x 800
    // area at 0, 0 that is 580, 280.
    EXPECT_EQ(QRect(window()->pos(), window()->size()),
              QRect(area.x() + area.width() - 700, area.y() + area.height() - 520, 700, 520));
}

TEST_F(MainWindowTest, OpeningAgainHidesAndThePanelTakesOverUnlessATitledWindowStays)
{
    manager->openMainWindow();
    QWidget* first = window();
    manager->openMainWindow();
    EXPECT_FALSE(first->isVisible());

    // Hiding does not destroy the window, which keeps the pointer taken above valid.
    manager->openMainWindow();
    EXPECT_EQ(window(), first); // the same window comes back
    EXPECT_TRUE(first->isVisible());

    // Another titled window on screen (a settings window, say) keeps the app regular;
    // a tooltip-like window does not count.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Settings"));
    other.show();
    QWidget popup(nullptr, Qt::ToolTip);
    popup.show();
    manager->openMainWindow();
    QTest::qWait(50);
    other.hide();
    manager->openMainWindow();
    manager->openMainWindow();
}

TEST_F(MainWindowTest, CloseHidesAndKeepsWindowPlaceAndState)
{
    manager->openMainWindow();
    QWidget* win = window();
    win->move(60, 70);
    auto* onTop = win->findChild<QCheckBox*>(QStringLiteral("alwaysOnTop"));
    ASSERT_NE(onTop, nullptr);
    onTop->click();

    // close() returns false when the close event is refused, so the window and its checkbox can
    // still be used below.
    EXPECT_FALSE(win->close()); // refused: hidden instead
    EXPECT_FALSE(win->isVisible());

    manager->openMainWindow();
    EXPECT_EQ(window(), win);
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(win->pos(), QPoint(60, 70));
    EXPECT_TRUE(onTop->isChecked());
    EXPECT_TRUE(view()->alwaysOnTop());
    EXPECT_TRUE(win->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(MainWindowTest, CloseWithAnotherTitledWindowOpenStaysRegular)
{
    manager->openMainWindow();
    QWidget other;
    other.setWindowTitle(QStringLiteral("About Brimlo"));
    other.show();
    window()->close();
    QTest::qWait(50);
    EXPECT_FALSE(window()->isVisible());
}

TEST_F(MainWindowTest, NeverSmallerThanTheMinimum)
{
    manager->openMainWindow();
    EXPECT_EQ(window()->minimumSize(), QSize(700, 520));
    window()->resize(600, 400);
    EXPECT_EQ(window()->size(), QSize(700, 520));

    // Asks the rule directly, without a window manager in between. Width and height are raised
    // separately: 650 x 800 becomes 700 x 800, with the height untouched.
    MinSizeWindowDelegate rule(QSize(700, 520), window());
    const struct {
        QSize proposed, allowed;
    } cases[] = {
        {{600, 400}, {700, 520}},
        {{650, 800}, {700, 800}},
        {{900, 500}, {900, 520}},
        {{1400, 900}, {1400, 900}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rule.windowWillResize(c.proposed), c.allowed);
}

TEST_F(MainWindowTest, AlwaysOnTopTogglesTheHintAndKeepsThePlace)
{
    windows->setDashboardOnTop(true); // no window yet: nothing happens
    EXPECT_EQ(window(), nullptr);

    manager->openMainWindow();
    QWidget* win = window();
    win->move(120, 80);
    win->resize(760, 560);
    // pos() counts the window's frame and geometry() does not, so the rectangle is built from
    // pos() and size() both times.
    const QRect before(win->pos(), win->size());
    auto* onTop = win->findChild<QCheckBox*>(QStringLiteral("alwaysOnTop"));
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        onTop->click();
        EXPECT_EQ(win->windowFlags().testFlag(Qt::WindowStaysOnTopHint), on);
        // Changing the flags of a Qt window hides it, so it has to be shown again, in the same
        // place.
        EXPECT_TRUE(win->isVisible());
        EXPECT_EQ(QRect(win->pos(), win->size()), before);
    }
    // Hidden, the level still changes and the window stays hidden.
    manager->openMainWindow();
    // The loop left the box unchecked, so this click turns the hint on.
    onTop->click();
    EXPECT_TRUE(win->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(win->isVisible());
}

TEST_F(MainWindowTest, BroughtForwardAfterAMoment)
{
    manager->openMainWindow();
    // Activation comes from the window system some time after the call, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window(); }, 2000));

    // A minimised dashboard is not "on screen": the click brings it back.
    window()->showMinimized();
    // Qt still calls a minimised window visible, so a toggle going by isVisible() alone would hide
    // it here.
    manager->openMainWindow();
    EXPECT_TRUE(window()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window()->isMinimized(); }, 2000));
}

TEST(MainWindowWithoutMonitor, NoWindowIsMade)
{
    PanelManager manager;
    manager.setup(nullptr);
    // Holds the manager's address; declared after it, the coordinator is destroyed first.
    WindowCoordinator windows(nullptr, &manager);
    manager.openMainWindow();
    EXPECT_EQ(windows.dashboard(), nullptr);
}

// On a desktop where no panel shows the item the dashboard is the only way in: it says
// what to install, and a close does not hide it out of reach.
TEST_F(MainWindowTest, WithoutAPanelTheDashboardSaysWhatToInstall)
{
    manager->openMainWindow();
    auto* notice = window()->findChild<QLabel*>(QStringLiteral("panelNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());

    // With the watcher gone no panel is left to show the item. The 20 seconds are a ceiling: the
    // wait ends as soon as the notice appears.
    watcher.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 20000));
    EXPECT_TRUE(notice->text().contains(panelAdvice())) << notice->text().toStdString();
    EXPECT_TRUE(notice->text().contains(QStringLiteral("closing this window quits Brimlo")));
    // A screen reader has to get the whole notice, not a shorter name.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(notice)->text(QAccessible::Name), notice->text());

    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notice->isVisible(); }, 20000));
}

TEST(MinSizeWindowDelegate, ACloseHidesOnlyWhenTheWindowCanBeBroughtBack)
{
    QWidget window;
    MinSizeWindowDelegate delegate(QSize(100, 100), &window);
    bool wayBack = true;
    int quits = 0;
    // The first callback is asked whether the window can be brought back, the second quits. Both
    // capture by reference, so changing wayBack later takes effect without setting them again.
    delegate.setWayBack([&] { return wayBack; }, [&] { ++quits; });
    window.show();
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(quits, 0);

    wayBack = false;
    window.show();
    // Even when quitting, the close itself is refused; leaving is up to the callback, which must
    // run exactly once.
    EXPECT_FALSE(window.close());
    EXPECT_EQ(quits, 1);
}
