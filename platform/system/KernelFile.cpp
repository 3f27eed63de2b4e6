/*
 * Opens files without blocking and lets only regular ones through. The type is checked on the open
 * descriptor, so the file tested is the one read, even if the path changes meanwhile.
 */
#include "platform/system/KernelFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes over fd: it is either returned or closed.
int keepIfRegular(int fd)
{
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int openKernelFile(const char* path)
{
    return keepIfRegular(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

int openKernelFileAt(int dirFd, const char* relative)
{
    return keepIfRegular(::openat(dirFd, relative, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

std::optional<QByteArray> readKernelFile(const QString& path, qsizetype limit)
{
    const int fd = openKernelFile(QFile::encodeName(path).constData());
    if (fd < 0)
        return std::nullopt;
    QByteArray text;
    char buffer[4096];
    while (text.size() < limit) {
        // With a limit of 5000 the first read asks for 4096 bytes and, once those arrive, the next
        // for 904.
        const auto want = static_cast<size_t>(std::min<qsizetype>(sizeof buffer, limit - text.size()));
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && text.isEmpty()) {
            ::close(fd);
            return std::nullopt;
        }
        // An error after some data ends the loop like end of file, keeping what arrived.
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    ::close(fd);
    return text;
}
