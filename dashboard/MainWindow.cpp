/*
 * Assembles the window: title, a ContentView as its whole content, then frame autosave, which is
 * handed placeFirstTime() for when a first place is needed.
 */
#include "dashboard/MainWindow.h"

#include "dashboard/ContentView.h"
#include "dashboard/MainWindowFrame.h"
#include "platform/widgets/FrameAutosave.h"

MainWindow::MainWindow(SystemMonitor* monitor, MenuBarManager* menuBar, UserDefaults& defaults)
{
    setWindowTitle(QStringLiteral("Brimlo"));
    setCentralWidget(new ContentView(monitor, menuBar, this));
    FrameAutosave::attach(this, MainWindowFrame::autosaveName, defaults, MainWindowFrame::placeFirstTime);
}
