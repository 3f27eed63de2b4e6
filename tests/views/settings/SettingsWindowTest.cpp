/*
 * Opens the settings window through the PanelManager and inspects it through the
 * WindowCoordinator, both built on a new monitor by the fixture's SetUp(). While the window lives,
 * opening again returns the same one; once closed it is destroyed, and the next opening builds a
 * new view from the stored place and the current login item. Deletion is deferred, so a test calls
 * settle() before it expects a window to be gone.
 */
#include "WindowTestSupport.h"

#include "login/LoginItemManager.h"
#include "platform/widgets/FrameAutosave.h"
#include "platform/files/SettingsStore.h"
#include "platform/widgets/SegmentedControl.h"
#include "views/settings/GeneralTab.h"
#include "views/settings/PanelTab.h"
#include "views/settings/SettingsView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

namespace {

SettingsView* viewOf(QWidget* window)
{
    return qobject_cast<SettingsView*>(window);
}

} // namespace

using SettingsWindow = WindowFixture;

TEST_F(SettingsWindow, OpensOnceAndKeepsItsStateWhileOpen)
{
    manager->openSettings();
    QPointer<QWidget> window = windows->settingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brimlo Settings"));
    // Closable, but neither resizable nor minimisable; the content is 360 × 540 plus 4 around.
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window->size(), QSize(368, 548));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    SettingsView* view = viewOf(window);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->tabs()->tabText(0), QStringLiteral("Panel"));
    EXPECT_EQ(view->tabs()->tabText(1), QStringLiteral("General"));
    EXPECT_EQ(view->tabs()->currentIndex(), 0);

    // Leaves the default tab, so that a view rebuilt by the second openSettings() would show up as
    // index 0.
    view->tabs()->setCurrentIndex(1);
    manager->openSettings();
    EXPECT_EQ(windows->settingsWindow(), window.data());
    EXPECT_EQ(view->tabs()->currentIndex(), 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window)->text(QAccessible::Name), QStringLiteral("Brimlo Settings"));
}

TEST_F(SettingsWindow, ClosingLetsItGoWhateverElseIsOpen)
{
    // Stands for the dashboard.
    QWidget dashboard;
    dashboard.setWindowTitle(QStringLiteral("Brimlo"));
    dashboard.show();

    manager->openSettings();
    // A QPointer becomes null when its widget is destroyed, which tells a deleted window from one
    // that is only hidden; a raw pointer would dangle.
    QPointer<QWidget> first = windows->settingsWindow();
    first->close();
    // The coordinator must forget the window at once, before the event loop runs; the widget
    // itself may live until settle() handles the deferred deletion.
    EXPECT_EQ(windows->settingsWindow(), nullptr);
    settle();
    EXPECT_EQ(first, nullptr) << "a closed settings window is released";

    dashboard.hide();
    manager->openSettings();
    QPointer<QWidget> second = windows->settingsWindow();
    ASSERT_NE(second, nullptr);
    // A popup open beside it changes nothing.
    QWidget popup(nullptr, Qt::Popup);
    popup.show();
    second->close();
    settle();
    EXPECT_EQ(second, nullptr);
}

TEST_F(SettingsWindow, ReopeningBuildsAFreshViewAtTheKeptPlace)
{
    manager->openSettings();
    QWidget* window = windows->settingsWindow();
    auto* general = viewOf(window)->generalTab();
    EXPECT_FALSE(general->launchAtLogin()->isChecked());

    // Leave an error behind, and change the login item elsewhere meanwhile.
    blockAutostart();
    general->launchAtLogin()->click();
    EXPECT_EQ(general->launchError()->text(), blockedMessage());
    unblockAutostart();
    // No value means success, as enable() returns a value only for a failure. The blocking file
    // has to be gone first, or this would fail like the click.
    ASSERT_FALSE(LoginItemManager::enable().has_value());
    EXPECT_FALSE(general->launchAtLogin()->isChecked()) << "an open window does not follow outside changes";

    window->move(123, 77);
    window->close();
    settle();
    // Stored as x, y, width and height: the move to 123, 77 and the fixed 368 × 548.
    EXPECT_EQ(SettingsStore::standard().text(FrameAutosave::key(QStringLiteral("BrimloSettings"))),
              QStringLiteral("123 77 368 548"));

    manager->openSettings();
    // Both pointers dangle after the close, so they are fetched again from the new window.
    window = windows->settingsWindow();
    general = viewOf(window)->generalTab();
    EXPECT_EQ(viewOf(window)->tabs()->currentIndex(), 0);
    EXPECT_TRUE(general->launchAtLogin()->isChecked());
    EXPECT_TRUE(general->launchError()->isHidden());
    EXPECT_TRUE(general->launchError()->text().isEmpty());
    EXPECT_EQ(window->pos(), QPoint(123, 77));
}

TEST_F(SettingsWindow, AKeptPlaceOffEveryScreenComesBackOntoIt)
{
    SettingsStore::standard().setText(FrameAutosave::key(QStringLiteral("BrimloSettings")),
                                     QStringLiteral("9000 9000 368 548"));
    manager->openSettings();
    QWidget* window = windows->settingsWindow();
    EXPECT_NE(window->pos(), QPoint(9000, 9000));
    EXPECT_NE(QGuiApplication::screenAt(window->geometry().center()), nullptr);
    // Asks for the whole rectangle, as a centre on the screen would still let an edge hang over.
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(QRect(window->pos(), window->size())));
}

TEST_F(SettingsWindow, NothingOpensOnceTheMonitorIsGone)
{
    monitor.reset();
    manager->openSettings();
    EXPECT_EQ(windows->settingsWindow(), nullptr);

    // An open window outlives its monitor without harm, and the coordinator closes it.
    SetUp();
    // Calling SetUp() again replaces monitor, manager and coordinator with a working set; the
    // watcher is not started twice while it is running.
    manager->openSettings();
    QPointer<QWidget> window = windows->settingsWindow();
    monitor.reset();
    settle();
    // No expectation follows the click: it passes by not crashing with the monitor already
    // destroyed.
    viewOf(window)->generalTab()->intervalPicker()->segmentButton(0)->click();
    windows.reset();
    settle();
    EXPECT_EQ(window, nullptr);
}

namespace {

// Global because a Qt message handler is a plain function and cannot capture a local list.
QStringList g_warnings;

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Only Brimlo's own: the offscreen platform has warnings of its own.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("brimlo:")))
        g_warnings << message;
}

} // namespace

// A change the store cannot write is told once, on standard error and under the
// tabs, naming the file; nothing is said while saving works.
TEST_F(SettingsWindow, SaysOnceWhenSettingsCannotBeSaved)
{
    manager->openSettings();
    SettingsView* view = viewOf(windows->settingsWindow());
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->saveProblem()->isVisible());

    const QString file = SettingsStore::standardFilePath();
    SettingsStore::standard().sync();
    // The file goes first because mkpath() cannot make a directory where a file stands. With a
    // directory at that path the store cannot write its file, even as root.
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    QCheckBox* gpu = view->panelTab()->checkBox(1);
    gpu->setChecked(!gpu->isChecked());
    const bool shown = QTest::qWaitFor([&] { return view->saveProblem()->isVisible(); }, 5000);
    // A second change while saving still fails; the single warning expected below proves that it
    // is not reported again.
    gpu->setChecked(!gpu->isChecked());
    settle();
    // Restored before the first assertion on the outcome, because a failed ASSERT returns at once
    // and would leave the handler and the directory to later tests.
    qInstallMessageHandler(previous);
    QDir(file).removeRecursively();

    ASSERT_TRUE(shown);
    const QString text = view->saveProblem()->text();
    EXPECT_TRUE(text.contains(file)) << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Settings cannot be saved"))) << text.toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view->saveProblem())->text(QAccessible::Name), text);
    ASSERT_EQ(g_warnings.size(), 1) << g_warnings.join(u'\n').toStdString();
    EXPECT_TRUE(g_warnings[0].startsWith(QStringLiteral("brimlo: Settings cannot be saved")));
    EXPECT_TRUE(g_warnings[0].endsWith(SettingsStore::changesKeptNote));
    EXPECT_TRUE(g_warnings[0].contains(file));
}
