#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class MainWindow;
class PanelManager;
class MinSizeWindowDelegate;
class QWidget;
class SettingsWindowDelegate;
class SystemMonitor;

// Owns the windows (dashboard, settings, welcome) and opens them when the panel, the
// alerts or a second launch ask. The panel item and its menu only ask; what a request
// does is decided here.
class WindowCoordinator : public QObject {
    Q_OBJECT

public:
    WindowCoordinator(SystemMonitor* monitor, PanelManager* panel, QObject* parent = nullptr);
    ~WindowCoordinator() override;

    // The dashboard window; none before the first opening.
    QWidget* dashboard() const;
    // The open settings window, or none.
    QWidget* settingsWindow() const { return settingsWindow_; }

public Q_SLOTS:
    // Shows the dashboard, or hides it when it is on screen; the welcome window the
    // first time.
    void toggleDashboard();
    // Brings the dashboard forward, opening it when it is not on screen.
    void bringDashboardForward();
    void openSettings();
    // The dashboard's "Always on Top": it stays above other windows while true.
    void setDashboardOnTop(bool onTop);

Q_SIGNALS:
    // Every request, whoever made it (the panel, a second launch, the alerts, a key).
    void dashboardRequested();
    void settingsRequested();

private:
    void showDashboard();
    void raiseDashboard();
    void showOnboarding();
    void settingsWindowClosed();
    // The dashboard's line saying that no panel shows the item, while that is so.
    void updatePanelNotice();

    QPointer<SystemMonitor> monitor_;
    QPointer<PanelManager> panel_;
    std::unique_ptr<MainWindow> dashboard_;
    std::unique_ptr<MinSizeWindowDelegate> dashboardDelegate_;
    QPointer<QWidget> settingsWindow_;
    std::unique_ptr<SettingsWindowDelegate> settingsDelegate_;
};
