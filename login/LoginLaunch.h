#pragma once

#include <QString>

// Telling a launch by the session's autostart from one by the user. On Linux a
// graphical login comes long after the system started, so the uptime alone cannot
// tell them apart.
namespace LoginLaunch {

// The argument our autostart entry passes to the program.
inline const QString argument = QStringLiteral("--autostart");
// What GNOME, MATE and Cinnamon set for every program they autostart; it speaks for
// entries that older versions wrote without the argument.
inline constexpr char sessionVariable[] = "DESKTOP_AUTOSTART_ID";

// True when the arguments (program name first) carry the argument or the session
// variable is set. Clears the variable either way, so the server and the programs
// Brimlo opens are not taken for autostarted ones.
bool takeMark(int argc, const char* const* argv);

} // namespace LoginLaunch
