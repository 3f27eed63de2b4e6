#include "engine/LoopbackExchange.h"

#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

enum class Wait { Ready, TimedOut, Failed };

// Waits for `events` on fd for at most waitMs, and never past the deadline.
// `revents` gets what poll reported.
Wait waitFor(int fd, short events, int waitMs, const QDeadlineTimer& deadline, short* revents = nullptr)
{
    for (;;) {
        const qint64 left = deadline.remainingTime();
        const int ms = static_cast<int>(std::min<qint64>(waitMs, std::max<qint64>(left, 0)));
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, ms);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Wait::Failed;
        if (revents)
            *revents = p.revents;
        return n == 0 ? Wait::TimedOut : Wait::Ready;
    }
}

} // namespace

std::optional<QByteArray> exchangeOnLoopback(quint16 port, QByteArrayView request, int silenceMs,
                                             int deadlineMs, qsizetype maxBytes)
{
    const QDeadlineTimer deadline(deadlineMs, Qt::PreciseTimer);
    Socket sock;
    if (sock.fd() < 0)
        return std::nullopt;

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    // On loopback the handshake is usually over when connect returns, so the
    // request goes at once; only a send that finds the connection still being
    // made waits for it.
    bool connected = ::connect(sock.fd(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (!connected && errno != EINPROGRESS)
        return std::nullopt;

    // Sent whole or not at all; its outcome shows in the reply. MSG_NOSIGNAL: a
    // peer that already hung up must not kill us with SIGPIPE.
    for (qsizetype sent = 0; sent < request.size();) {
        const ssize_t n = ::send(sock.fd(), request.data() + sent, static_cast<size_t>(request.size() - sent),
                                 MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            connected = true;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (waitFor(sock.fd(), POLLOUT, connected ? silenceMs : deadlineMs, deadline) != Wait::Ready)
                break;
        } else if (!connected) {
            return std::nullopt; // refused, or the connection was never made
        } else {
            break;
        }
    }
    if (!connected) {
        // Still not made at the deadline, or it failed while we waited.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(sock.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0 ||
            deadline.hasExpired())
            return std::nullopt;
    }

    QByteArray response;
    char buffer[8192];
    for (;;) {
        short revents = 0;
        const Wait w = waitFor(sock.fd(), POLLIN | POLLRDHUP, silenceMs, deadline, &revents);
        if (w == Wait::TimedOut && deadline.hasExpired())
            return std::nullopt; // still talking at the deadline: no reply
        if (w != Wait::Ready)
            break; // silence for silenceMs: what arrived counts
        const ssize_t n = ::recv(sock.fd(), buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break; // closed or failed
        if (response.size() + n > maxBytes)
            return std::nullopt;
        response.append(buffer, n);
        // The peer had closed before this read and it did not fill the buffer: that
        // was the rest, and no further read is needed to learn of the end.
        if ((revents & (POLLRDHUP | POLLHUP)) && n < static_cast<ssize_t>(sizeof buffer))
            break;
    }
    return response;
}
