#pragma once

class QWidget;

// A window with a title bar, as opposed to menus, tooltips and popups.
bool isTitledWindow(const QWidget* window);

// On a later turn of the event loop (after a window just hidden has gone), drops the
// application to the accessory policy unless some titled window is still visible.
void retractToAccessoryIfIdle();
