#include "HttpClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testclient {

int connectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; SIGPIPE would end the
        // test process.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string readAll(int fd, int timeoutMs, bool* closed)
{
    using clock = std::chrono::steady_clock;
    // A fixed deadline: bytes that trickle in do not extend it.
    const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string out;
    if (closed) *closed = false;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) return out;
        pollfd p{fd, POLLIN, 0};
        // A time-out or an interrupted poll goes round again, where the time left decides.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[65536];
        const ssize_t n = ::read(fd, buf, sizeof buf); // sockets and pipes alike
        if (n < 0 && errno == EINTR) continue;
        // A read error such as a reset counts as closed too, and whatever arrived before it is
        // returned.
        if (n <= 0) {
            if (closed) *closed = true;
            return out;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
}

Reply parseReply(const std::string& bytes)
{
    Reply r;
    const auto end = bytes.find("\r\n\r\n");
    // Others' servers answer an HTTP/1.0 request in kind.
    if (end == std::string::npos ||
        (bytes.compare(0, 9, "HTTP/1.1 ") != 0 && bytes.compare(0, 9, "HTTP/1.0 ") != 0))
        return r;
    // Keeps the last header's line end, so each line in head is terminated.
    r.head = bytes.substr(0, end + 2);
    r.body = bytes.substr(end + 4);
    r.status = std::atoi(bytes.c_str() + 9);
    return r;
}

Reply fetch(int port, std::string_view request, int timeoutMs)
{
    const int fd = connectLoopback(port);
    if (fd < 0) return {};
    Reply r;
    if (sendAll(fd, request)) {
        bool closed = false;
        r = parseReply(readAll(fd, timeoutMs, &closed));
        // Set after parsing, because parseReply returns a new Reply with closed false.
        r.closed = closed;
    }
    ::close(fd);
    return r;
}

std::string header(const Reply& r, std::string_view name)
{
    // Starting at the first line end skips the status line.
    std::size_t pos = r.head.find("\r\n");
    while (pos != std::string::npos && pos + 2 < r.head.size()) {
        const std::size_t start = pos + 2;
        const std::size_t end = r.head.find("\r\n", start);
        const std::string line = r.head.substr(start, end - start);
        const auto colon = line.find(':');
        // The colon's position must equal the name's length, so "Content" cannot match
        // "Content-Length".
        if (colon == name.size() && ::strncasecmp(line.c_str(), name.data(), name.size()) == 0)
            return line.substr(line.find_first_not_of(' ', colon + 1));
        pos = end;
    }
    return {};
}

} // namespace testclient
