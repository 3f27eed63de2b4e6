/*
 * Drives the settings window's two tabs and compares each change in up to four places: the manager
 * or monitor, the stored settings, the panel label and the controls themselves. The fixture opens
 * the window once per test and keeps pointers to its tabs, while the case of a missing server
 * builds its own monitor, manager and windows. Settings are compared straight after an action, but
 * the label's text and the server arrive later and are waited for. Tests that touch the login
 * entry change a real file, so they block, remove and restore it in a fixed order.
 */
#include "WindowTestSupport.h"

#include "login/LoginItemManager.h"
#include "panel/StatusLabel.h"
#include "platform/widgets/NamedColor.h"
#include "platform/widgets/SegmentedControl.h"
#include "panel/StatusItem.h"
#include "platform/files/SettingsStore.h"
#include "BuildSettings.h"
#include "views/settings/GeneralTab.h"
#include "views/settings/PanelTab.h"
#include "views/settings/SettingsView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {

QString accessibleText(QWidget* w, QAccessible::Text t)
{
    // Qt gives null for an object without an accessible interface; that reads as an empty text, so
    // a comparison fails instead of crashing.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(t) : QString();
}

// Receives the addresses the app hands to the desktop's browser.
class AddressCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the slot by its name, so it must stay a slot called `open` that takes one QUrl.
    AddressCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    // Qt would otherwise keep a handler pointing at a destroyed object.
    ~AddressCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

// Opens the settings window before each test and holds on to its two tabs. The pointers are
// borrowed from the window and are valid as long as it lives.
class SettingsTabs : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        manager->openSettings();
        view = qobject_cast<SettingsView*>(windows->settingsWindow());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // `view` without checking it.
        ASSERT_NE(view, nullptr);
        panelTab = view->panelTab();
        general = view->generalTab();
    }

    // Reads the title the panel item has right now. It can lag behind a settings change, which is
    // why callers wait for it.
    QString label() const { return manager->statusItem()->title(); }

    SettingsView* view = nullptr;
    PanelTab* panelTab = nullptr;
    GeneralTab* general = nullptr;
};

TEST_F(SettingsTabs, CheckboxesAndSeparatorEditSaveAndRelabelAtOnce)
{
    // The order is that of the checkbox indexes: 0 is CPU Usage, 8 is Net Upload.
    const QStringList names = {"CPU Usage", "GPU Usage", "CPU Temperature", "GPU Temperature", "RAM Used",
                               "System Power", "Battery", "Net Download", "Net Upload"};
    for (int i = 0; i < names.size(); ++i) {
        ASSERT_NE(panelTab->checkBox(i), nullptr);
        EXPECT_EQ(accessibleText(panelTab->checkBox(i), QAccessible::Name), names[i]);
    }
    // The starting point the later steps build on: CPU shown, Net Upload not, Hyphen as separator.
    EXPECT_TRUE(panelTab->checkBox(0)->isChecked());
    EXPECT_FALSE(panelTab->checkBox(8)->isChecked());
    QComboBox* picker = panelTab->separatorPicker();
    QStringList entries;
    for (int i = 0; i < picker->count(); ++i)
        entries << picker->itemText(i);
    EXPECT_EQ(entries, (QStringList{"None", "Hyphen  ( - )", "Pipe  ( | )", "Slash  ( / )"}));
    EXPECT_EQ(picker->currentText(), QStringLiteral("Hyphen  ( - )"));

    // A click on "Net Upload": the manager's settings, the store and the label follow.
    panelTab->checkBox(8)->click();
    EXPECT_TRUE(manager->settings().show(Figure::NetUp));
    EXPECT_TRUE(LabelSettings::load().show(Figure::NetUp));
    ASSERT_TRUE(QTest::qWaitFor([&] { return label().contains(QStringLiteral("\u2191")); }, kPatience));
    // The title must be exactly what the label composes from the same settings and the current
    // snapshot.
    EXPECT_EQ(label(), StatusLabel::compose(manager->settings(), manager->currentSnapshot()));

    // The separator by keyboard, as a person picks it.
    picker->setFocus();
    // One step down from Hyphen, entry 1, lands on Pipe, entry 2.
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(manager->settings().separator, StatSeparator::pipe);
    EXPECT_EQ(LabelSettings::load().separator, StatSeparator::pipe);
    // Named by its section title, as screen readers on this desktop expect.
    const auto labels = QAccessible::queryAccessibleInterface(picker)->relations(QAccessible::Label);
    // The name comes through a label relation to another widget, and there must be exactly one
    // such widget.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].first->text(QAccessible::Name), QStringLiteral("Separator"));
    EXPECT_EQ(accessibleText(picker, QAccessible::Value), QStringLiteral("Pipe  ( | )"));

    // Unchecking all: nothing to show but the name.
    panelTab->checkBox(0)->click();
    // Box 0 was on from the start and box 8 was switched on above, so these two clicks leave none
    // checked.
    panelTab->checkBox(8)->click();
    EXPECT_EQ(LabelSettings::load(), manager->settings());
    ASSERT_TRUE(QTest::qWaitFor([&] { return label() == QStringLiteral("Brimlo"); }, kPatience));

    // Changes from elsewhere show in the tab, without being saved by it.
    LabelSettings outside;
    // A fresh LabelSettings shows the CPU, so it has to be switched off by hand.
    outside.show(Figure::Cpu) = false;
    outside.show(Figure::Ram) = true;
    outside.separator = StatSeparator::slash;
    manager->setSettings(outside);
    EXPECT_TRUE(panelTab->checkBox(4)->isChecked());
    EXPECT_FALSE(panelTab->checkBox(0)->isChecked());
    EXPECT_EQ(picker->currentText(), QStringLiteral("Slash  ( / )"));
}

TEST_F(SettingsTabs, PreviewComposesFixedFiguresLikeTheLabel)
{
    // Builds settings that show just the listed figures: the CPU flag, on by default, is cleared
    // first and comes back if it is in the list.
    const auto with = [](std::initializer_list<Figure> flags, StatSeparator sep) {
        LabelSettings s;
        s.show(Figure::Cpu) = false;
        for (auto flag : flags)
            s.show(flag) = true;
        s.separator = sep;
        return s;
    };
    const auto all = {Figure::Cpu, Figure::Gpu, Figure::CpuTemp, Figure::GpuTemp, Figure::Ram,
                      Figure::SysPower, Figure::Battery, Figure::NetDown, Figure::NetUp};
    // The flags are a set, so the order they are listed in doesn't matter: Battery before CpuTemp
    // still gives the temperature first. With no separator the figures are parted by a single
    // space, and with no figures the name stands alone whatever the separator.
    const QList<std::pair<LabelSettings, QString>> cases = {
        {with({}, StatSeparator::none), "Brimlo"},
        {with({}, StatSeparator::pipe), "Brimlo"},
        {with({Figure::NetUp}, StatSeparator::none), "\u2191500K"},
        {with({Figure::Cpu, Figure::Gpu}, StatSeparator::none), "CPU 28% GPU 5%"},
        {with({Figure::Battery, Figure::CpuTemp}, StatSeparator::hyphen), "45\u00B0 - \u26A1100%"},
        {with(all, StatSeparator::pipe),
         "CPU 28% | GPU 5% | 45\u00B0 | G38\u00B0 | 7.4GB | 6W | \u26A1100% | \u21931.2M | \u2191500K"},
        {with(all, StatSeparator::slash),
         "CPU 28% / GPU 5% / 45\u00B0 / G38\u00B0 / 7.4GB / 6W / \u26A1100% / \u21931.2M / \u2191500K"},
    };
    for (const auto& [settings, expected] : cases) {
        SCOPED_TRACE(expected.toStdString());
        manager->setSettings(settings);
        // Read without waiting: the preview must follow setSettings() at once, and its figures
        // don't depend on the monitor.
        EXPECT_EQ(panelTab->preview()->text(), expected);
        EXPECT_EQ(accessibleText(panelTab->preview(), QAccessible::Name), expected);
    }
}

TEST_F(SettingsTabs, IntervalSegmentsFollowTheMonitorAndRestartTheServer)
{
    // The first launch must be on record before the click, or the second one below couldn't be
    // told from a late first start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return place.launches().size() == 1; }, kPatience));
    SegmentedControl* picker = general->intervalPicker();
    QStringList texts;
    for (int i = 0; i < picker->count(); ++i)
        texts << picker->segmentButton(i)->text();
    EXPECT_EQ(texts, (QStringList{"0.5 s", "1 s", "2 s", "5 s"}));
    EXPECT_EQ(monitor->intervalMs(), 1000);
    EXPECT_EQ(picker->value(), 1000);
    EXPECT_TRUE(picker->segmentButton(1)->isChecked());

    picker->segmentButton(3)->click();
    EXPECT_EQ(monitor->intervalMs(), 5000);
    EXPECT_EQ(place.defaults->integer(QStringLiteral("brimlo.intervalMs")), 5000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return place.launches().size() == 2; }, kPatience));
    // The new interval reaches the server as an argument of its launch, so changing it takes a new
    // process.
    EXPECT_TRUE(place.launches().constLast().endsWith(QStringLiteral("-i 5000")));
    EXPECT_TRUE(picker->segmentButton(3)->isChecked());

    // A value none of the segments carries selects none of them.
    monitor->setIntervalMs(750);
    // 750 ms lies between the 0.5 s and 1 s segments; the picker reports no value instead of
    // choosing the nearest.
    EXPECT_EQ(picker->value(), std::nullopt);
    for (int i = 0; i < picker->count(); ++i)
        EXPECT_FALSE(picker->segmentButton(i)->isChecked());
    EXPECT_EQ(accessibleText(picker->segmentButton(2), QAccessible::Name), QStringLiteral("2 s"));
}

TEST_F(SettingsTabs, ServerStatusFollowsTheMonitor)
{
    // The server starts in the background, so the status is read once the monitor says it is
    // running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->serverRunning(); }, kPatience));
    EXPECT_EQ(general->statusText()->text(), QStringLiteral("Running"));
    // Renders the dot off screen and samples a point inside it, since the colour is painted and
    // can't be asked for.
    EXPECT_EQ(general->statusDot()->grab().toImage().pixelColor(4, 4), namedColor(NamedColor::Mint));
    EXPECT_TRUE(general->serverError()->isHidden());

    // The server is Brimlo's own: the link goes to Brimlo's page, through the desktop's browser.
    AddressCatcher catcher;
    EXPECT_EQ(accessibleText(general->serverLink(), QAccessible::Name), QStringLiteral("Brimlo on GitHub"));
    EXPECT_EQ(accessibleText(general->statusDot(), QAccessible::Name), QStringLiteral("brimlo-server status"));
    // The catcher has taken over https, so the click ends in its list and no browser opens.
    general->serverLink()->click();
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl(QString::fromUtf8(BuildSettings::productRepositoryURL)));
}

// Without a server there is no status to report but its absence, and the reason,
// whole: it wraps inside the card and is never cut off.
TEST(SettingsGeneralTab, AMissingServerShowsRedAndTheWholeReason)
{
    MonitorPlace place;
    // The port has no one listening on it, so the monitor can't find a server there.
    SystemMonitor monitor(place.config(unusedLoopbackPort()));
    // Read straight after construction: the failure is already known by then.
    ASSERT_FALSE(monitor.serverRunning());
    ASSERT_TRUE(monitor.serverError().has_value());
    PanelManager manager;
    manager.setup(&monitor);
    // Declared last, so it is destroyed first, while the monitor and the manager it was given
    // still exist.
    WindowCoordinator windows(&monitor, &manager);
    manager.openSettings();
    auto* view = qobject_cast<SettingsView*>(windows.settingsWindow());
    ASSERT_NE(view, nullptr);
    // The label must be on the page shown: a hidden page would make isVisible() false and might
    // not be laid out.
    view->tabs()->setCurrentIndex(1);
    GeneralTab* general = view->generalTab();
    // Gives the layout time to settle before heights and positions are measured.
    QTest::qWait(50);

    EXPECT_EQ(general->statusText()->text(), QStringLiteral("Not running"));
    EXPECT_EQ(general->statusDot()->grab().toImage().pixelColor(4, 4), namedColor(NamedColor::Red));
    QLabel* error = general->serverError();
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), *monitor.serverError());
    // The reason names a long path: every wrapped line of it fits.
    EXPECT_GE(error->height(), error->heightForWidth(error->width()));
    // At least two lines high, which shows that the reason really wrapped and the check above
    // wasn't met by a single line.
    EXPECT_GE(error->height(), 2 * error->fontMetrics().lineSpacing());
    // The label's own rectangle moved into the tab's coordinates, so that it can be compared with
    // the tab's area and with the link below.
    const QRect inTab(error->mapTo(general, QPoint(0, 0)), error->size());
    EXPECT_TRUE(general->rect().contains(inTab)) << "the reason is cut off";
    EXPECT_TRUE(general->serverLink()->isVisible());
    EXPECT_GT(general->serverLink()->mapTo(general, QPoint(0, 0)).y(), inTab.bottom());
}

TEST_F(SettingsTabs, LaunchAtLoginShowsWhyItFailedAndPutsTheToggleBack)
{
    view->tabs()->setCurrentIndex(1);
    QCheckBox* toggle = general->launchAtLogin();
    QLabel* error = general->launchError();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(error->isHidden());

    // Enabling fails: the reason in red, the toggle off again. Putting it back is no
    // change of its own: had disable() run, its own reason would show instead.
    blockAutostart();
    // With the entry blocked, the click checks the box, enabling fails, and the box is unchecked
    // again before click() returns.
    toggle->click();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text(), blockedMessage());
    EXPECT_EQ(error->palette().color(QPalette::WindowText), namedColor(NamedColor::Red));
    EXPECT_EQ(accessibleText(error, QAccessible::Name), blockedMessage());
    EXPECT_FALSE(LoginItemManager::isEnabled());

    // A later success clears it.
    unblockAutostart();
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(error->isHidden());
    EXPECT_TRUE(LoginItemManager::isEnabled());

    // The entry went away meanwhile: the window shows so when it comes to the front,
    // and switching off an entry that is not there is no failure.
    QFile::remove(autostartFile());
    QEvent activate(QEvent::WindowActivate);
    // Sent directly to the window, so the refresh doesn't depend on a window manager really
    // switching windows.
    QCoreApplication::sendEvent(view, &activate);
    EXPECT_FALSE(toggle->isChecked());
    // setChecked() emits toggled but not clicked, so the entry must be written on the change of
    // state itself.
    toggle->setChecked(true);
    ASSERT_TRUE(LoginItemManager::isEnabled());
    // The box is still checked while its file is gone, so the click asks to remove something that
    // isn't there.
    QFile::remove(autostartFile());
    toggle->click();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(error->isHidden());

    // A real failure to switch off: the reason, and the toggle shows what is on disk
    // (a folder in the entry's place starts nothing).
    toggle->click();
    ASSERT_TRUE(LoginItemManager::isEnabled());
    // The file has to go first, because a folder can't be made at a path a file occupies.
    QFile::remove(autostartFile());
    QDir().mkpath(autostartFile());
    toggle->click();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text(),
              QStringLiteral("Could not remove the autostart entry \u201C%1\u201D: Is a directory.").arg(autostartFile()));
    // Clears the path again, as a folder left there would block the entry for whatever runs next.
    QDir(autostartFile()).removeRecursively();
}

TEST_F(SettingsTabs, Pictures)
{
    LabelSettings s;
    // show() gives a reference, so one chain of assignments sets all three flags; with the CPU on
    // by default the picture has four figures.
    s.show(Figure::Gpu) = s.show(Figure::Ram) = s.show(Figure::NetDown) = true;
    s.separator = StatSeparator::pipe;
    manager->setSettings(s);
    blockAutostart();
    // Enabling fails on purpose, so that the General picture includes the error text.
    general->launchAtLogin()->click();
    // Waits so that the picture of the General tab shows the server as running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->serverRunning(); }, kPatience));
    EXPECT_TRUE(view->grab().save(picturePath(QStringLiteral("settings-menu-bar.png"))));
    view->tabs()->setCurrentIndex(1);
    EXPECT_TRUE(view->grab().save(picturePath(QStringLiteral("settings-general.png"))));
}

#include "SettingsTabsTest.moc"
