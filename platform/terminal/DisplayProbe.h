#pragma once

#include <QString>

// Whether a display server answers, decided without any windowing library:
// a connection to the Wayland or X11 socket that the environment names.
namespace DisplayProbe {

// WAYLAND_DISPLAY or DISPLAY of this process names a server that accepts a connection.
bool displayAnswers();

// A Wayland display name: a socket path, or a name in the runtime folder.
bool waylandAnswers(const QString& name, const QString& runtimeDir);

// An X11 display name ("[host]:number[.screen]"). Local displays are looked for
// as the abstract and the file socket "<socketDir>/X<number>"; a host name (as
// with SSH X forwarding) as TCP port 6000 + number.
bool x11Answers(const QString& display, const QString& socketDir = QStringLiteral("/tmp/.X11-unix"));

} // namespace DisplayProbe
