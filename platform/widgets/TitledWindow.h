#pragma once

class QWidget;

// A window with a title bar of its own (a main window or a dialog), not a menu, a
// tool tip or a pop-up.
bool isTitledWindow(const QWidget* window);
