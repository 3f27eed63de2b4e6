/*
 * Wraps read() and write() so that callers see only data, a passing pause or a dead descriptor.
 */
#include "platform/terminal/TerminalIo.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace TerminalIo {

std::optional<QByteArray> readKeys(int fd)
{
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // An empty array means try again later; end of file (0) and other errors fall through to
    // nullopt.
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return QByteArray();
    if (n <= 0)
        return std::nullopt;
    return QByteArray(buffer, static_cast<qsizetype>(n));
}

bool writeAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // No room yet: poll for up to 1000 ms, then go on from done; a timeout counts as failure.
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) == 1)
                continue;
        }
        return false;
    }
    return true;
}

} // namespace TerminalIo
