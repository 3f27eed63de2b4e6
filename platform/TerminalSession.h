#pragma once

// Brimlo without a desktop: when no display server answers, the widgets run on
// Qt's offscreen platform and the terminal becomes the panel.
namespace TerminalSession {

// Call before the application object exists. When no Qt platform was chosen
// (QT_QPA_PLATFORM unset) and neither WAYLAND_DISPLAY nor DISPLAY names a
// server that answers, selects the offscreen platform and returns true.
bool startIfNoDisplay();

// startIfNoDisplay() chose the terminal for this process.
bool isActive();

} // namespace TerminalSession
