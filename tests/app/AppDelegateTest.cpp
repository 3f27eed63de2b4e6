/*
 * Checks when a launch or a reopen request asks for the dashboard, when the update check runs and
 * what the application menu holds. DelegateHarness builds an AppLaunch with a made-up system
 * uptime and an UpdateChecker that talks to a local HTTP server, and it counts dashboardRequested
 * signals. Alerts land in a list instead of on screen. The launch delay runs on a stepped clock,
 * but network replies and queued calls need the real event loop, hence the qWait calls.
 */
#include "AppTestSupport.h"
#include "LoopbackServer.h"

#include "app/AppLaunch.h"
#include "app/WindowCoordinator.h"
#include "app/ApplicationMenu.h"
#include "panel/PanelManager.h"
#include "engine/SystemMonitor.h"
#include "platform/widgets/Alert.h"
#include "support/SteppedClock.h"
#include "support/TestPaths.h"
#include "update/UpdateChecker.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Takes the place of the modal dialog: it notes the content and returns at once, so a check that
// reports something does not block the test.
class RecordingAlerts : public AlertPresenter {
public:
    explicit RecordingAlerts(QList<AlertContent>& shown) : shown_(shown) {}
    int runModal(const AlertContent& alert) override
    {
        shown_ << alert;
        return 1;
    }

private:
    // Not owned; the list has to outlive the checker that holds this presenter.
    QList<AlertContent>& shown_;
};

QByteArray releaseReply(const char* tag)
{
    const QByteArray body = QByteArray(R"({"tag_name":")") + tag + R"(","html_url":"https://example.test/r"})";
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

// A checker on a loopback feed, with a running version of 1.2.
struct LoopbackChecker {
    // Members are built in this order and destroyed in reverse. The checker's arguments use the
    // server's port, the bundle path and the list, so it must stay last.
    LoopbackServer server;
    QTemporaryDir bundle;
    QList<AlertContent> shown;
    UpdateChecker checker;

    explicit LoopbackChecker(const char* tag)
        : checker({QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())), QStringLiteral("brimlo"),
                   bundle.path()},
                  std::make_unique<RecordingAlerts>(shown))
    {
        server.setReply(releaseReply(tag));
        addWebHelper(bundle.path());
        QFile plist(bundle.filePath(QStringLiteral("Contents/Info.plist")));
        // QFile makes no directories, so Contents has to exist by now. The file is closed, and its
        // text written out, when plist goes out of scope at the end of the constructor.
        plist.open(QIODevice::WriteOnly);
        plist.write("<plist><dict><key>CFBundleShortVersionString</key><string>1.2</string></dict></plist>");
    }
};

struct DelegateHarness {
    QTemporaryDir dir;
    // The same version as the running 1.2, so by default a check finds nothing newer.
    LoopbackChecker feed{"v1.2"};
    double uptime = 600;
    // Declared after the feed because it is given a plain pointer to the feed's checker and must
    // be destroyed first.
    std::unique_ptr<AppLaunch> delegate;
    std::unique_ptr<QSignalSpy> opened;

    explicit DelegateHarness(bool windowless = false, bool loginLaunch = false)
    {
        AppLaunch::Options options;
        options.updateChecker = &feed.checker;
        // Reads the member on each call, so a test can change uptime after construction. The
        // lambda holds this, so the harness must stay where it was built.
        options.systemUptime = [this] { return uptime; };
        options.windowless = windowless;
        options.loginLaunch = loginLaunch;
        delegate = std::make_unique<AppLaunch>(testCore(dir), options);
        opened = std::make_unique<QSignalSpy>(&delegate->core().windows(), &WindowCoordinator::dashboardRequested);
    }
};

} // namespace

// A launch marked as the login's stays in the panel; so does an unmarked one within
// 25 s of the system starting; any other launch opens the dashboard. The launch
// delivers its own request.
TEST(AppLaunch, LaunchOpensTheDashboardUnlessStartedAtLogin)
{
    // Each pair is an uptime and whether an unmarked launch opens the dashboard; 24.99 and 25 sit
    // on either side of the limit.
    const std::pair<double, bool> unmarked[] = {{0, false}, {20, false}, {24.99, false}, {25, true}, {600, true}};
    for (const bool marked : {false, true}) {
        DelegateHarness h(/*windowless=*/false, marked);
        for (const auto& [uptime, opensUnmarked] : unmarked) {
            h.opened->clear();
            h.uptime = uptime;
            h.delegate->openAtLaunch();
            EXPECT_EQ(h.opened->size(), opensUnmarked && !marked ? 1 : 0) << "uptime " << uptime << " marked " << marked;
        }
    }

    for (const auto& [uptime, opens] : {std::pair{20.0, false}, std::pair{600.0, true}}) {
        DelegateHarness launch;
        launch.uptime = uptime;
        launch.delegate->prepareLaunch();
        EXPECT_EQ(launch.opened->size(), 0) << "answered on the running event loop";
        QTest::qWait(0);
        EXPECT_EQ(launch.opened->size(), opens ? 1 : 0) << "uptime " << uptime;
    }

    DelegateHarness terminal(/*windowless=*/true);
    terminal.delegate->prepareLaunch();
    QTest::qWait(0);
    EXPECT_EQ(terminal.opened->size(), 0) << "a terminal has no dashboard to open";
}

// Opening Brimlo again: nothing before launching finished; the dashboard when no
// window is visible; the visible windows brought forward otherwise.
TEST(AppLaunch, ReopenOpensTheDashboardOnlyWhenNothingIsVisible)
{
    DelegateHarness h;
    struct Case {
        const char* what;
        bool launched;
        bool visible;
        bool handleByDefault;
        bool opens;
    };
    // handleByDefault is what shouldOpenOnReactivation returns: true leaves visible windows to the
    // default handling, false means the dashboard was requested or, before launch, that nothing is
    // to happen. The rows before launch must come first, since the harness is shared and nothing
    // here undoes finishLaunch.
    const Case cases[] = {
        {"before launch, nothing visible", false, false, false, false},
        {"before launch, a window visible", false, true, false, false},
        {"launched, a window visible", true, true, true, false},
        {"launched, nothing visible", true, false, false, true},
    };
    for (const Case& c : cases) {
        if (c.launched && !h.delegate->launchCompleted())
            h.delegate->finishLaunch();
        h.opened->clear();
        EXPECT_EQ(h.delegate->shouldOpenOnReactivation(c.visible), c.handleByDefault) << c.what;
        EXPECT_EQ(h.opened->size(), c.opens ? 1 : 0) << c.what;
    }

    // The same through a real request, with real windows; the table above opened the
    // dashboard, so it goes first, once its bring-forward has run.
    QTest::qWait(300);
    if (QWidget* dashboard = h.delegate->core().windows().dashboard())
        dashboard->hide();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Brimlo"));
    QWidget tooltip(nullptr, Qt::ToolTip);
    tooltip.show();
    h.opened->clear();
    h.delegate->reactivate();
    EXPECT_EQ(h.opened->size(), 1) << "a hidden window and a tooltip: nothing a person can come back to";

    // A minimized window still counts as one to come back to, so it is restored and no dashboard
    // is requested.
    window.showMinimized();
    h.opened->clear();
    h.delegate->reactivate();
    EXPECT_EQ(h.opened->size(), 0);
    EXPECT_FALSE(window.isMinimized()) << "the default handling brings the window back";
    EXPECT_TRUE(window.isVisible());

    DelegateHarness terminal(/*windowless=*/true);
    terminal.delegate->finishLaunch();
    // Hides the last ordinary window, so that the terminal instance cannot stay quiet merely
    // because something was visible.
    window.hide();
    terminal.delegate->reactivate();
    EXPECT_EQ(terminal.opened->size(), 0) << "a terminal instance ignores reopen requests";
}

// 3 s after launching finished, one silent check runs: it stays quiet when Brimlo is
// current and speaks up for a newer release. A terminal instance checks nothing.
TEST(AppLaunch, ChecksForUpdatesSilentlyThreeSecondsAfterLaunch)
{
    SteppedClock clock;
    DelegateHarness current;
    DelegateHarness newer;
    // Replaces the reply before the check is due, giving 1.3 against the running 1.2.
    newer.feed.server.setReply(releaseReply("v1.3"));
    DelegateHarness terminal(/*windowless=*/true);
    for (DelegateHarness* h : {&current, &newer, &terminal}) {
        h->delegate->finishLaunch();
        EXPECT_TRUE(h->delegate->launchCompleted()) << "at once, not after the check";
    }
    // Both spies are attached before the clock moves, so the end of a check cannot be missed.
    QSignalSpy currentDone(&current.feed.checker, &UpdateChecker::checkFinished);
    QSignalSpy newerDone(&newer.feed.checker, &UpdateChecker::checkFinished);
    // One millisecond short of the delay. The real 200 ms that follow give a request sent too
    // early time to reach the server.
    clock.advance(AppLaunch::launchUpdateCheckDelayMs - 1);
    QTest::qWait(200);
    EXPECT_EQ(current.feed.server.connections(), 0) << "not before 3 s";
    clock.advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return currentDone.size() == 1 && newerDone.size() == 1; }, kWaitMs));
    EXPECT_EQ(current.feed.server.connections(), 1);
    EXPECT_TRUE(current.feed.shown.isEmpty());
    ASSERT_EQ(newer.feed.shown.size(), 1);
    // The tag's leading v is dropped: v1.3 reads as 1.3.
    EXPECT_EQ(newer.feed.shown[0].messageText, QStringLiteral("Brimlo 1.3 is Available"));
    QTest::qWait(200);
    EXPECT_EQ(terminal.feed.server.connections(), 0);
    EXPECT_EQ(current.feed.server.connections(), 1) << "one check per launch";
}

// The dashboard's "Brimlo" menu: exactly the two items, named for screen readers;
// "Check for Updates…" reports even an up-to-date result.
TEST(ApplicationMenu, HoldsAboutAndCheckForUpdates)
{
    LoopbackChecker feed("v1.2");
    QMainWindow window;
    QMenuBar* bar = installApplicationMenu(&window, feed.checker);
    ASSERT_EQ(bar, window.menuBar());
    ASSERT_EQ(bar->actions().size(), 1);
    QMenu* menu = bar->actions()[0]->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Brimlo"));

    QStringList items;
    for (QAction* action : menu->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("About Brimlo"), QStringLiteral("Check for Updates\u2026")}));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(menu);
    ASSERT_EQ(a->childCount(), 2);
    EXPECT_EQ(a->child(0)->text(QAccessible::Name), QStringLiteral("About Brimlo"));
    EXPECT_EQ(a->child(1)->text(QAccessible::Name), QStringLiteral("Check for Updates\u2026"));
    for (QAction* action : menu->actions())
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();

    window.resize(400, 200);
    window.show();
    menu->popup(window.mapToGlobal(QPoint(0, bar->height())));
    menu->grab().save(binaryDir() + QStringLiteral("/application-menu.png"));
    menu->hide();

    QSignalSpy done(&feed.checker, &UpdateChecker::checkFinished);
    // Started from the menu, the check also reports that nothing is newer; the silent check at
    // launch shows no alert for the same pair of versions.
    menu->actions()[1]->trigger();
    ASSERT_TRUE(done.wait(kWaitMs));
    ASSERT_EQ(feed.shown.size(), 1);
    EXPECT_EQ(feed.shown[0].messageText, QStringLiteral("You're Up to Date"));
    EXPECT_EQ(feed.shown[0].informativeText, QStringLiteral("Brimlo 1.2 is the latest version."));

    // A window without its own menu bar gets one on its layout.
    QWidget plain;
    // Passing the widget makes this its layout at once, so it is in place when the menu is
    // installed.
    auto* layout = new QVBoxLayout(&plain);
    QMenuBar* plainBar = installApplicationMenu(&plain, feed.checker);
    EXPECT_EQ(layout->menuBar(), plainBar);
    EXPECT_EQ(plainBar->actions().size(), 1);
}
