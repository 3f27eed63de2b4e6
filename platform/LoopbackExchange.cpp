/*
 * Sends one request to a local TCP port and collects the reply in a blocking loop; the socket's
 * owner object closes it on every return path.
 */
#include "platform/LoopbackExchange.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {}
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

} // namespace

std::optional<QByteArray> exchangeOnLoopback(quint16 port, QByteArrayView request, int silenceMs,
                                             qsizetype maxBytes)
{
    Socket sock;
    if (sock.fd() < 0)
        return std::nullopt;

    // 1500 ms becomes 1 s and 500000 µs; a silenceMs of 0 would switch the timeouts off.
    timeval tv{};
    tv.tv_sec = silenceMs / 1000;
    tv.tv_usec = (silenceMs % 1000) * 1000;
    // Set before connecting, since on Linux the send timeout also limits connect().
    setsockopt(sock.fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(sock.fd(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (::connect(sock.fd(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return std::nullopt;

    // MSG_NOSIGNAL: a peer that already hung up must not kill us with SIGPIPE.
    (void)::send(sock.fd(), request.data(), static_cast<size_t>(request.size()), MSG_NOSIGNAL);

    QByteArray response;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::recv(sock.fd(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // closed, error, or silence for silenceMs
        // Checked before appending, so a reply of exactly maxBytes passes and one byte more
        // discards everything.
        if (response.size() + n > maxBytes)
            return std::nullopt;
        response.append(buffer, n);
    }
    // A connected peer that sent nothing yields an empty reply, not none.
    return response;
}
