#pragma once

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

// startIfNoDisplay() chose the terminal for this process.
bool isActive();

} // namespace TerminalSession
