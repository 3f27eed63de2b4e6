/*
 * Fetches power figures from another server on this machine with a plain HTTP GET. parsePowerFrom
 * turns a URL into a RemotePowerSource; fetchRemotePower connects to it through connectTo,
 * collects the reply and hands the body to remotePowerIn, which finds the figures by text search
 * rather than with a JSON parser. Nothing is kept between calls: each fetch opens and closes its
 * own socket.
 */
#include "server/readers/RemotePower.h"

#include "server/readers/Text.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace server {
namespace {

bool isLoopback(const std::string& host)
{
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::optional<double> numberAfter(const std::string& json, const std::string& key)
{
    const auto at = json.find("\"" + key + "\":");
    if (at == std::string::npos) return std::nullopt;
    // The 3 steps over two quotes and the colon: for "cpu_power":12.5, the value starts 9 + 3 = 12
    // characters after the opening quote.
    const std::size_t from = at + key.size() + 3;
    std::size_t to = from;
    while (to < json.size() && json[to] != ',' && json[to] != '}' && json[to] != ']')
        ++to;
    return parseDouble(std::string_view(json).substr(from, to - from));
}

// The caller owns the descriptor returned and must close it; on failure it is closed here and -1
// returned. The socket stays non-blocking, so later reads need a poll first.
int connectTo(const RemotePowerSource& source, int timeoutMs)
{
    sockaddr_storage addr{};
    socklen_t len = 0;
    int family = AF_INET;
    if (auto* v4 = reinterpret_cast<sockaddr_in*>(&addr); ::inet_pton(AF_INET, source.host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(source.port));
        len = sizeof *v4;
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
        if (::inet_pton(AF_INET6, source.host.c_str(), &v6->sin6_addr) != 1) return -1;
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(source.port));
        len = sizeof *v6;
        family = AF_INET6;
    }
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t errorLen = sizeof error;
    // A refused connection wakes poll just as an accepted one does; only SO_ERROR tells them
    // apart.
    if (::poll(&p, 1, timeoutMs) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLen) != 0 ||
        error != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::optional<RemotePowerSource> parsePowerFrom(const std::string& url)
{
    if (!startsWith(url, "http://")) return std::nullopt;
    std::string rest = url.substr(7);
    RemotePowerSource s;
    const auto slash = rest.find('/');
    if (slash != std::string::npos) {
        s.path = rest.substr(slash);
        rest.resize(slash);
    }
    std::string port;
    if (startsWith(rest, "[")) {
        const auto close = rest.find(']');
        if (close == std::string::npos) return std::nullopt;
        s.host = rest.substr(1, close - 1);
        if (close + 1 < rest.size() && rest[close + 1] == ':') port = rest.substr(close + 2);
        else if (close + 1 != rest.size()) return std::nullopt;
    } else {
        // An IPv6 host needs its brackets: a bare "::1" would split at its last colon into host
        // ":" and port "1", and is then refused as no loopback address.
        const auto colon = rest.rfind(':');
        s.host = rest.substr(0, colon);
        if (colon != std::string::npos) port = rest.substr(colon + 1);
    }
    if (s.host == "localhost") s.host = "127.0.0.1";
    if (!isLoopback(s.host)) return std::nullopt;
    const auto p = port.empty() ? std::optional<std::uint64_t>(80) : parseU64(port);
    // The digit check holds the port to plain decimal, whatever else parseU64 may accept. An empty
    // port has become 80 and passes.
    if (!p || *p == 0 || *p > 65535 || port.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    s.port = static_cast<int>(*p);
    // The path goes into the request line unescaped, where a space or line break would end it
    // early.
    for (char c : s.path)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return std::nullopt;
    return s;
}

std::optional<RemotePower> remotePowerIn(const std::string& json)
{
    const auto cpu = numberAfter(json, "cpu_power");
    // cpu_power decides whether this is a sample at all; the other figures fall back to 0.
    if (!cpu) return std::nullopt;
    RemotePower r;
    r.cpu = *cpu;
    r.gpu = numberAfter(json, "gpu_power").value_or(0);
    r.ram = numberAfter(json, "ram_power").value_or(0);
    r.sys = numberAfter(json, "sys_power").value_or(0);
    const auto list = json.find("\"unmeasured\":[");
    const std::string unmeasured =
        list == std::string::npos ? "" : json.substr(list, json.find(']', list) - list);
    // The quotes keep "cpu_power" or "sys_power" from matching as "power". Without an "unmeasured"
    // list everything counts as measured.
    r.measured = unmeasured.find("\"power\"") == std::string::npos;
    r.sysMeasured = r.measured && unmeasured.find("\"sys_power\"") == std::string::npos;
    return r;
}

std::optional<RemotePower> fetchRemotePower(const RemotePowerSource& source, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Connecting and reading share one deadline: if connecting took 30 of 100 ms, about 70 are
    // left. The floor of 0 matters because poll takes a negative timeout as no limit.
    const auto left = [&] {
        return static_cast<int>(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    };
    const int fd = connectTo(source, timeoutMs);
    if (fd < 0) return std::nullopt;
    const std::string request = "GET " + source.path + " HTTP/1.0\r\nHost: " + source.host + "\r\n\r\n";
    std::string reply;
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
    // process. A request sent only in part counts as failed.
    bool ok = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    // An HTTP/1.0 server closes the connection after its reply, so recv returning 0 is the normal
    // end. Reading also stops once 1 MiB is held.
    while (ok && reply.size() < (1 << 20)) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, left()) != 1) {
            ok = false;
            break;
        }
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        reply.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok || !startsWith(reply, "HTTP/1.") || reply.find(" 200 ") == std::string::npos) return std::nullopt;
    const auto body = reply.find("\r\n\r\n");
    if (body == std::string::npos) return std::nullopt;
    return remotePowerIn(reply.substr(body + 4));
}

} // namespace server
