// The least a loopback sample server can do per request, to read the server's
// figures against: take the connection, read the request, read /proc/stat and
// /proc/meminfo (kept open, read again from offset 0), answer with their sizes
// and close. No parsing, no JSON, no event loop.
// Usage: wake_floor [port]   (0 or none: any free port; prints the one it took)

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// procfs fills the buffer unless the file ends first: one read when it is large enough.
long readWhole(int fd, char* buffer, long size)
{
    const ssize_t n = ::pread(fd, buffer, static_cast<size_t>(size), 0);
    return n > 0 ? n : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int port = argc > 1 ? std::atoi(argv[1]) : 0;
    const int stat = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    const int meminfo = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (stat < 0 || meminfo < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, SOMAXCONN) != 0) {
        std::perror("wake_floor");
        return 1;
    }
    // As the server does: woken once the request is there, not for the bare connection.
    const int defer = 5;
    ::setsockopt(listener, IPPROTO_TCP, TCP_DEFER_ACCEPT, &defer, sizeof defer);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::printf("wake_floor: listening on 127.0.0.1:%u\n", ntohs(addr.sin_port));
    std::fflush(stdout);

    static char files[256 * 1024];
    char request[4096];
    char reply[128];
    while (true) {
        const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            continue;
        if (::recv(c, request, sizeof request, 0) > 0) {
            const long s = readWhole(stat, files, sizeof files);
            const long m = readWhole(meminfo, files + s, static_cast<long>(sizeof files) - s);
            const int n = std::snprintf(reply, sizeof reply,
                                        "HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\n%5ld %5ld\n", s, m);
            ::send(c, reply, static_cast<size_t>(n), MSG_NOSIGNAL);
        }
        ::close(c);
    }
}
