#pragma once

#include <QMainWindow>

class MenuBarManager;
class SystemMonitor;
class UserDefaults;

// The dashboard's window, titled "Brimlo". Like a frame autosave, it writes its place
// and size to the store whenever the user moves or resizes it.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(SystemMonitor* monitor, MenuBarManager* menuBar, UserDefaults& defaults);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void remember();

    UserDefaults& defaults_;
};
