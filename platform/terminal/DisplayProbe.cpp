/*
 * Tells whether a display server is really there by connecting to its socket, since an environment
 * variable may outlive the server it names. The Wayland and X11 checks turn a display name into a
 * socket path or a host and port, and both end in one connect with a time limit. The connection is
 * closed at once and no protocol data is sent.
 */
#include "platform/terminal/DisplayProbe.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kConnectTimeoutMs = 500;

// Connects without blocking longer than the timeout; true when the peer accepted.
bool connects(int family, int type, int protocol, const sockaddr* address, socklen_t length)
{
    const int fd = ::socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
    if (fd == -1)
        return false;
    bool ok = ::connect(fd, address, length) == 0;
    // A non-blocking connect that is still under way reports EINPROGRESS. The socket also becomes
    // writable when the attempt fails, so SO_ERROR must be read to tell the outcome.
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        ok = ::poll(&p, 1, kConnectTimeoutMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
             error == 0;
    }
    ::close(fd);
    return ok;
}

bool unixConnects(const QByteArray& path, bool abstract)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const qsizetype offset = abstract ? 1 : 0;
    // A name that does not fit is refused, not cut short; ">=" keeps one byte for the terminator.
    if (path.isEmpty() || offset + path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path + offset, path.constData(), size_t(path.size()));
    // An abstract name starts with a zero byte and its length is exact, because further zeros
    // would be part of the name. A path counts its terminator instead. A 17-character name gives
    // 18 bytes either way.
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(offset + path.size()) + (abstract ? 0 : 1));
    return connects(AF_UNIX, SOCK_STREAM, 0, reinterpret_cast<const sockaddr*>(&address), length);
}

bool tcpConnects(const QByteArray& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return false;
    bool ok = false;
    // Addresses are tried in turn, each with its own timeout, until one accepts.
    for (addrinfo* a = found; a && !ok; a = a->ai_next)
        ok = connects(a->ai_family, a->ai_socktype, a->ai_protocol, a->ai_addr, a->ai_addrlen);
    ::freeaddrinfo(found);
    return ok;
}

} // namespace

namespace DisplayProbe {

bool displayAnswers()
{
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!wayland.isEmpty() && waylandAnswers(wayland, qEnvironmentVariable("XDG_RUNTIME_DIR")))
        return true;
    // Also reached when WAYLAND_DISPLAY is set but nothing answers there.
    const QString x11 = qEnvironmentVariable("DISPLAY");
    return !x11.isEmpty() && x11Answers(x11);
}

bool waylandAnswers(const QString& name, const QString& runtimeDir)
{
    if (name.isEmpty())
        return false;
    QString path = name;
    if (!QDir::isAbsolutePath(name)) {
        if (runtimeDir.isEmpty())
            return false;
        path = runtimeDir + QLatin1Char('/') + name;
    }
    return unixConnects(QFile::encodeName(path), false);
}

bool x11Answers(const QString& display, const QString& socketDir)
{
    // The last colon, as the host may hold colons itself: "::1:0" is host "::1", display 0.
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    const QString host = display.left(colon);
    // ":1.0" names display 1, screen 0.
    const QString number = display.mid(colon + 1).section(QLatin1Char('.'), 0, 0);
    bool ok = false;
    const int n = number.toInt(&ok);
    // Display n listens on TCP port 6000 + n, so 59535 gives 65535, the highest port.
    if (!ok || n < 0 || n > 59535)
        return false;

    if (host.isEmpty() || host == QLatin1String("unix")) {
        const QByteArray path = QFile::encodeName(socketDir + QStringLiteral("/X") + QString::number(n));
        // A server may listen on the abstract name, the socket file or both; either one is enough.
        return unixConnects(path, true) || unixConnects(path, false);
    }
    // A path before the colon is a socket of its own (as XQuartz sets it).
    if (host.startsWith(QLatin1Char('/')))
        return unixConnects(QFile::encodeName(display), false);
    return tcpConnects(host.toUtf8(), 6000 + n);
}

} // namespace DisplayProbe
