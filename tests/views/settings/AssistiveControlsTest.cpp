#include "WindowTestSupport.h"

#include "views/dashboard/DashboardView.h"
#include "login/LoginItemManager.h"
#include "views/welcome/OnboardingHostView.h"
#include "views/welcome/OnboardingView.h"
#include "views/welcome/OnboardingWindowHelper.h"
#include "platform/files/SettingsStore.h"
#include "platform/widgets/SegmentedControl.h"
#include "platform/widgets/SwitchControl.h"
#include "views/settings/GeneralTab.h"
#include "views/settings/PanelTab.h"
#include "views/settings/SettingsView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>

#include <functional>

// Every control a person can set, operated the way a screen reader does it: the
// control's own accessible action, never a click. Each must change the setting, the
// stored file and what the window shows, exactly as a click does.
class AssistiveControls : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_FALSE(LoginItemManager::disable().has_value());
    }
    void TearDown() override
    {
        if (QWidget* w = OnboardingWindowHelper::shared().window())
            w->close();
        settle();
        WindowFixture::TearDown();
    }

    SettingsView* settingsView()
    {
        manager->openSettings();
        return qobject_cast<SettingsView*>(windows->settingsWindow());
    }
    DashboardView* dashboard()
    {
        if (!windows->dashboard() || !windows->dashboard()->isVisible())
            manager->openMainWindow();
        return windows->dashboard()->findChild<DashboardView*>();
    }
    OnboardingView* welcome()
    {
        OnboardingWindowHelper::shared().show(monitor.get(), [] {});
        auto* host = qobject_cast<OnboardingHostView*>(OnboardingWindowHelper::shared().window());
        return host ? host->view() : nullptr;
    }

    // The accessible action `action` of `w`, which must be one it offers.
    static void act(QWidget* w, const QString& action)
    {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        QAccessibleActionInterface* actions = a->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(action)) << actions->actionNames().join(u',').toStdString();
        actions->doAction(action);
    }

    static bool checkedToTools(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->state().checked; }

    qint64 storedInterval() const { return place.defaults->integer(QStringLiteral("brimlo.intervalMs")); }
    bool flagEverywhere(Figure flag, bool on) const
    {
        return manager->settings().show(flag) == on && LabelSettings::load().show(flag) == on;
    }
};

TEST_F(AssistiveControls, EveryToggleOfEveryWindowDoesWhatAClickDoes)
{
    const auto menuBox = [this](int i) { return [this, i]() -> QAbstractButton* { return settingsView()->panelTab()->checkBox(i); }; };
    const auto settingsSegment = [this](int i) {
        return [this, i]() -> QAbstractButton* { return settingsView()->generalTab()->intervalPicker()->segmentButton(i); };
    };
    const auto dashboardSegment = [this](int i) {
        return [this, i]() -> QAbstractButton* {
            return dashboard()->findChild<SegmentedControl*>(QStringLiteral("refreshControl"))->segmentButton(i);
        };
    };
    const auto flag = [this](Figure field) { return [this, field](bool on) { return flagEverywhere(field, on); }; };
    const auto interval = [this](qint64 ms) {
        return [this, ms](bool) { return monitor->intervalMs() == ms && storedInterval() == ms; };
    };
    const auto loginItem = [](bool on) {
        return LoginItemManager::isEnabled() == on && QFile::exists(autostartFile()) == on;
    };
    const auto onTop = [this](bool on) {
        return windows->dashboard()->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on;
    };

    struct Control {
        const char* what;
        std::function<QAbstractButton*()> find;
        // The setting and its stored form, for the control's state after the action.
        std::function<bool(bool on)> applied;
        // A radio button is not switched back off by its own action.
        bool switchesBack = true;
    };
    const QList<Control> controls = {
        {"Panel: CPU Usage", menuBox(0), flag(Figure::Cpu)},
        {"Panel: GPU Usage", menuBox(1), flag(Figure::Gpu)},
        {"Panel: CPU Temperature", menuBox(2), flag(Figure::CpuTemp)},
        {"Panel: GPU Temperature", menuBox(3), flag(Figure::GpuTemp)},
        {"Panel: RAM Used", menuBox(4), flag(Figure::Ram)},
        {"Panel: System Power", menuBox(5), flag(Figure::SysPower)},
        {"Panel: Battery", menuBox(6), flag(Figure::Battery)},
        {"Panel: Net Download", menuBox(7), flag(Figure::NetDown)},
        {"Panel: Net Upload", menuBox(8), flag(Figure::NetUp)},
        {"General: refresh 5 s", settingsSegment(3), interval(5000), false},
        {"General: refresh 0.5 s", settingsSegment(0), interval(500), false},
        {"General: Launch at Login", [this] { return settingsView()->generalTab()->launchAtLogin(); }, loginItem},
        {"Dashboard: refresh 2 s", dashboardSegment(2), interval(2000), false},
        {"Dashboard: refresh 1 s", dashboardSegment(1), interval(1000), false},
        {"Dashboard: Always on Top", [this] { return dashboard()->findChild<QCheckBox*>(QStringLiteral("alwaysOnTop")); },
         onTop},
        {"Welcome: Launch at Login", [this] { return welcome()->loginSwitch(); }, loginItem},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.what);
        QAbstractButton* control = c.find();
        ASSERT_NE(control, nullptr);
        const bool before = control->isChecked();
        EXPECT_FALSE(before && !c.switchesBack) << "a radio button must start unselected";
        act(control, QAccessibleActionInterface::toggleAction());
        control = c.find(); // the window may have been re-created (Always on Top)
        EXPECT_EQ(control->isChecked(), !before);
        EXPECT_EQ(checkedToTools(control), !before);
        EXPECT_TRUE(c.applied(!before));
        if (!c.switchesBack)
            continue;
        act(control, QAccessibleActionInterface::toggleAction());
        control = c.find();
        EXPECT_EQ(control->isChecked(), before);
        EXPECT_TRUE(c.applied(before));
    }
    // The settings a later click starts from are the ones the actions left.
    LabelSettings expected = manager->settings();
    expected.show(Figure::NetUp) = !expected.show(Figure::NetUp);
    settingsView()->panelTab()->checkBox(8)->click();
    EXPECT_EQ(manager->settings(), expected);
    EXPECT_EQ(LabelSettings::load(), expected);
}

// The separator has no action of its own to pick an entry: the keyboard is how an
// assistive tool's user changes it, and the change alone must count.
TEST_F(AssistiveControls, TheSeparatorFollowsItsCurrentEntry)
{
    QComboBox* picker = settingsView()->panelTab()->separatorPicker();
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_End);
    EXPECT_EQ(manager->settings().separator, StatSeparator::slash);
    EXPECT_EQ(LabelSettings::load().separator, StatSeparator::slash);
    QTest::keyClick(picker, Qt::Key_Home);
    EXPECT_EQ(LabelSettings::load().separator, StatSeparator::none);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(picker)->text(QAccessible::Value), picker->itemText(0));
}

// A change made in one window shows in the other at once, and either shows what is on
// disk whenever it comes to the front.
TEST_F(AssistiveControls, BothLaunchAtLoginControlsShowTheStateOnDisk)
{
    SettingsView* settings = settingsView();
    settings->tabs()->setCurrentIndex(1);
    QCheckBox* inSettings = settings->generalTab()->launchAtLogin();
    SwitchControl* inWelcome = welcome()->loginSwitch();
    act(inWelcome, QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(LoginItemManager::isEnabled());
    EXPECT_TRUE(inSettings->isChecked());

    ASSERT_FALSE(LoginItemManager::disable().has_value());
    for (QWidget* control : {static_cast<QWidget*>(inSettings), static_cast<QWidget*>(inWelcome)}) {
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(control->window(), &activate);
    }
    EXPECT_FALSE(inSettings->isChecked());
    EXPECT_FALSE(inWelcome->isChecked());
    EXPECT_FALSE(LoginItemManager::isEnabled()) << "showing the state on disk switched it";

    // The stuck switch of old: off on screen, no entry on disk; the next flip works.
    QTest::keyClick(inWelcome, Qt::Key_Space);
    EXPECT_TRUE(LoginItemManager::isEnabled());
    EXPECT_TRUE(inWelcome->isChecked());
    QFile::remove(autostartFile());
    QTest::keyClick(inWelcome, Qt::Key_Space);
    EXPECT_FALSE(inWelcome->isChecked());
    EXPECT_TRUE(welcome()->loginError()->isHidden());
}
