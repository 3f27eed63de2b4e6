#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Which Qt platform Brimlo runs on, decided before the application object exists
// and without any windowing library. Without a display server the widgets run on
// Qt's offscreen platform and the terminal becomes the panel.
namespace TerminalSession {

enum class Platform {
    AsChosen,  // the user's QT_QPA_PLATFORM
    Wayland,
    Xcb,       // X11, through XWayland in a Wayland session
    Offscreen, // no display: the terminal is the panel
};

// How a text panel gets the label: a plain line per change, or one JSON object a
// line as waybar's custom module reads with "return-type": "json".
enum class LineFormat { Plain, WaybarJson };

// The rule: a platform the user chose is taken at its word; no display that
// answers means the terminal; a Wayland session that also offers X11 runs on X11,
// because window placement and stay-on-top need it.
Platform choose(bool userChosePlatform, bool waylandAnswers, bool x11Answers);

// Call before the application object exists: applies choose() to this process's
// environment (QT_QPA_PLATFORM, WAYLAND_DISPLAY, DISPLAY). Returns true when the
// terminal became the panel. Otherwise Qt is told to fall back to the offscreen
// platform when the display's plugin is missing or fails; see fellBack().
bool startIfNoDisplay();

// For a text panel (i3bar, swaybar, waybar and polybar run their command with its
// output a pipe), or when asked (--text, --json): the output is the panel whatever
// the display. A pipe is the sign; a socket (the journal) or /dev/null, which desktop
// launchers give, is not. Returns true when chosen.
bool startForTextPanel(bool asked, LineFormat format, int outFd = 1);

// For `brimlo --dashboard`: the terminal is the panel whatever the display, and the
// dashboard fills it from the start. Returns why not (no terminal, a dumb one), or
// nothing when started.
std::optional<QString> startForDashboard();

// Once the application object exists, with the platform Qt took and the folders it
// loads plugins from: when that is the fallback rather than the display's, the
// terminal becomes the panel, and the returned line says why.
std::optional<QString> fellBack(const QString& platformName, const QStringList& pluginFolders);

// Some start above chose the terminal for this process.
bool isActive();
// startForDashboard() did.
bool isDashboardOnly();
// startForTextPanel() did: this Brimlo feeds a panel of its own, beside any other.
bool isTextPanel();
LineFormat lineFormat();

} // namespace TerminalSession
