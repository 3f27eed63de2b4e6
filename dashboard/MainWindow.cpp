/*
 * Builds the dashboard window around one ContentView and attaches the autosaving of its frame.
 */
#include "dashboard/MainWindow.h"

#include "dashboard/ContentView.h"
#include "dashboard/MainWindowFrame.h"
#include "platform/widgets/FrameAutosave.h"

MainWindow::MainWindow(SystemMonitor* monitor, UserDefaults& defaults)
{
    setWindowTitle(QStringLiteral("Brimlo"));
    setCentralWidget(new ContentView(monitor, this));
    FrameAutosave::attach(this, MainWindowFrame::autosaveName, defaults, MainWindowFrame::placeFirstTime);
}

ContentView* MainWindow::contentView() const
{
    // The unchecked cast holds only while the constructor's ContentView remains the central
    // widget.
    return static_cast<ContentView*>(centralWidget());
}
