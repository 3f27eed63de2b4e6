#pragma once

#include <memory>

class AlertCenter;
class AlertDelivery;
class ColorScheme;
class PanelManager;
class SystemMonitor;
class WindowCoordinator;
class WindowKeys;
struct MonitorConfig;

// The long-lived objects and all their wiring: the metrics engine, the panel item, the
// windows and the alerts. Created
// first thing, destroyed after the event loop returns (which stops the server).
class AppCore {
public:
    AppCore();
    // Tests point the engine at a server and folders of their own.
    explicit AppCore(const MonitorConfig& config);
    ~AppCore();

    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;

    SystemMonitor& monitor() const { return *monitor_; }
    PanelManager& panel() const { return *panel_; }
    WindowCoordinator& windows() const { return *windows_; }
    AlertCenter& alerts() const { return *alerts_; }
    AlertDelivery& alertDelivery() const { return *alertDelivery_; }

private:
    // Declared in this order so the alerts go first at destruction, then the manager.
    std::unique_ptr<SystemMonitor> monitor_;
    std::unique_ptr<PanelManager> panel_;
    std::unique_ptr<WindowCoordinator> windows_;
    std::unique_ptr<AlertCenter> alerts_;
    std::unique_ptr<AlertDelivery> alertDelivery_;
    std::unique_ptr<WindowKeys> windowKeys_;
    std::unique_ptr<ColorScheme> colorScheme_;
};
