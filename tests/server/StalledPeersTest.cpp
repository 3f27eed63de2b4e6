// The server program before a crowd of peers that ask for the metrics and never
// read the reply, as over an Ethernet link (its segment size) with the smallest
// receive buffer: the replies fill the kernel's buffers and the connections stay
// open writing. New clients must still be answered, also when the descriptor
// limit leaves fewer descriptors than the connection table could hold.

#include "ChildProcess.h"
#include "HttpClient.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A recorded machine grown to many CPUs: two lines per CPU make its /metrics page
// about 35 KB at 224 of them, as on a large server.
void growCpus(const TempTree& tree, int cpus)
{
    tree.overlay(fixtureDir("vm") / "root");
    std::ofstream stat(tree.path() / "proc/stat", std::ios::trunc);
    stat << "cpu 1800 10 900 181000 150 0 30 5 0 0\n";
    for (int i = 0; i < cpus; ++i)
        stat << "cpu" << i << " 1000 10 500 90000 100 0 20 5 0 0\n";
    stat << "intr 12345 0 0\nctxt 999\nbtime 1700000000\nprocesses 100\n";
}

// Asks for /metrics and never reads.
int stalledPeer(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int smallest = 1;
    const int ethernetSegment = 1448;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
    ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &ethernetSegment, sizeof ethernetSegment);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        !testclient::sendAll(fd, "GET /metrics HTTP/1.0\r\n\r\n")) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `count` requests for /json at once and counts the replies that are whole
// within the time.
int answeredWithin(int port, int count, std::chrono::milliseconds time)
{
    const auto deadline = Clock::now() + time;
    struct Probe {
        int fd;
        std::string bytes;
        bool done = false;
    };
    std::vector<Probe> probes;
    for (int i = 0; i < count; ++i) {
        const int fd = testclient::connectLoopback(port);
        if (fd >= 0 && testclient::sendAll(fd, "GET /json HTTP/1.0\r\n\r\n"))
            probes.push_back({fd, {}});
        else if (fd >= 0)
            ::close(fd);
    }
    std::size_t open = probes.size();
    while (open > 0 && Clock::now() < deadline) {
        std::vector<pollfd> fds;
        for (const Probe& p : probes)
            if (!p.done) fds.push_back({p.fd, POLLIN, 0});
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (::poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(left.count(), 0))) <= 0) continue;
        for (Probe& p : probes) {
            if (p.done) continue;
            char buf[4096];
            const ssize_t n = ::recv(p.fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                p.bytes.append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                p.done = true; // closed or reset
                --open;
            }
        }
    }
    int answered = 0;
    for (const Probe& p : probes) {
        answered += p.done && testclient::parseReply(p.bytes).status == 200;
        ::close(p.fd);
    }
    return answered;
}

struct Crowd {
    const char* name;
    int descriptorLimit; // of the server; 0 leaves the test's own
    int peers;
    std::size_t held; // descriptors the server holds once it has taken them in
};

TEST(ServerProgram, PeersThatNeverReadDoNotLockOutNewClients)
{
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, 4096);
    ::setrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < 1000)
        GTEST_SKIP() << "needs 1000 file descriptors, the hard limit is " << lim.rlim_max;
    TempTree tree;
    growCpus(tree, 224);

    const Crowd crowds[] = {
        {"more peers than the table holds", 0, 600, 512},
        {"a descriptor limit below the table's size", 200, 400, 150},
    };
    for (const Crowd& crowd : crowds) {
        SCOPED_TRACE(crowd.name);
        const std::string serve = "exec \"$0\" serve --port 0 -i 1000 --procfs \"$1\" --sysfs \"$2\"";
        ChildProcess child("/bin/sh",
                           {"-c",
                            crowd.descriptorLimit
                                ? "ulimit -n " + std::to_string(crowd.descriptorLimit) + " && " + serve
                                : serve,
                            serverPath(), (tree.path() / "proc").string(), (tree.path() / "sys").string()});
        const int port = child.waitForPort();
        ASSERT_GT(port, 0);
        const testclient::Reply page = testclient::fetch(port, "GET /metrics HTTP/1.0\r\n\r\n");
        ASSERT_EQ(page.status, 200);
        ASSERT_GT(page.body.size(), 34000u);

        std::vector<int> peers;
        for (int i = 0; i < crowd.peers; ++i)
            if (const int fd = stalledPeer(port); fd >= 0) peers.push_back(fd);
        EXPECT_EQ(peers.size(), static_cast<std::size_t>(crowd.peers));
        // Taken in and stuck writing: the server holds them open.
        const auto until = Clock::now() + 20s;
        while (openDescriptors(child.pid()) < crowd.held && Clock::now() < until)
            std::this_thread::sleep_for(10ms);
        EXPECT_GE(openDescriptors(child.pid()), crowd.held);

        EXPECT_GE(answeredWithin(port, 50, 2s), 48);

        for (int fd : peers)
            ::close(fd);
        child.terminate();
        EXPECT_EQ(child.waitExit(10s), 0);
        // Said, but not once per connection.
        const std::string err = child.stderrText();
        std::size_t lines = 0;
        for (std::size_t at = err.find("stalled connection"); at != std::string::npos;
             at = err.find("stalled connection", at + 1))
            ++lines;
        EXPECT_GE(lines, 1u) << err;
        EXPECT_LE(lines, 2u) << err;
    }
}

} // namespace
