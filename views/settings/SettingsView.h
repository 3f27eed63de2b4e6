#pragma once

#include <QWidget>

class AlertsTab;
class GeneralTab;
class PanelManager;
class PanelTab;
class QLabel;
class QTabWidget;
class SystemMonitor;

// The settings window's content: the "Panel", "General" and "Alerts" tabs in a fixed
// 360 × 540 area with 4 px around it. A new view reads the launch-at-login state anew
// and starts without an error line; a line under the tabs says when settings cannot
// be saved.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    SettingsView(PanelManager* menuBar, SystemMonitor* monitor, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    PanelTab* panelTab() const { return menuBarTab_; }
    GeneralTab* generalTab() const { return generalTab_; }
    AlertsTab* alertsTab() const { return alertsTab_; }
    // Says that settings cannot be saved, and where; hidden while they can.
    QLabel* saveProblem() const { return saveProblem_; }

private:
    QTabWidget* tabs_ = nullptr;
    PanelTab* menuBarTab_ = nullptr;
    GeneralTab* generalTab_ = nullptr;
    AlertsTab* alertsTab_ = nullptr;
    QLabel* saveProblem_ = nullptr;
};

// The settings window around a new view: "Brimlo Settings", closable but neither
// resizable nor minimisable, its place kept under "BrimloSettings". Deleted by its owner.
QWidget* makeSettingsWindow(PanelManager* menuBar, SystemMonitor* monitor);
