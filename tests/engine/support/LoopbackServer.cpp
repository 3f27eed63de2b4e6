/*
 * Answers loopback TCP connections one at a time on a single thread. The constructor binds the
 * socket and then starts run(), which hands each accepted connection to serve(). Tests set the
 * reply from their own thread, so it crosses over under mutex_, while a byte written to stopPipe_
 * ends the thread at shutdown.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int listenOnLoopback(quint16 port, quint16* boundPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    // With port 0 the kernel picks the port at bind, so the real number has to be read back.
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *boundPort = ntohs(addr.sin_port);
    return fd;
}

} // namespace

LoopbackServer::LoopbackServer(quint16 port)
{
    listenFd_ = listenOnLoopback(port, &port_);
    if (::pipe(stopPipe_) != 0)
        stopPipe_[0] = stopPipe_[1] = -1;
    thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer()
{
    const char stop = 'x';
    (void)!::write(stopPipe_[1], &stop, 1);
    // Only the server thread touches held_ until this join, so the loop below needs no lock.
    thread_.join();
    for (int fd : held_)
        ::close(fd);
    ::close(listenFd_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

void LoopbackServer::setReply(const QByteArray& bytes, Mode mode)
{
    std::lock_guard lock(mutex_);
    reply_ = bytes;
    mode_ = mode;
}

QByteArray LoopbackServer::lastRequest() const
{
    std::lock_guard lock(mutex_);
    return lastRequest_;
}

void LoopbackServer::run()
{
    for (;;) {
        // poll() skips a negative descriptor: if listening failed, the thread just waits for the
        // stop byte.
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd >= 0)
            serve(fd);
    }
}

void LoopbackServer::serve(int fd)
{
    QByteArray request;
    char buf[1024];
    // Reads up to the blank line that ends the headers; a client silent for 2 s is answered
    // anyway.
    while (!request.contains("\r\n\r\n")) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        request.append(buf, n);
    }
    QByteArray reply;
    Mode mode;
    {
        std::lock_guard lock(mutex_);
        lastRequest_ = request;
        reply = reply_;
        mode = mode_;
    }
    // Counted after the request is stored, so whoever sees the new count can already read
    // lastRequest().
    ++connections_;
    if (mode == Mode::Trickle) {
        trickle(fd, reply);
        ::close(fd);
        return;
    }
    if (mode != Mode::Silent)
        ::send(fd, reply.constData(), static_cast<size_t>(reply.size()), MSG_NOSIGNAL);
    if (mode == Mode::Flood) {
        const QByteArray chunk(64 * 1024, 'x');
        // MSG_NOSIGNAL turns a client's hang-up into a failed send, which ends the loop, instead
        // of a SIGPIPE that would kill the test process.
        while (::send(fd, chunk.constData(), static_cast<size_t>(chunk.size()), MSG_NOSIGNAL) > 0) {
        }
    }
    if (mode == Mode::ReplyAndHold || mode == Mode::Silent)
        held_.push_back(fd);
    else
        ::close(fd);
}

void LoopbackServer::trickle(int fd, const QByteArray& reply)
{
    for (qsizetype i = 0; !reply.isEmpty(); ++i) {
        pollfd stop{stopPipe_[0], POLLIN, 0};
        // One call serves as both the 200 ms pace and the stop check.
        if (::poll(&stop, 1, 200) != 0)
            return;
        {
            std::lock_guard lock(mutex_);
            if (mode_ != Mode::Trickle)
                return;
        }
        // The index wraps: a 3-byte reply goes out as bytes 0, 1, 2, 0 and so on.
        if (::send(fd, reply.constData() + i % reply.size(), 1, MSG_NOSIGNAL) != 1)
            return;
    }
}

quint16 unusedLoopbackPort()
{
    quint16 port = 0;
    const int fd = listenOnLoopback(0, &port);
    ::close(fd);
    return port;
}
