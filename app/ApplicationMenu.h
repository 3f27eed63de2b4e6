#pragma once

class QMenu;
class QMenuBar;
class QWidget;
class UpdateChecker;

// The "Brimlo" menu of the dashboard window: "About Brimlo" and "Check for Updates…",
// and nothing for new documents or settings. On a Mac Qt moves both items into the
// application menu.
QMenu* addApplicationMenu(QMenuBar* bar, UpdateChecker& checker);

// Gives the window a menu bar that holds the menu: a main window's own bar, else a bar
// set on the window's layout. Returns the bar.
QMenuBar* installApplicationMenu(QWidget* window, UpdateChecker& checker);
