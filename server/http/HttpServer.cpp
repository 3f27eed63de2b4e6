#include "server/http/HttpServer.h"

#include "server/http/HttpRequest.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace server {
namespace {

constexpr std::size_t kMaxDrainBytes = 4 << 20;
constexpr int kAcceptPauseMs = 100;
constexpr std::int64_t kNoticeIntervalMs = 60000;
// Descriptors the process needs besides its connections: the standard streams, the
// listener, epoll, the signals, the spare and the files a sample reads.
constexpr rlim_t kOtherDescriptors = 32;

std::shared_ptr<const std::string> errorReply(int status)
{
    return std::make_shared<const std::string>(errorResponse(status));
}

// The table never holds more connections than the descriptor limit leaves room for,
// so a full table makes room before accept runs out of descriptors and the sampler
// still has some left to read its files with.
std::size_t tableCapacity(std::size_t wanted)
{
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return wanted;
    const rlim_t room = lim.rlim_cur > kOtherDescriptors + 1 ? lim.rlim_cur - kOtherDescriptors : 1;
    return std::min<std::size_t>(wanted, room);
}

int acceptFrom(int listenFd)
{
    return ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

bool outOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE;
}

// The close that follows resets the connection: the kernel drops what it still
// holds of a reply at once instead of keeping it for a peer that does not read.
void resetOnClose(int fd)
{
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

} // namespace

std::int64_t monotonicMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

HttpServer::HttpServer(int listenFd, ServerLimits limits)
    : listenFd_(listenFd), epollFd_(::epoll_create1(EPOLL_CLOEXEC)),
      spareFd_(::open("/dev/null", O_RDONLY | O_CLOEXEC)), limits_(limits),
      table_(tableCapacity(limits.maxConnections))
{
    if (epollFd_ >= 0) watch(listenFd_, EPOLLIN, EPOLL_CTL_ADD);
}

HttpServer::~HttpServer()
{
    table_.forEach([](Conn& c) { ::close(c.fd); });
    if (spareFd_ >= 0) ::close(spareFd_);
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

void HttpServer::setProcessSource(ProcessSource source)
{
    processSource_ = std::move(source);
}

void HttpServer::setNotice(Notice notice)
{
    notice_ = std::move(notice);
}

int HttpServer::timeoutMs() const
{
    std::int64_t next = table_.nextDeadline();
    if (!accepting_) next = std::min(next, acceptResumeAt_);
    if (next == INT64_MAX) return -1;
    return static_cast<int>(std::clamp<std::int64_t>(next - monotonicMs() + 1, 0, INT_MAX));
}

void HttpServer::watchStop(int fd)
{
    stopFd_ = fd;
    watch(fd, EPOLLIN, EPOLL_CTL_ADD);
}

HttpServer::Outcome HttpServer::dispatch(int waitMs)
{
    epoll_event events[64];
    int n = ::epoll_wait(epollFd_, events, 64, waitMs);
    if (n < 0) {
        if (errno != EINTR) return Outcome::Failed;
        n = 0;
    }
    const std::int64_t now = monotonicMs();
    for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == stopFd_) return Outcome::Stop;
        if (fd == listenFd_) {
            acceptOne(now);
            continue;
        }
        Conn* c = table_.find(fd);
        if (!c) continue;
        const std::uint32_t ev = events[i].events;
        if (c->state == State::Writing && (ev & (EPOLLOUT | EPOLLERR | EPOLLHUP)))
            flush(*c, now);
        else if (ev & (EPOLLIN | EPOLLERR | EPOLLHUP))
            onReadable(*c, now);
    }
    if (!accepting_ && now >= acceptResumeAt_) {
        accepting_ = true;
        watch(listenFd_, EPOLLIN, EPOLL_CTL_ADD);
    }
    expire(now);
    noteEvictions(now);
    return Outcome::Served;
}

void HttpServer::pauseAccepting(std::int64_t now)
{
    // Out of memory or descriptors with nothing to let go: stop polling the listener
    // for a moment instead of spinning on it.
    accepting_ = false;
    acceptResumeAt_ = now + kAcceptPauseMs;
    ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr);
}

bool HttpServer::makeRoom(std::int64_t now)
{
    // Silent peers and peers that never read must not lock out working ones.
    Conn* victim = table_.victim();
    if (!victim) return false;
    if (victim->state == State::Draining)
        close(*victim); // its reply is whole in the kernel: let it still arrive
    else
        reset(*victim);
    ++evicted_;
    noteEvictions(now);
    return true;
}

void HttpServer::noteEvictions(std::int64_t now)
{
    if (evicted_ == 0 || now < nextNoticeAt_) return;
    if (notice_)
        notice_("let go of " + std::to_string(evicted_) + " stalled connection" + (evicted_ == 1 ? "" : "s") +
                " to serve new ones (at most " + std::to_string(table_.capacity()) + " are kept open)");
    evicted_ = 0;
    nextNoticeAt_ = now + kNoticeIntervalMs;
}

int HttpServer::acceptWhenOutOfDescriptors(std::int64_t now)
{
    // Others in the process hold descriptors too: a stalled connection makes room
    // here as well.
    if (makeRoom(now)) {
        const int fd = acceptFrom(listenFd_);
        if (fd >= 0 || !outOfDescriptors(errno)) return fd;
    }
    // Nothing to let go: the spare descriptor takes the peer only to refuse it, so
    // it hears at once, and each wake-up takes one off the backlog instead of spinning.
    if (spareFd_ >= 0) {
        ::close(spareFd_);
        const int fd = acceptFrom(listenFd_);
        const int error = errno;
        if (fd >= 0) {
            resetOnClose(fd);
            ::close(fd);
        }
        spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd >= 0 || !outOfDescriptors(error)) {
            errno = EAGAIN;
            return -1;
        }
    }
    pauseAccepting(now);
    errno = EAGAIN;
    return -1;
}

void HttpServer::acceptOne(std::int64_t now)
{
    // One per wake-up: the listener stays readable while more wait, and the usual
    // lone request is not followed by an accept that only says there is no other.
    int fd = acceptFrom(listenFd_);
    if (fd < 0 && outOfDescriptors(errno)) fd = acceptWhenOutOfDescriptors(now);
    if (fd < 0) {
        if (errno == ENOBUFS || errno == ENOMEM) pauseAccepting(now);
        return; // EAGAIN, or a peer that gave up before we took it
    }
    if (table_.full() && !makeRoom(now)) {
        ::close(fd);
        return;
    }
    Conn c;
    c.fd = fd;
    c.deadline = now + limits_.readTimeoutMs;
    // Clients send their request right after connecting (and the kernel hands the
    // connection over once it is here): usually it is answered and closed at once,
    // and the connection never enters the table or the epoll set.
    onReadable(c, now);
    if (!c.open) return;
    if (!c.watched) watch(c, EPOLLIN | EPOLLRDHUP);
    table_.insert(std::move(c));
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
            if (errno != EAGAIN && errno != EWOULDBLOCK) close(c);
            return;
        }
        if (n == 0) {
            // The peer finished sending: an unfinished request is malformed.
            if (c.in.empty())
                close(c);
            else
                reply(c, errorReply(400), now);
            return;
        }
        // A request that arrives in one piece is parsed where it was received.
        std::string_view data(buf, static_cast<std::size_t>(n));
        if (!c.in.empty()) {
            c.in.append(data);
            data = c.in;
        }
        if (const auto len = requestHeadLength(data); len && *len <= limits_.maxRequestBytes) {
            Resource resource = Resource::None;
            std::string_view query;
            int status = routeRequest(data.substr(0, *len), true, &resource, &query);
            std::shared_ptr<const std::string> bytes;
            if (status == 200 && resource == Resource::Processes) {
                if (processSource_) bytes = processSource_(query);
                if (!bytes) status = 503;
            } else if (status == 200) {
                bytes = sampleSource_ ? sampleSource_(resource)
                                      : (resource == Resource::Json ? sampleReply_ : nullptr);
                if (!bytes) status = 503;
            }
            // A GET has no body: with nothing after the head there is nothing left to read.
            c.linger = data.size() != *len;
            reply(c, status == 200 ? std::move(bytes) : errorReply(status), now);
            return;
        }
        if (data.size() > limits_.maxRequestBytes) {
            reply(c, errorReply(431), now);
            return;
        }
        if (c.in.empty()) c.in.assign(data);
    }
}

void HttpServer::reply(Conn& c, std::shared_ptr<const std::string> bytes, std::int64_t now)
{
    table_.enter(c, State::Writing, now + limits_.readTimeoutMs);
    c.in.clear();
    c.in.shrink_to_fit();
    c.out = std::move(bytes);
    c.sent = 0;
    flush(c, now);
}

void HttpServer::flush(Conn& c, std::int64_t now)
{
    while (c.sent < c.out->size()) {
        // MSG_MORE holds the bytes back until the close or half-close below, so the
        // reply leaves in one segment with the FIN: the client wakes once and finds
        // both the bytes and the end.
        const ssize_t n =
            ::send(c.fd, c.out->data() + c.sent, c.out->size() - c.sent, MSG_NOSIGNAL | MSG_MORE);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                watch(c, EPOLLOUT);
                return;
            }
            close(c);
            return;
        }
        c.sent += static_cast<std::size_t>(n);
    }
    if (!c.linger) {
        close(c);
        return;
    }
    // Half-close and read what the peer still sends until it closes: closing a
    // socket with unread input would reset the connection and could discard
    // the reply before the peer has read it.
    c.out.reset();
    table_.enter(c, State::Draining, now + limits_.lingerMs);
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
            close(c);
            return;
        }
        c.sent += static_cast<std::size_t>(n); // counts drained bytes from here on
        if (c.sent > kMaxDrainBytes) {
            close(c);
            return;
        }
    }
}

void HttpServer::close(Conn& c)
{
    // Closing the only descriptor of a socket also takes it out of the epoll set.
    // Erasing ends c when it is in the table; one that never entered it is marked.
    ::close(c.fd);
    c.open = false;
    table_.erase(c);
}

void HttpServer::reset(Conn& c)
{
    resetOnClose(c.fd);
    close(c);
}

void HttpServer::expire(std::int64_t now)
{
    // Each step ends the connection or moves it on to a later deadline.
    while (Conn* c = table_.firstDue(now)) {
        if (c->state == State::Reading)
            reply(*c, errorReply(408), now);
        else if (c->state == State::Writing)
            reset(*c); // five seconds and its peer still has not read the reply
        else
            close(*c);
    }
}

} // namespace server
