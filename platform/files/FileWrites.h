#pragma once

#include "platform/files/SystemError.h"

#include <QByteArray>
#include <QString>

#include <optional>

// File-system changes that report why they failed. Each returns none on success.

// Creates the folder and any missing parents; an existing folder is no error.
std::optional<SystemError> makeFolder(const QString& path, const QString& what);
// Replaces the file with a complete new one, or leaves it as it was.
std::optional<SystemError> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                               const QString& what);
// A missing file is an error too.
std::optional<SystemError> removeFile(const QString& path, const QString& what);
// A missing file is what was wanted: no error.
std::optional<SystemError> removeFileIfPresent(const QString& path, const QString& what);
