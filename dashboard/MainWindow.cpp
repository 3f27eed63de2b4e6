#include "dashboard/MainWindow.h"

#include "dashboard/ContentView.h"
#include "dashboard/MainWindowFrame.h"

MainWindow::MainWindow(SystemMonitor* monitor, MenuBarManager* menuBar, UserDefaults& defaults)
    : defaults_(defaults)
{
    setWindowTitle(QStringLiteral("Brimlo"));
    setCentralWidget(new ContentView(monitor, menuBar, this));
    MainWindowFrame::restore(this, defaults_);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    remember();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    remember();
}

void MainWindow::remember()
{
    // Placement before the first show is ours, not the user's.
    if (isVisible())
        MainWindowFrame::save(this, defaults_);
}
