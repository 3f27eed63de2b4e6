#pragma once

#include <QByteArray>

#include <cstddef>
#include <optional>

// Reading keys from a terminal, writing to it or to a panel's pipe.
namespace TerminalIo {

// The keys waiting on fd (a read that was interrupted gives none); nothing when the
// terminal hung up.
std::optional<QByteArray> readKeys(int fd);

// Writes everything, through interrupted calls and a descriptor someone made
// non-blocking (waiting up to a second for room); false when nobody reads any more
// (EPIPE, a hung-up terminal). Async-signal-safe.
bool writeAll(int fd, const char* data, size_t size);

inline bool writeAll(int fd, const QByteArray& bytes)
{
    return writeAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace TerminalIo
