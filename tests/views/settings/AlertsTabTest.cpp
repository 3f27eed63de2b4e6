/*
 * Drives the alerts page of a real settings window by keyboard, through the accessibility
 * interfaces and by changes made elsewhere. A change made in the page goes through the shared
 * alert preferences into the settings store, where the tests read it back. The preferences outlive
 * a single test, so the fixture sets them to the defaults before and after each one. The last test
 * also feeds the running monitor a changed sample and waits for the page to follow.
 */
#include "WindowTestSupport.h"

#include "alerts/AlertSettings.h"
#include "platform/files/SettingsStore.h"
#include "views/settings/AlertsTab.h"
#include "views/settings/SettingsView.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>

namespace {

QAccessibleInterface* accessible(QWidget* w)
{
    return QAccessible::queryAccessibleInterface(w);
}

// Loads from the store on each call, so the checks see what was saved and not what a control or
// the preferences hold in memory.
AlertSettings stored()
{
    return AlertSettings::load(SettingsStore::standard());
}

} // namespace

class AlertsTabFixture : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Done before the window opens, so that its controls start from the defaults.
        AlertPreferences::shared().setSettings(AlertSettings{});
        manager->openSettings();
        view = qobject_cast<SettingsView*>(windows->settingsWindow());
        // A fatal failure here also keeps the test body from running, so the tests can use both
        // pointers without checking them.
        ASSERT_NE(view, nullptr);
        // Brings the alerts page to the front; the controls of a page that is not current cannot
        // take keyboard focus.
        view->tabs()->setCurrentIndex(2);
        tab = view->alertsTab();
        ASSERT_NE(tab, nullptr);
    }

    void TearDown() override
    {
        // The preferences are shared by the whole process, and without this a changed rule would
        // carry over into later tests.
        AlertPreferences::shared().setSettings(AlertSettings{});
        WindowFixture::TearDown();
    }

    SettingsView* view = nullptr;
    AlertsTab* tab = nullptr;
};

TEST_F(AlertsTabFixture, EveryControlIsNamedAndShowsTheSettings)
{
    EXPECT_EQ(view->tabs()->tabText(2), QStringLiteral("Alerts"));
    for (AlertKind kind : AlertKinds::all) {
        const QString title = QString::fromUtf8(AlertKinds::info(kind).title);
        SCOPED_TRACE(title.toStdString());
        // Taken from fresh default settings, so the expected values follow the defaults if those
        // are changed.
        const AlertRule rule = AlertSettings{}.rule(kind);
        EXPECT_EQ(accessible(tab->ruleSwitch(kind))->text(QAccessible::Name), title + QStringLiteral(" alert"));
        EXPECT_EQ(accessible(tab->ruleSwitch(kind))->state().checked, rule.on);
        EXPECT_EQ(accessible(tab->duration(kind))->text(QAccessible::Name), title + QStringLiteral(" duration"));
        EXPECT_EQ(accessible(tab->duration(kind))->valueInterface()->currentValue().toInt(), rule.durationS);
        // This rule has a switch and a duration but no limit to compare with, so its threshold
        // control is null and must not be used below.
        if (kind == AlertKind::FiguresUnavailable) {
            EXPECT_EQ(tab->threshold(kind), nullptr);
            continue;
        }
        ASSERT_NE(tab->threshold(kind), nullptr);
        EXPECT_EQ(accessible(tab->threshold(kind))->text(QAccessible::Name), title + QStringLiteral(" threshold"));
        EXPECT_EQ(accessible(tab->threshold(kind))->valueInterface()->currentValue().toInt(), rule.threshold);
    }
    // The sign in front tells the direction: a temperature alerts at or above its limit, a battery
    // level at or below it.
    EXPECT_EQ(tab->threshold(AlertKind::CpuTemp)->text(), QStringLiteral("\u2265 90 \u00B0C"));
    EXPECT_EQ(tab->threshold(AlertKind::BatteryLevel)->text(), QStringLiteral("\u2264 10%"));
    EXPECT_EQ(accessible(tab->bell())->text(QAccessible::Name), QStringLiteral("Ring the bell in a terminal"));

    // Set elsewhere: shown, and not stored again by the tab.
    AlertSettings outside;
    // The order is on, threshold, duration in seconds, matching the three checks that follow.
    outside.rule(AlertKind::SwapUsed) = {true, 6, 15};
    AlertPreferences::shared().setSettings(outside);
    // Removed after the change was made, so that the key is found at the end only if something has
    // written it again.
    SettingsStore::standard().remove(AlertSettings::defaultsKey);
    EXPECT_TRUE(tab->ruleSwitch(AlertKind::SwapUsed)->isChecked());
    EXPECT_EQ(tab->threshold(AlertKind::SwapUsed)->value(), 6);
    EXPECT_EQ(tab->duration(AlertKind::SwapUsed)->value(), 15);
    EXPECT_FALSE(SettingsStore::standard().contains(AlertSettings::defaultsKey));
}

TEST_F(AlertsTabFixture, OperatedByKeyboard)
{
    view->show();
    view->activateWindow();
    // Keyboard focus needs an active window; without this wait focusWidget() could be null in the
    // steps below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    QCheckBox* gpu = tab->ruleSwitch(AlertKind::GpuTemp);
    gpu->setFocus();
    QTest::keyClick(gpu, Qt::Key_Space);
    // The space key toggles, so this expectation relies on the rule being off by default.
    EXPECT_TRUE(stored().rule(AlertKind::GpuTemp).on);

    // Tab moves on to its threshold; the arrow steps it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QSpinBox* threshold = tab->threshold(AlertKind::GpuTemp);
    ASSERT_EQ(QApplication::focusWidget(), threshold);
    QTest::keyClick(threshold, Qt::Key_Up);
    // One step above the default limit.
    EXPECT_EQ(stored().rule(AlertKind::GpuTemp).threshold, 91);

    // Typed: one change once it is entered, not one per digit.
    QSpinBox* duration = tab->duration(AlertKind::GpuTemp);
    duration->setFocus();
    // With the old number selected, the digits replace it; otherwise they would be added to it.
    duration->selectAll();
    // Created after the earlier edits, so it counts just the changes made by typing the duration.
    QSignalSpy changed(&AlertPreferences::shared(), &AlertPreferences::settingsChanged);
    QTest::keyClicks(duration, QStringLiteral("45"));
    EXPECT_EQ(changed.count(), 0);
    QTest::keyClick(duration, Qt::Key_Return);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stored().rule(AlertKind::GpuTemp).durationS, 45);
}

// What a screen reader does over the accessibility bus: the toggle action and value
// changes, which never click.
TEST_F(AlertsTabFixture, OperatedOverTheAccessibilityInterfaces)
{
    QAccessibleInterface* ram = accessible(tab->ruleSwitch(AlertKind::RamUsed));
    ASSERT_TRUE(ram->actionInterface());
    EXPECT_TRUE(ram->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    ram->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // Polls the store, so the check does not rely on the toggle being handled before doAction()
    // returns. The rule is on by default, hence the wait for off.
    ASSERT_TRUE(QTest::qWaitFor([] { return !stored().rule(AlertKind::RamUsed).on; }, kPatience));

    accessible(tab->threshold(AlertKind::CpuTemp))->valueInterface()->setCurrentValue(80);
    EXPECT_EQ(stored().rule(AlertKind::CpuTemp).threshold, 80);
    accessible(tab->duration(AlertKind::BatteryLevel))->valueInterface()->setCurrentValue(120);
    EXPECT_EQ(stored().rule(AlertKind::BatteryLevel).durationS, 120);
    // Out of range is held to the range, as the store would hold it.
    accessible(tab->threshold(AlertKind::CpuUsage))->valueInterface()->setCurrentValue(500);
    // 500 was asked for, and the stored limit is 100, the top of the range for a usage.
    EXPECT_EQ(stored().rule(AlertKind::CpuUsage).threshold, 100);

    QAccessibleInterface* bell = accessible(tab->bell());
    bell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_TRUE(QTest::qWaitFor([] { return !stored().bell; }, kPatience));
}

// The server says this machine has no GPU and no GPU sensor: those rules are greyed,
// with the reason, and the rest stay as they were.
TEST_F(AlertsTabFixture, RulesForFiguresThisMachineCannotMeasureAreGreyedWithTheReason)
{
    // The first sample must have arrived before the starting state is checked; it does have a GPU,
    // so the rule is enabled and its reason hidden.
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->sample().has_value(); }, kPatience));
    EXPECT_TRUE(tab->ruleSwitch(AlertKind::GpuUsage)->isEnabled());
    EXPECT_TRUE(tab->reason(AlertKind::GpuUsage)->isHidden());

    QByteArray sample = readFixture(QStringLiteral("sample.json"));
    // Puts the new fields in front of an existing key and writes that key back at the end, which
    // keeps the text valid JSON.
    sample.replace("\"cpu_power\"", "\"unmeasured\": [\"gpu\", \"gpu_temp\"], "
                                    "\"battery\": {\"level\": 80, \"on_battery\": true, \"charging\": false}, \"cpu_power\"");
    QFile file(place.macosDir() + QStringLiteral("/sample.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(sample);
    // Closing flushes the data, so the wait below does not start on a half-written file.
    file.close();
    // Tests for a sample before looking into it, as there may be none at that moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->sample() && !monitor->sample()->measured.gpu; }, kPatience));

    const QList<std::pair<AlertKind, QString>> greyed = {{AlertKind::GpuUsage, "No GPU found"},
                                                         {AlertKind::GpuTemp, "No GPU temperature sensor found"}};
    for (const auto& [kind, reason] : greyed) {
        SCOPED_TRACE(AlertKinds::info(kind).key);
        EXPECT_FALSE(tab->ruleSwitch(kind)->isEnabled());
        EXPECT_FALSE(tab->threshold(kind)->isEnabled());
        EXPECT_FALSE(tab->duration(kind)->isEnabled());
        // isHidden() reports the label's own state, so it does not depend on whether the window is
        // on screen.
        EXPECT_FALSE(tab->reason(kind)->isHidden());
        EXPECT_EQ(tab->reason(kind)->text(), reason);
        // The reason is also given as the description of the switch, so it reaches someone who
        // cannot see the label beside it.
        EXPECT_EQ(accessible(tab->ruleSwitch(kind))->text(QAccessible::Description), reason);
        EXPECT_TRUE(accessible(tab->ruleSwitch(kind))->state().disabled);
    }
    EXPECT_TRUE(tab->ruleSwitch(AlertKind::CpuTemp)->isEnabled());
    EXPECT_TRUE(tab->reason(AlertKind::CpuTemp)->isHidden());
    EXPECT_TRUE(tab->ruleSwitch(AlertKind::BatteryLevel)->isEnabled()) << "the served laptop has a battery";
    EXPECT_TRUE(view->grab().save(picturePath(QStringLiteral("settings-alerts.png"))));
}
