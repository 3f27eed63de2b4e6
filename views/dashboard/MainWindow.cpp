/*
 * Gives the window a DashboardView as its content and hands its frame to FrameAutosave, with
 * MainWindowFrame::placeFirstTime as the first placement.
 */
#include "views/dashboard/MainWindow.h"

#include "views/dashboard/DashboardView.h"
#include "views/dashboard/MainWindowFrame.h"
#include "platform/widgets/FrameAutosave.h"

MainWindow::MainWindow(SystemMonitor* monitor, SettingsStore& defaults)
{
    setWindowTitle(QStringLiteral("Brimlo"));
    setCentralWidget(new DashboardView(monitor, this));
    FrameAutosave::attach(this, MainWindowFrame::autosaveName, defaults, MainWindowFrame::placeFirstTime);
}

DashboardView* MainWindow::contentView() const
{
    // The cast holds because the constructor sets a DashboardView as central widget.
    return static_cast<DashboardView*>(centralWidget());
}
