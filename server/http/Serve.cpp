#include "server/http/Serve.h"

#include "server/SampleCache.h"
#include "server/Sampler.h"
#include "server/http/ProcessesEndpoint.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace server {
namespace {

double monotonicSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string describe(const sockaddr_storage& addr)
{
    char host[INET6_ADDRSTRLEN] = "?";
    char out[INET6_ADDRSTRLEN + 16];
    if (addr.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
        std::snprintf(out, sizeof out, "[%s]:%u", host, ntohs(a->sin6_port));
    } else {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
        ::inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
        std::snprintf(out, sizeof out, "%s:%u", host, ntohs(a->sin_port));
    }
    return out;
}

bool toSockaddr(const std::string& host, int port, sockaddr_storage& addr, socklen_t& len)
{
    std::memset(&addr, 0, sizeof addr);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
    if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        len = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
    if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        len = sizeof(sockaddr_in6);
        return true;
    }
    errno = EINVAL;
    return false;
}

// The table of processes is let go after this long without a request for it, or
// three polls' time for a client that polls more slowly.
constexpr double kProcessesIdleSeconds = 10.0;

// The wait for the next event: a connection's deadline or the moment the
// process table is let go, whichever comes first.
int waitMs(const HttpServer& server, const ProcessesEndpoint& processes)
{
    const int connections = server.timeoutMs();
    const auto idleAt = processes.idleAt();
    if (!idleAt) return connections;
    const double left = std::max(0.0, *idleAt - monotonicSeconds());
    const int idle = static_cast<int>(std::min(left * 1000.0 + 1.0, 2147483647.0));
    return connections < 0 ? idle : std::min(connections, idle);
}

} // namespace

int listenOn(const std::string& host, int port)
{
    sockaddr_storage addr{};
    socklen_t len = 0;
    if (!toSockaddr(host, port, addr, len)) return -1;
    const int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Lets a restarted server take its port back from connections in TIME_WAIT;
    // on Linux it never lets two listeners share a port.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

int serve(const Options& options, const ServerLimits& limits)
{
    // Signals arrive through a descriptor, so the loop sees them between two
    // events and stops at once.
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    ::sigprocmask(SIG_BLOCK, &mask, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    const int sigFd = ::signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);

    const int listenFd = listenOn(options.host, options.port);
    if (listenFd < 0) {
        std::fprintf(stderr, "brimlo-server: cannot listen on %s port %d: %s\n", options.host.c_str(), options.port,
                     std::strerror(errno));
        return 1;
    }
    // The kernel hands over a connection only once its request has arrived, so a
    // request costs one wake-up, not one for the connection and one for its bytes.
    const int deferSeconds = 5;
    ::setsockopt(listenFd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof deferSeconds);
    sockaddr_storage bound{};
    socklen_t boundLen = sizeof bound;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &boundLen);

    HttpServer server(listenFd, limits);
    if (sigFd < 0 || !server.valid()) {
        std::fprintf(stderr, "brimlo-server: cannot set up the event loop: %s\n", std::strerror(errno));
        return 1;
    }
    server.setNotice([](const std::string& line) {
        std::fprintf(stderr, "brimlo-server: %s\n", line.c_str());
        std::fflush(stderr);
    });
    // Samples are taken when asked for, not on a timer: one wake-up per served
    // sample and none while nobody polls. The first request is answered at once,
    // measured from the readings taken here.
    Sampler sampler(options.roots);
    sampler.setPowerFrom(options.powerFrom);
    sampler.prime(monotonicSeconds());
    SampleCache cache(sampler, options.intervalMs / 2000.0);
    cache.primeMetrics(monotonicSeconds());
    server.setSampleSource([&cache](Resource resource) {
        return resource == Resource::Metrics ? cache.metricsReply(monotonicSeconds())
                                             : cache.reply(monotonicSeconds());
    });
    ProcessesEndpoint::Config processConfig;
    processConfig.roots = options.roots;
    processConfig.windowSeconds = options.intervalMs / 2000.0;
    processConfig.idleSeconds = std::max(kProcessesIdleSeconds, 3.0 * options.intervalMs / 1000.0);
    ProcessesEndpoint processes(processConfig);
    server.setProcessSource(
        [&processes](std::string_view query) { return processes.reply(query, monotonicSeconds()); });

    std::printf("brimlo-server: listening on %s\n", describe(bound).c_str());
    std::fflush(stdout);

    // One wait for everything: connections, their deadlines and the signals.
    server.watchStop(sigFd);
    HttpServer::Outcome outcome;
    while ((outcome = server.dispatch(waitMs(server, processes))) == HttpServer::Outcome::Served)
        processes.expire(monotonicSeconds());
    if (outcome == HttpServer::Outcome::Failed)
        std::fprintf(stderr, "brimlo-server: waiting for requests failed: %s\n", std::strerror(errno));
    ::close(sigFd);
    return 0;
}

} // namespace server
