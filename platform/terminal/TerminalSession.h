#pragma once

#include <QString>

#include <optional>

// Which Qt platform Brimlo runs on, decided before the application object exists
// and without any windowing library. Without a display server the widgets run on
// Qt's offscreen platform and the terminal becomes the panel.
namespace TerminalSession {

enum class Platform {
    AsChosen,  // leave it to Qt (or to the user's QT_QPA_PLATFORM)
    Xcb,       // X11, through XWayland in a Wayland session
    Offscreen, // no display: the terminal is the panel
};

// The rule: a platform the user chose is taken at its word; no display that
// answers means the terminal; a Wayland session that also offers X11 runs on X11,
// because window placement and stay-on-top need it (and Qt's Wayland plugin may
// not even be installed).
Platform choose(bool userChosePlatform, bool waylandAnswers, bool x11Answers);

// Call before the application object exists: applies choose() to this process's
// environment (QT_QPA_PLATFORM, WAYLAND_DISPLAY, DISPLAY). Returns true when the
// terminal became the panel.
bool startIfNoDisplay();

// For `brimlo --dashboard`: the terminal is the panel whatever the display, and the
// dashboard fills it from the start. Returns why not (no terminal, a dumb one), or
// nothing when started.
std::optional<QString> startForDashboard();

// startIfNoDisplay() or startForDashboard() chose the terminal for this process.
bool isActive();
// startForDashboard() did.
bool isDashboardOnly();

} // namespace TerminalSession
