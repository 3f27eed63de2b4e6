#pragma once

#include <QString>

// The current user's home directory: $HOME, else the password database.
QString homeDirectory();

// True when `path` names a regular file the current user may execute.
bool isExecutableFile(const QString& path);
