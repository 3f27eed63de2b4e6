#pragma once

#include <QString>

// The current user's home directory: $HOME, else the password database.
QString homeDirectory();

// The user's config folder: $XDG_CONFIG_HOME when it is absolute, else the home
// directory's .config. The settings file and the autostart entry both live under it,
// so they agree even where HOME is unset (Qt's own lookup would then use "/").
QString configHome();

// True when `path` names a regular file the current user may execute.
bool isExecutableFile(const QString& path);
