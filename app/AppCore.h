#pragma once

#include <memory>

class ColorScheme;
class MenuBarManager;
class SystemMonitor;
class WindowKeys;
struct MonitorConfig;

// The two long-lived objects: the metrics engine and the menu bar. Created first
// thing, destroyed after the event loop returns (which stops the server).
class AppCore {
public:
    AppCore();
    // Tests point the engine at a server and folders of their own.
    explicit AppCore(const MonitorConfig& config);
    ~AppCore();

    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;

    SystemMonitor& monitor() const { return *monitor_; }
    MenuBarManager& menuBar() const { return *menuBar_; }

private:
    // Declared in this order so the manager goes first at destruction.
    std::unique_ptr<SystemMonitor> monitor_;
    std::unique_ptr<MenuBarManager> menuBar_;
    std::unique_ptr<WindowKeys> windowKeys_;
    std::unique_ptr<ColorScheme> colorScheme_;
};
