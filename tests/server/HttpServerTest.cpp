// The HTTP loop on a real loopback socket, driven by its own thread, with
// short limits so that time-outs show quickly.

#include "HttpClient.h"

#include "server/http/HttpRequest.h"
#include "server/http/HttpServer.h"
#include "server/http/Serve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace testclient;

namespace {

const std::string kSample = R"({"temp":{"cpu_temp_avg":0}})";

class RunningServer {
public:
    RunningServer(std::optional<std::string> sample, server::ServerLimits limits,
                  const std::function<void(server::HttpServer&)>& setUp = {})
    {
        const int fd = server::listenOn("127.0.0.1", 0);
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        server_ = std::make_unique<server::HttpServer>(fd, limits);
        if (sample) server_->setSample(*sample);
        if (setUp) setUp(*server_);
        stopFd_ = ::eventfd(0, EFD_CLOEXEC);
        thread_ = std::thread([this] {
            pollfd fds[2] = {{server_->fd(), POLLIN, 0}, {stopFd_, POLLIN, 0}};
            while (true) {
                ::poll(fds, 2, server_->timeoutMs());
                if (fds[1].revents) return;
                server_->dispatch();
            }
        });
    }
    ~RunningServer()
    {
        const std::uint64_t one = 1;
        (void)!::write(stopFd_, &one, sizeof one);
        thread_.join();
        ::close(stopFd_);
    }
    int port() const { return port_; }

private:
    std::unique_ptr<server::HttpServer> server_;
    int port_ = 0;
    int stopFd_ = -1;
    std::thread thread_;
};

server::ServerLimits shortLimits()
{
    server::ServerLimits l;
    l.readTimeoutMs = 400;
    l.lingerMs = 400;
    return l;
}

TEST(HttpServer, RepliesWithTheSampleAndCloses)
{
    RunningServer server(kSample, shortLimits());
    const int fd = connectLoopback(server.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, "GET /json HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"));
    bool closed = false;
    const std::string bytes = readAll(fd, 10000, &closed);
    ::close(fd);
    EXPECT_TRUE(closed);
    // Compared byte for byte; an HTTP/1.0 request is answered with an HTTP/1.1 status line.
    EXPECT_EQ(bytes, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                         std::to_string(kSample.size()) +
                         "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + kSample);
}

TEST(HttpServer, ErrorsAreSmallJson)
{
    RunningServer noSample(std::nullopt, shortLimits());
    RunningServer withSample(kSample, shortLimits());
    struct Case {
        const RunningServer* server;
        std::string request;
        int status;
    };
    // The last request is built with an explicit length, 28, because it contains a zero byte at
    // which a plain literal would be cut short.
    const Case cases[] = {
        {&noSample, "GET /json HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n", 503},
        {&withSample, "GET /nothing HTTP/1.1\r\n\r\n", 404},
        {&withSample, "GET /metrics HTTP/1.0\r\n\r\n", 503}, // a fixed sample has no metrics
        {&withSample, "DELETE /json HTTP/1.1\r\n\r\n", 405},
        {&withSample, "hello\r\n\r\n", 400},
        {&withSample, std::string("GET /json HTTP/1.1\r\nX: \0\r\n\r\n", 28), 400},
    };
    for (const Case& c : cases) {
        const Reply r = fetch(c.server->port(), c.request);
        EXPECT_EQ(r.status, c.status) << c.request;
        EXPECT_TRUE(r.closed);
        EXPECT_EQ(header(r, "Content-Type"), "application/json");
        EXPECT_EQ(header(r, "Content-Length"), std::to_string(r.body.size()));
        // rfind from position 0 can match only at the start, so this means "begins with".
        EXPECT_EQ(r.body.rfind("{\"error\":", 0), 0u) << r.body;
        EXPECT_LT(r.body.size(), 100u);
    }
}

// Only GET /processes reaches the process source, with its query; /json and
// /metrics never do, so a panel and the scrapers never pay for the table.
TEST(HttpServer, OnlyProcessRequestsAskTheProcessSource)
{
    std::atomic<int> samples{0};
    std::vector<std::string> queries; // written by the server's thread, read after it answered
    RunningServer server(std::nullopt, shortLimits(), [&](server::HttpServer& s) {
        s.setSampleSource([&samples](server::Resource) {
            ++samples;
            return std::make_shared<const std::string>(server::jsonResponse(200, kSample));
        });
        s.setProcessSource([&queries](std::string_view query) {
            queries.emplace_back(query);
            return query == "none" ? nullptr
                                   : std::make_shared<const std::string>(server::jsonResponse(200, "{}"));
        });
    });
    EXPECT_EQ(fetch(server.port()).status, 200);
    EXPECT_EQ(fetch(server.port(), "GET /metrics HTTP/1.0\r\n\r\n").status, 200);
    EXPECT_TRUE(queries.empty());
    const Reply r = fetch(server.port(), "GET /processes?limit=3 HTTP/1.0\r\n\r\n");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{}");
    EXPECT_EQ(fetch(server.port(), "GET /processes?none HTTP/1.0\r\n\r\n").status, 503);
    EXPECT_EQ(queries, (std::vector<std::string>{"limit=3", "none"}));
    EXPECT_EQ(samples.load(), 2);
}

// A peer that sends part of a request and then stops sending, or sends nothing,
// or trickles bytes: none of them holds up anybody else, and each is answered
// and let go by the time-out.
TEST(HttpServer, BadPeersAreCutOffWithoutBlockingOthers)
{
    RunningServer server(kSample, shortLimits());

    // Closing the sending side before the blank line shows that the request can never be
    // completed, so 400 is expected, not the 408 of a time-out.
    const int halfClosed = connectLoopback(server.port());
    ASSERT_TRUE(sendAll(halfClosed, "GET /json HTTP/1.1\r\nHost: x\r\n"));
    ::shutdown(halfClosed, SHUT_WR);
    EXPECT_EQ(parseReply(readAll(halfClosed, 10000)).status, 400);
    ::close(halfClosed);

    const int silent = connectLoopback(server.port());
    const int trickle = connectLoopback(server.port());
    ASSERT_GE(silent, 0);
    ASSERT_GE(trickle, 0);
    // Served while both idle peers are still connected.
    EXPECT_EQ(fetch(server.port()).status, 200);

    // Bytes that keep coming do not extend the time-out: it covers the whole request.
    for (int i = 0; i < 12; ++i) {
        // Twelve bytes at 50 ms apart take 600 ms, more than the 400 ms limit. A failed send just
        // means that the server has already let this peer go.
        if (!sendAll(trickle, "G")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (int fd : {silent, trickle}) {
        bool closed = false;
        const Reply r = parseReply(readAll(fd, 10000, &closed));
        EXPECT_EQ(r.status, 408);
        EXPECT_TRUE(closed);
        ::close(fd);
    }
}

TEST(HttpServer, GarbageNeverStopsServing)
{
    RunningServer server(kSample, shortLimits());
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::uint64_t seed = 7;
    for (int round = 0; round < 40; ++round) {
        std::string bytes;
        // The remainder is taken before adding 1, so lengths stay within 1 to 300: round 9 gives
        // 333 % 300 + 1 = 34.
        const std::size_t n = 1 + round * 37 % 300;
        for (std::size_t i = 0; i < n; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            // Takes the top byte, as the low bits of such a generator repeat after short periods.
            bytes += static_cast<char>(seed >> 56);
        }
        // Odd rounds end in a blank line and form a complete head; even rounds usually leave it to
        // the shutdown below to end the request.
        bytes += round % 2 ? "\r\n\r\n" : "";
        const int fd = connectLoopback(server.port());
        ASSERT_GE(fd, 0);
        sendAll(fd, bytes);
        ::shutdown(fd, SHUT_WR);
        const Reply r = parseReply(readAll(fd, 10000));
        ::close(fd);
        // No reply at all parses as status 0 and fails here as well.
        EXPECT_TRUE(r.status == 400 || r.status == 404 || r.status == 405) << r.status;
    }
    EXPECT_EQ(fetch(server.port()).status, 200);
}

TEST(HttpServer, OneMebibyteRequestIsRefusedAndServingGoesOn)
{
    RunningServer server(kSample, shortLimits());
    const std::string huge = "GET /json HTTP/1.1\r\nX-Fill: " + std::string(1 << 20, 'a') + "\r\n\r\n";
    const int fd = connectLoopback(server.port());
    ASSERT_GE(fd, 0);
    sendAll(fd, huge); // the server may stop listening part-way; what matters is its answer
    // Closing a socket with unread input can reset the connection and lose the reply, so reading
    // the 431 also shows that the refusal reaches a peer that was still sending.
    EXPECT_EQ(parseReply(readAll(fd, 10000)).status, 431);
    ::close(fd);
    EXPECT_EQ(fetch(server.port()).status, 200);
}

TEST(HttpServer, FiveHundredConnectionsAtOnce)
{
    // Both ends live in this process: a thousand descriptors and then some.
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < 1200) {
        lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, 4096);
        ::setrlimit(RLIMIT_NOFILE, &lim);
    }
    if (lim.rlim_cur < 1200)
        GTEST_SKIP() << "needs 1200 file descriptors, the hard limit is " << lim.rlim_max;
    server::ServerLimits limits;
    limits.readTimeoutMs = 20000; // generous: all of them are served, none timed out
    RunningServer server(kSample, limits);
    std::vector<int> fds;
    for (int i = 0; i < 500; ++i) {
        const int fd = connectLoopback(server.port());
        ASSERT_GE(fd, 0) << i;
        fds.push_back(fd);
    }
    for (int fd : fds)
        ASSERT_TRUE(sendAll(fd, "GET /json HTTP/1.0\r\n\r\n"));
    int ok = 0;
    for (int fd : fds) {
        ok += parseReply(readAll(fd, 20000)).status == 200;
        ::close(fd);
    }
    EXPECT_EQ(ok, 500);
}

// However the request arrives (whole, in pieces, with bytes after its head), the
// reply is the same, whole and followed by the close.
TEST(HttpServer, RequestsInPiecesGetTheSameReplyAsWholeOnes)
{
    RunningServer server(kSample, shortLimits());
    const std::string request = "GET /json HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    const Reply whole = fetch(server.port(), request);
    ASSERT_EQ(whole.status, 200);
    ASSERT_EQ(whole.body, kSample);
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"head split in the request line", {"GET /js", "on HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"}},
        {"head split before its last line feed", {request.substr(0, request.size() - 1), "\n"}},
        {"a byte at a time",
         [&] {
             std::vector<std::string> bytes;
             for (char c : request)
                 bytes.emplace_back(1, c);
             return bytes;
         }()},
        {"bytes after the head", {request + "unexpected"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = connectLoopback(server.port());
        ASSERT_GE(fd, 0);
        for (const std::string& piece : c.pieces) {
            ASSERT_TRUE(sendAll(fd, piece));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        bool closed = false;
        const Reply r = parseReply(readAll(fd, 10000, &closed));
        ::close(fd);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, kSample);
        EXPECT_TRUE(closed);
    }
}

// With the table full of idle peers, a new one still gets served: the one that
// has waited longest for its request makes room.
TEST(HttpServer, FullTableEvictsTheLongestIdlePeer)
{
    server::ServerLimits limits;
    limits.maxConnections = 8;
    limits.readTimeoutMs = 60000;
    RunningServer server(kSample, limits);
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i)
        idle.push_back(connectLoopback(server.port()));
    const Reply r = fetch(server.port());
    EXPECT_EQ(r.status, 200);
    bool firstClosed = false;
    readAll(idle.front(), 10000, &firstClosed);
    EXPECT_TRUE(firstClosed);
    for (int fd : idle)
        ::close(fd);
}

} // namespace

// Descriptors that run out before the table fills (others in the process hold
// them) must not silence the server: a stalled connection makes room for the
// newcomer, as a full table does, and with none to let go the newcomer is
// refused at once rather than left waiting.
TEST(HttpServer, RunningOutOfDescriptorsNeverFallsSilent)
{
    struct Case {
        const char* name;
        int idle; // connections that never send a request
        int status;
    };
    const Case cases[] = {{"a stalled peer makes room", 10, 200}, {"nobody to let go", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server::ServerLimits limits;
        limits.readTimeoutMs = 60000;
        RunningServer server(kSample, limits);
        std::vector<int> idle;
        for (int i = 0; i < c.idle; ++i)
            idle.push_back(connectLoopback(server.port()));
        // Answered after the idle ones were taken in, in the order they came.
        ASSERT_EQ(fetch(server.port()).status, 200);

        rlimit saved{};
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit low = saved;
        low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 4096);
        ::setrlimit(RLIMIT_NOFILE, &low);
        // Copies of a descriptor of the test's own: standard input may be closed.
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(null, 0);
        std::vector<int> filler{null};
        for (int fd; (fd = ::dup(null)) >= 0;)
            filler.push_back(fd);
        ASSERT_EQ(errno, EMFILE);
        // One left: the probe's socket takes it, and the server has none to accept with.
        ::close(filler.back());
        filler.pop_back();
        const int probe = connectLoopback(server.port());
        const bool sent = sendAll(probe, "GET /json HTTP/1.0\r\n\r\n");
        bool closed = false;
        const Reply r = parseReply(readAll(probe, 5000, &closed));
        ::close(probe);
        for (int fd : filler)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved);

        // A newcomer refused at once may see the reset before its request is out.
        if (c.status == 200) {
            EXPECT_TRUE(sent);
        }
        EXPECT_TRUE(closed);
        EXPECT_EQ(r.status, c.status);
        if (!idle.empty()) {
            bool oldestClosed = false;
            readAll(idle.front(), 5000, &oldestClosed);
            EXPECT_TRUE(oldestClosed);
        }
        for (int fd : idle)
            ::close(fd);
        EXPECT_EQ(fetch(server.port()).status, 200);
    }
}
