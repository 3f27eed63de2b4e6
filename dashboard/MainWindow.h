#pragma once

#include <QMainWindow>

class ContentView;
class SystemMonitor;
class UserDefaults;

// The dashboard's window, titled "Brimlo". Its frame is kept across runs under
// "NSWindow Frame BrimloMain".
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(SystemMonitor* monitor, UserDefaults& defaults);

    ContentView* contentView() const;
};
