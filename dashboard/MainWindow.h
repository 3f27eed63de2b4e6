#pragma once

#include <QMainWindow>

class MenuBarManager;
class SystemMonitor;
class UserDefaults;

// The dashboard's window, titled "Brimlo". Its frame is kept across runs under
// "NSWindow Frame BrimloMain".
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(SystemMonitor* monitor, MenuBarManager* menuBar, UserDefaults& defaults);
};
