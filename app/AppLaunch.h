#pragma once

#include "app/AppCore.h"

#include <QObject>

#include <functional>
#include <memory>

class TerminalDashboardHost;
class UpdateChecker;

struct AppDelegateOptions {
    // None: the shared checker.
    UpdateChecker* updateChecker = nullptr;
    // Seconds since the system started, not counting suspend. None: the system's.
    std::function<double()> systemUptime;
    // The terminal is the panel: no windows, so nothing opens them.
    bool windowless = false;
    // The session started Brimlo at login (our autostart entry's mark).
    bool loginLaunch = false;
    // brimlo --dashboard: the terminal dashboard opens at launch, and closing it quits.
    bool dashboardOnly = false;
};

// The application's delegate: builds the core pair on construction and answers the
// application's launch steps and the requests to open Brimlo again.
class AppLaunch : public QObject {
    Q_OBJECT
public:
    using Options = AppDelegateOptions;

    // A launch started this soon after the system is taken for a login launch.
    static constexpr double loginLaunchWindowSeconds = 25.0;
    static constexpr int launchUpdateCheckDelayMs = 3000;
    // After the update check has started and the first figures are up.
    static constexpr int releaseStartupPagesDelayMs = 8000;

    // The real core; `loginLaunch` as LoginLaunch::takeMark found it.
    explicit AppLaunch(bool loginLaunch = false);
    explicit AppLaunch(std::unique_ptr<AppCore> core, Options options = {});
    ~AppLaunch() override;

    AppCore& core() const { return *core_; }
    // The dashboard in the terminal, when the terminal is the panel.
    TerminalDashboardHost* terminalDashboard() const { return terminalDashboard_.get(); }
    bool launchCompleted() const { return launchCompleted_; }

    void prepareLaunch();
    void finishLaunch();

    // The launch's own open request: opens the dashboard unless this is a login
    // launch, marked as one or started less than 25 s after the system (unmarked
    // entries and other launchers); then Brimlo stays in the panel.
    void openAtLaunch();
    // True when the default handling (bringing the visible windows forward) should run.
    bool shouldOpenOnReactivation(bool hasVisibleWindows);

public Q_SLOTS:
    // Brimlo was opened again (a second launch, the desktop's Activate).
    void reactivate();

private:
    UpdateChecker& updateChecker() const;

    const std::unique_ptr<AppCore> core_;
    Options options_;
    bool launchCompleted_ = false;
    // After the core: goes first, giving the terminal back before the status line's last words.
    std::unique_ptr<TerminalDashboardHost> terminalDashboard_;
};
