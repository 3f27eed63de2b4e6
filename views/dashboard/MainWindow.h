#pragma once

#include <QMainWindow>

class DashboardView;
class SystemMonitor;
class SettingsStore;

// The dashboard's window, titled "Brimlo". Its frame is kept across runs under
// "NSWindow Frame BrimloMain".
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(SystemMonitor* monitor, SettingsStore& defaults);

    DashboardView* contentView() const;
};
