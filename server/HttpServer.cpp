#include "server/HttpServer.h"

#include "server/HttpRequest.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace macmon {
namespace {

constexpr std::size_t kMaxDrainBytes = 4 << 20;
constexpr int kAcceptPauseMs = 100;

std::shared_ptr<const std::string> errorReply(int status)
{
    return std::make_shared<const std::string>(errorResponse(status));
}

} // namespace

std::int64_t monotonicMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

HttpServer::HttpServer(int listenFd, ServerLimits limits)
    : listenFd_(listenFd), epollFd_(::epoll_create1(EPOLL_CLOEXEC)), limits_(limits)
{
    if (epollFd_ >= 0) watch(listenFd_, EPOLLIN, EPOLL_CTL_ADD);
}

HttpServer::~HttpServer()
{
    for (auto& [fd, c] : conns_)
        ::close(fd);
    if (epollFd_ >= 0) ::close(epollFd_);
    if (listenFd_ >= 0) ::close(listenFd_);
}

void HttpServer::watch(int fd, std::uint32_t events, int op)
{
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = fd;
    ::epoll_ctl(epollFd_, op, fd, &ev);
}

void HttpServer::watch(Conn& c, std::uint32_t events)
{
    watch(c.fd, events, c.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD);
    c.watched = true;
}

void HttpServer::setSample(const std::string& json)
{
    sampleReply_ = std::make_shared<const std::string>(jsonResponse(200, json));
}

void HttpServer::setSampleSource(SampleSource source)
{
    sampleSource_ = std::move(source);
}

int HttpServer::timeoutMs() const
{
    std::int64_t next = INT64_MAX;
    for (const auto& [fd, c] : conns_)
        next = std::min(next, c.deadline);
    if (!accepting_) next = std::min(next, acceptResumeAt_);
    if (next == INT64_MAX) return -1;
    return static_cast<int>(std::clamp<std::int64_t>(next - monotonicMs() + 1, 0, INT_MAX));
}

void HttpServer::dispatch()
{
    epoll_event events[64];
    const int n = ::epoll_wait(epollFd_, events, 64, 0);
    const std::int64_t now = monotonicMs();
    for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == listenFd_) {
            acceptAll(now);
            continue;
        }
        auto it = conns_.find(fd);
        if (it == conns_.end()) continue;
        Conn& c = it->second;
        const std::uint32_t ev = events[i].events;
        if (c.state == State::Writing && (ev & (EPOLLOUT | EPOLLERR | EPOLLHUP)))
            flush(c, now);
        else if (ev & (EPOLLIN | EPOLLERR | EPOLLHUP))
            onReadable(c, now);
    }
    if (!accepting_ && now >= acceptResumeAt_) {
        accepting_ = true;
        watch(listenFd_, EPOLLIN, EPOLL_CTL_ADD);
    }
    expire(now);
}

void HttpServer::pauseAccepting(std::int64_t now)
{
    // Out of file descriptors: stop polling the listener for a moment instead of spinning on it.
    accepting_ = false;
    acceptResumeAt_ = now + kAcceptPauseMs;
    ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr);
}

bool HttpServer::makeRoom()
{
    // A full table first lets go of a connection that has its reply, else the
    // one that has waited longest for its request: silent peers must not lock
    // out working ones.
    const Conn* victim = nullptr;
    for (const auto& [fd, c] : conns_) {
        if (c.state == State::Draining) {
            victim = &c;
            break;
        }
        if (c.state == State::Reading && (!victim || c.serial < victim->serial)) victim = &c;
    }
    if (!victim) return false;
    close(victim->fd);
    return true;
}

void HttpServer::acceptAll(std::int64_t now)
{
    for (int i = 0; i < 64; ++i) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                pauseAccepting(now);
            return; // EAGAIN, or a peer that gave up before we took it
        }
        if (conns_.size() >= limits_.maxConnections && !makeRoom()) {
            ::close(fd);
            continue;
        }
        Conn c;
        c.fd = fd;
        c.serial = nextSerial_++;
        c.deadline = now + limits_.readTimeoutMs;
        conns_.emplace(fd, std::move(c));
        // Clients send their request right after connecting: it is usually here
        // already, and reading it now saves a wake-up and the epoll bookkeeping.
        onReadable(conns_.at(fd), now);
        if (auto it = conns_.find(fd); it != conns_.end() && !it->second.watched)
            watch(it->second, EPOLLIN | EPOLLRDHUP);
    }
}

void HttpServer::onReadable(Conn& c, std::int64_t now)
{
    if (c.state == State::Draining) {
        drain(c);
        return;
    }
    if (c.state != State::Reading) return;
    char buf[4096];
    while (true) {
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) close(c.fd);
            return;
        }
        if (n == 0) {
            // The peer finished sending: an unfinished request is malformed.
            if (c.in.empty())
                close(c.fd);
            else
                reply(c, errorReply(400), now);
            return;
        }
        c.in.append(buf, static_cast<std::size_t>(n));
        if (const auto len = requestHeadLength(c.in); len && *len <= limits_.maxRequestBytes) {
            Resource resource = Resource::None;
            int status = routeRequest(std::string_view(c.in).substr(0, *len), true, &resource);
            std::shared_ptr<const std::string> bytes;
            if (status == 200) {
                bytes = sampleSource_ ? sampleSource_(resource)
                                      : (resource == Resource::Json ? sampleReply_ : nullptr);
                if (!bytes) status = 503;
            }
            // A GET has no body: with nothing after the head there is nothing left to read.
            c.linger = c.in.size() != *len;
            reply(c, status == 200 ? std::move(bytes) : errorReply(status), now);
            return;
        }
        if (c.in.size() > limits_.maxRequestBytes) {
            reply(c, errorReply(431), now);
            return;
        }
    }
}

void HttpServer::reply(Conn& c, std::shared_ptr<const std::string> bytes, std::int64_t now)
{
    // Held back until the close or half-close, the reply leaves in one segment with
    // the FIN: the client wakes once and finds both the bytes and the end.
    const int one = 1;
    ::setsockopt(c.fd, IPPROTO_TCP, TCP_CORK, &one, sizeof one);
    c.state = State::Writing;
    c.in.clear();
    c.in.shrink_to_fit();
    c.out = std::move(bytes);
    c.sent = 0;
    c.deadline = now + limits_.readTimeoutMs;
    flush(c, now);
}

void HttpServer::flush(Conn& c, std::int64_t now)
{
    while (c.sent < c.out->size()) {
        const ssize_t n = ::send(c.fd, c.out->data() + c.sent, c.out->size() - c.sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                watch(c, EPOLLOUT);
                return;
            }
            close(c.fd);
            return;
        }
        c.sent += static_cast<std::size_t>(n);
    }
    if (!c.linger) {
        close(c.fd);
        return;
    }
    // Half-close and read what the peer still sends until it closes: closing a
    // socket with unread input would reset the connection and could discard
    // the reply before the peer has read it.
    c.out.reset();
    c.state = State::Draining;
    c.deadline = now + limits_.lingerMs;
    c.sent = 0;
    ::shutdown(c.fd, SHUT_WR);
    watch(c, EPOLLIN | EPOLLRDHUP);
    drain(c);
}

void HttpServer::drain(Conn& c)
{
    char buf[4096];
    while (true) {
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            close(c.fd);
            return;
        }
        c.sent += static_cast<std::size_t>(n); // counts drained bytes from here on
        if (c.sent > kMaxDrainBytes) {
            close(c.fd);
            return;
        }
    }
}

void HttpServer::close(int fd)
{
    // Closing the only descriptor of a socket also takes it out of the epoll set.
    ::close(fd);
    conns_.erase(fd);
}

void HttpServer::expire(std::int64_t now)
{
    std::vector<int> due;
    for (const auto& [fd, c] : conns_)
        if (c.deadline <= now) due.push_back(fd);
    for (int fd : due) {
        Conn& c = conns_.at(fd);
        if (c.state == State::Reading)
            reply(c, errorReply(408), now);
        else
            close(fd);
    }
}

} // namespace macmon
