/*
 * Runs the launch around the core it owns and answers later requests to open the application
 * again. prepareLaunch() queues the first open request, finishLaunch() starts the delayed jobs and
 * marks the launch complete, and reactivate() either raises the open windows or toggles the
 * dashboard.
 */
#include "app/AppLaunch.h"

#include "app/Application.h"
#include "app/TerminalDashboardHost.h"
#include "platform/widgets/TitledWindow.h"
#include "app/WindowCoordinator.h"
#include "panel/PanelManager.h"
#include "engine/SystemMonitor.h"
#include "platform/events/MainQueue.h"
#include "platform/process/ResidentPages.h"
#include "platform/system/SystemUptime.h"
#include "platform/terminal/TerminalSession.h"
#include "panel/terminal/TerminalStatusItem.h"
#include "update/UpdateChecker.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

AppLaunch::AppLaunch(bool loginLaunch)
    : AppLaunch(std::make_unique<AppCore>(), Options{nullptr, nullptr, TerminalSession::isActive(), loginLaunch,
                                                       TerminalSession::isDashboardOnly()})
{
}

AppLaunch::AppLaunch(std::unique_ptr<AppCore> core, Options options)
    : core_(std::move(core)), options_(std::move(options))
{
    // openAtLaunch() calls this without a check, and calling an empty std::function throws.
    if (!options_.systemUptime)
        options_.systemUptime = systemUptimeSeconds;
    // The cast gives null unless the terminal is the panel; the host then stays unset, which
    // finishLaunch() checks for.
    if (auto* item = qobject_cast<TerminalStatusItem*>(core_->panel().statusItem()))
        terminalDashboard_ = std::make_unique<TerminalDashboardHost>(&core_->monitor(), item, options_.dashboardOnly);
}

AppLaunch::~AppLaunch() = default;

UpdateChecker& AppLaunch::updateChecker() const
{
    return options_.updateChecker ? *options_.updateChecker : UpdateChecker::shared();
}

void AppLaunch::prepareLaunch()
{
    // The launch itself is the first open request; it is answered once the event loop
    // runs, before launching finishes.
    if (!options_.windowless)
        QTimer::singleShot(0, this, &AppLaunch::openAtLaunch);
}

void AppLaunch::finishLaunch()
{
    // A terminal has nowhere to show an alert.
    if (!options_.windowless)
        runOnMainAfter(launchUpdateCheckDelayMs, this, [this] { updateChecker().checkForUpdates(false); });
    if (options_.dashboardOnly && terminalDashboard_)
        terminalDashboard_->open();
    // Once the launch's own work is done: what start-up alone read goes back.
    runOnMainAfter(releaseStartupPagesDelayMs, this, [] { ResidentPages::release(); });
    // Until this is set, shouldOpenOnReactivation() refuses, so a reopen request during start-up
    // does not toggle the dashboard.
    launchCompleted_ = true;
}

void AppLaunch::openAtLaunch()
{
    // At 12 s of uptime nothing opens; at 25 s or more the dashboard does, unless the launch is
    // marked as a login launch.
    if (options_.loginLaunch || options_.systemUptime() < loginLaunchWindowSeconds)
        return;
    core_->windows().toggleDashboard();
}

bool AppLaunch::shouldOpenOnReactivation(bool hasVisibleWindows)
{
    if (!launchCompleted_)
        return false;
    if (hasVisibleWindows)
        return true;
    // Nothing is left to bring forward after this, hence the false.
    core_->windows().toggleDashboard();
    return false;
}

void AppLaunch::reactivate()
{
    if (options_.windowless)
        return;
    QList<QWidget*> visible;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // Top-level widgets also include menus and tooltips, so only titled windows count.
        if (window->isVisible() && isTitledWindow(window))
            visible << window;
    }
    if (!shouldOpenOnReactivation(!visible.isEmpty()))
        return;
    // The default handling: what is open comes forward, minimised windows included.
    for (QWidget* window : visible) {
        // Qt reports a minimised window as visible, so it is in the list, but raise() alone would
        // not restore it.
        if (window->isMinimized())
            window->showNormal();
        window->raise();
    }
    // The list cannot be empty here, since shouldOpenOnReactivation() returns true only when told
    // there are visible windows.
    visible.constLast()->activateWindow();
}
