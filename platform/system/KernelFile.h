#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// /proc and /sys files are regular files that the kernel fills as they are read.
// Anything else in their place (a FIFO, a device, a link to one) could hold a read
// forever or never end, so these count it as missing, and never wait to open.

// A descriptor open for reading, or -1: missing, unreadable or not a regular file.
int openKernelFile(const char* path);
// The same for a path relative to an open directory.
int openKernelFileAt(int dirFd, const char* relative);
// At most `limit` bytes from the start of the file; none if it cannot be opened or
// fails before any data.
std::optional<QByteArray> readKernelFile(const QString& path, qsizetype limit);
