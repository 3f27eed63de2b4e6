/*
 * Sends keys to the app's windows and checks where focus lands, which setting changes and what the
 * accessibility interface reports. Each test opens its windows through the fixture's openers,
 * makes one active with activate() and then sends keys to it or to the widget in focus; a window
 * that isn't active wouldn't hold the focus these checks read. The shortcut handler, the quit
 * counter and the pointer to the hardware window are shared through the fixture, so they must be
 * reset in TearDown before the base takes over. tabStops() follows Qt's focus chain, which lets
 * the tests check the order of Tab without pressing it.
 */
#include "WindowTestSupport.h"

#include "views/about/AboutWindowHelper.h"
#include "views/about/LinkButton.h"
#include "views/about/LogoButton.h"
#include "platform/widgets/WindowKeys.h"
#include "views/dashboard/DashboardView.h"
#include "views/info/InfoRowWidget.h"
#include "views/info/InfoWindow.h"
#include "views/dashboard/MetricCard.h"
#include "views/welcome/OnboardingWindowHelper.h"
#include "platform/widgets/DesktopPalette.h"
#include "platform/widgets/FocusRing.h"
#include "platform/widgets/SegmentedControl.h"
#include "views/settings/GeneralTab.h"
#include "views/settings/SettingsView.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QTabWidget>

#include <functional>

// The keyboard alone, and what assistive tools are told about the windows.
class Keyboard : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Quitting just adds to a counter here, since really leaving the application would end the
        // test run. Both actions capture the fixture and read `manager` when the key arrives, not
        // now.
        keys = std::make_unique<WindowKeys>(
            WindowKeys::Actions{[this] { manager->openSettings(); }, [this] { ++quits; }});
    }
    void TearDown() override
    {
        // The handler goes first: its actions point back into this fixture, and closing windows or
        // the base teardown must not find them still in place.
        keys.reset();
        // A pointer is null when the test didn't open that window, or when the window has already
        // been destroyed.
        for (QWidget* w : {infoWindow.data(), AboutWindowHelper::window(), OnboardingWindowHelper::shared().window()}) {
            if (w)
                w->close();
        }
        // close() may merely hide the window, so it is deleted as well. If closing destroyed it,
        // the QPointer reads null and the delete does nothing.
        delete infoWindow.data();
        settle();
        WindowFixture::TearDown();
    }

    QWidget* dashboardWindow()
    {
        // Asks the manager just when there is no dashboard on screen, so repeated calls within a
        // test give back the window already shown.
        if (!windows->dashboard() || !windows->dashboard()->isVisible())
            manager->openMainWindow();
        return windows->dashboard();
    }
    DashboardView* dashboard() { return dashboardWindow()->findChild<DashboardView*>(); }
    QWidget* settingsWindow()
    {
        manager->openSettings();
        return windows->settingsWindow();
    }
    QWidget* aboutWindow()
    {
        AboutWindowHelper::open();
        return AboutWindowHelper::window();
    }
    QWidget* hardwareInfo()
    {
        // The call fills `infoWindow`, which is why the member can be returned right after it.
        openInfoWindow(infoWindow, nullptr, false);
        return infoWindow;
    }
    QWidget* welcomeWindow()
    {
        OnboardingWindowHelper::shared().show(monitor.get(), [] {});
        return OnboardingWindowHelper::shared().window();
    }

    // Shows `window` as the active one, so that focus and keys reach it.
    static void activate(QWidget* window)
    {
        window->show();
        // Asked again while it does not come: on a busy machine a request can lose to
        // another window's activation still queued from the step before.
        bool active = false;
        // Ten tries of up to 2 seconds each: a window that can't become active fails after about
        // 20 seconds.
        for (int attempt = 0; attempt < 10 && !active; ++attempt) {
            window->raise();
            window->activateWindow();
            active = QTest::qWaitForWindowActive(window, 2000);
        }
        // A fatal assertion leaves just this helper; the calling test goes on, with the failure
        // recorded.
        ASSERT_TRUE(active);
    }

    // The widgets Tab stops at, in order, from the window's first.
    static QList<QWidget*> tabStops(QWidget* window)
    {
        QList<QWidget*> stops;
        // The focus chain is a ring, so the walk ends when it comes back to the window, which is
        // itself left out of the list.
        for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
            // The policy is a set of bits: StrongFocus contains TabFocus and passes, ClickFocus
            // doesn't. isVisibleTo() drops widgets on a tab page that isn't shown. A widget with a
            // focus proxy hands its focus on, so counting it too would list one stop twice.
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled() && !w->focusProxy())
                stops << w;
        }
        return stops;
    }

    std::unique_ptr<WindowKeys> keys;
    int quits = 0;
    QPointer<QWidget> infoWindow;
};

TEST_F(Keyboard, EscapeAndCtrlWCloseTheWindowsAndHideTheDashboard)
{
    using Opener = std::function<QWidget*()>;
    struct Case {
        const char* what;
        Opener open;
    };
    // This local list hides the fixture's `windows`, so the coordinator has to be reached as
    // this->windows further down.
    const QList<Case> windows = {
        {"settings", [this] { return settingsWindow(); }},
        {"about", [this] { return aboutWindow(); }},
        {"hardware info", [this] { return hardwareInfo(); }},
        {"dashboard", [this] { return dashboardWindow(); }},
    };
    // Two keys over four windows make eight passes. Each pass opens its window again, because the
    // pass before it closed it.
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
        for (const Case& c : windows) {
            SCOPED_TRACE(std::string(c.what) + (key.key() == Qt::Key_W ? " Ctrl+W" : " Escape"));
            // Closing may destroy the window, and a plain pointer would then dangle at the check
            // below.
            QPointer<QWidget> window = c.open();
            activate(window);
            // A real key press goes to the widget in focus and travels up from there, so a child
            // that swallowed the key would be caught here.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
            QTest::keyClick(target, key.key(), key.keyboardModifiers());
            settle();
            EXPECT_TRUE(!window || !window->isVisible());
        }
    }
    // The dashboard is only hidden: it comes back as it was.
    EXPECT_NE(this->windows->dashboard(), nullptr);

    // The welcome window closes only by its button.
    QWidget* welcome = welcomeWindow();
    activate(welcome);
    QTest::keyClick(welcome, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(welcome->isVisible());
}

TEST_F(Keyboard, CtrlCommaOpensSettingsAndCtrlQQuitsFromAnyWindow)
{
    // All three windows are open before the first pass, so the shortcuts are tried with other
    // windows of the app around.
    for (QWidget* window : {dashboardWindow(), aboutWindow(), hardwareInfo()}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        activate(window);
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_NE(windows->settingsWindow(), nullptr);
        EXPECT_TRUE(windows->settingsWindow()->isVisible());
        windows->settingsWindow()->close();
        settle();
        // Counted afresh for each window, so exactly one quit must come from this key press.
        const int before = quits;
        // Opening the settings may have taken the activation away, so the window asks for it
        // again.
        activate(window);
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(quits, before + 1);
    }
}

TEST_F(Keyboard, WindowsReadAsFramesNamedByTheirTitles)
{
    const QList<std::pair<QWidget*, QString>> windows = {
        {settingsWindow(), QStringLiteral("Brimlo Settings")},
        {aboutWindow(), QStringLiteral("About Brimlo")},
        {hardwareInfo(), QStringLiteral("Hardware Info")},
        {welcomeWindow(), QStringLiteral("Welcome to Brimlo")},
        {dashboardWindow(), QStringLiteral("Brimlo")},
    };
    for (const auto& [window, title] : windows) {
        SCOPED_TRACE(title.toStdString());
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(window);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Window);
        EXPECT_EQ(a->text(QAccessible::Name), title);
        EXPECT_EQ(window->windowTitle(), title);
    }
}

// The interval is one radio group: one Tab stop, the arrows choose.
TEST_F(Keyboard, TheRefreshIntervalIsARadioGroup)
{
    QWidget* window = settingsWindow();
    // The segments must be on the page shown: tabStops() skips hidden pages and would count 0.
    qobject_cast<SettingsView*>(window)->tabs()->setCurrentIndex(1);
    SegmentedControl* picker = qobject_cast<SettingsView*>(window)->generalTab()->intervalPicker();
    activate(window);
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(picker);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Refresh Interval"));
    for (int i = 0; i < picker->count(); ++i)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(picker->segmentButton(i))->role(), QAccessible::RadioButton);

    int segmentStops = 0;
    // The comparison adds 1 for a stop that is a direct child of the picker and 0 for the others.
    for (QWidget* stop : tabStops(window))
        segmentStops += stop->parentWidget() == picker;
    EXPECT_EQ(segmentStops, 1);

    // Tab lands on the selected segment (1 s); Right chooses the next, Left wraps back.
    picker->setFocus(Qt::TabFocusReason);
    // Focus given to the picker itself must arrive at its checked segment.
    EXPECT_EQ(QApplication::focusWidget(), picker->segmentButton(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(monitor->intervalMs(), 2000);
    EXPECT_EQ(place.defaults->integer(QStringLiteral("brimlo.intervalMs")), 2000);
    EXPECT_TRUE(picker->segmentButton(2)->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), picker->segmentButton(2));
    // From index 2 (2 s) the three presses go to 1, then 0, then round to 3, which is 5 s. Each
    // key is sent to the current focus widget because focus moves along with the choice.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(monitor->intervalMs(), 5000);
    EXPECT_EQ(QApplication::focusWidget(), picker->segmentButton(3));
    // Counted again after the choice moved: the new segment must have taken over the stop, not
    // added a second one.
    segmentStops = 0;
    for (QWidget* stop : tabStops(window))
        segmentStops += stop->parentWidget() == picker;
    EXPECT_EQ(segmentStops, 1);
}

// Tab reaches every card and every hardware row; every stop has a name, and no
// unnamed container (the scroll areas) is one.
TEST_F(Keyboard, CardsAndHardwareRowsAreNamedTabStops)
{
    DashboardView* view = dashboard();
    QWidget* info = hardwareInfo();
    for (QWidget* window : {view->window(), info}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        for (QWidget* stop : tabStops(window)) {
            EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(stop), nullptr) << "a scroll area is a stop";
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(stop);
            EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << stop->metaObject()->className();
        }
    }
    const QList<QWidget*> dashboardStops = tabStops(view->window());
    for (MetricCard* card : view->cards())
        EXPECT_TRUE(dashboardStops.contains(card));
    const QList<QWidget*> infoStops = tabStops(info);
    const auto rows = info->findChildren<InfoRowWidget*>();
    // With no rows the loop below would pass without checking anything.
    ASSERT_FALSE(rows.isEmpty());
    for (InfoRowWidget* row : rows)
        EXPECT_TRUE(infoStops.contains(row));

    // By keys: Tab from the button before the cards reaches the first; the arrows walk on.
    activate(view->window());
    view->cards().first()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view->cards().first(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), view->cards()[1]);
    QTest::keyClick(view->cards()[1], Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), view->cards()[0]);
    // Steps back to whichever stop comes before the cards and forward again, so the test needn't
    // know which widget that is.
    QTest::keyClick(view->cards()[0], Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view->cards()[0]);

    activate(info);
    rows.first()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rows.first(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), rows[1]);
}

// The focus ring of the widgets we paint ourselves shows, and stands out from the
// window, in the light and in the dark palette.
TEST_F(Keyboard, OurOwnControlsShowWhereFocusIsInLightAndDark)
{
    struct Control {
        const char* what;
        std::function<QWidget*()> find;
    };
    // Each widget is looked up by a function, so that its window is opened, if need be, under the
    // palette of that pass.
    const QList<Control> controls = {
        {"card", [this] { return static_cast<QWidget*>(dashboard()->cards().first()); }},
        {"hardware row", [this] { return static_cast<QWidget*>(hardwareInfo()->findChild<InfoRowWidget*>()); }},
        {"logo", [this] { return static_cast<QWidget*>(aboutWindow()->findChild<LogoButton*>()); }},
        {"link", [this] { return static_cast<QWidget*>(aboutWindow()->findChild<LinkButton*>()); }},
    };
    for (const bool dark : {false, true}) {
        DesktopPalette::apply(dark);
        for (const Control& c : controls) {
            SCOPED_TRACE(std::string(c.what) + (dark ? " dark" : " light"));
            QWidget* w = c.find();
            ASSERT_NE(w, nullptr);
            activate(w->window());
            // The first picture must be without a ring, or the two pictures wouldn't differ where
            // it is drawn.
            w->clearFocus();
            const QImage before = w->grab().toImage();
            w->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(w->hasFocus());
            const QImage after = w->grab().toImage();
            // Taken from the widget's own palette, so the expected colour follows the light or
            // dark pass.
            const QColor ring = focusRingColor(w->palette());
            int ringPixels = 0;
            for (int y = 0; y < after.height(); ++y) {
                // A pixel counts when it both changed and now has exactly the ring's colour. Parts
                // that had that colour before, and blended edge pixels, are left out.
                for (int x = 0; x < after.width(); ++x)
                    ringPixels += after.pixel(x, y) != before.pixel(x, y) && after.pixel(x, y) == ring.rgb();
            }
            // The bound works out to width plus height, half the outline: a 200 by 40 widget has
            // an outline of 480 and needs 240 ring pixels. That leaves room for rounded corners
            // and blended edges.
            EXPECT_GE(ringPixels, 2 * (w->width() + w->height()) / 2) << "no ring drawn";
            // Lightness runs from 0 to 255, so the ring must differ from the window's background
            // by well over a third of the scale.
            EXPECT_GE(std::abs(ring.lightness() - w->palette().color(QPalette::Window).lightness()), 100);
        }
    }
    DesktopPalette::apply(false);
}
