#pragma once

#include <QString>

// What to install or turn on so that this desktop shows panel items (StatusNotifierItems),
// for a desktop named as in XDG_CURRENT_DESKTOP ("GNOME", "ubuntu:GNOME", "KDE", ...).
QString panelAdvice(const QString& currentDesktop);

// The same for the desktop this process runs in.
QString panelAdvice();
