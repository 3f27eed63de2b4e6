#pragma once

#include "server/HttpRequest.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace macmon {

struct ServerLimits {
    std::size_t maxConnections = 512;
    std::size_t maxRequestBytes = 8192;
    int readTimeoutMs = 5000; // for the whole request head, so a trickling peer cannot hold on
    int lingerMs = 1000;      // after the reply, for the peer to read it and close
};

// The HTTP side of the server: a non-blocking, single-threaded set of
// connections on an epoll instance. It never blocks; the caller waits on fd()
// and calls dispatch(). A request for the sample or the metrics gets the reply
// of the sample source (or the fixed sample), shared by every connection still
// writing it.
class HttpServer {
public:
    // Takes ownership of a listening, non-blocking socket.
    HttpServer(int listenFd, ServerLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    bool valid() const { return epollFd_ >= 0; }
    // Readable when dispatch() has work.
    int fd() const { return epollFd_; }
    // Milliseconds until a connection's deadline passes (-1: none).
    int timeoutMs() const;
    // Watched with the connections: once it is readable, dispatch() says Stop. Lets
    // the caller's loop wait in one call, dispatch(timeoutMs()), for signals too.
    void watchStop(int fd);
    enum class Outcome { Served, Stop, Failed };
    // Waits at most waitMs (-1: no limit) for work, serves whatever is ready and
    // closes expired connections. Failed: the wait itself failed (errno says why).
    Outcome dispatch(int waitMs = 0);
    // A fixed sample, served at /json until replaced.
    void setSample(const std::string& json);
    // Asked for the complete reply whenever a request wants the sample or the
    // metrics; wins over setSample. No reply is a 503.
    using SampleSource = std::function<std::shared_ptr<const std::string>(Resource)>;
    void setSampleSource(SampleSource source);
    std::size_t connectionCount() const { return conns_.size(); }

private:
    enum class State { Reading, Writing, Draining };
    struct Conn {
        int fd = -1;
        bool open = true;
        State state = State::Reading;
        std::string in;
        std::shared_ptr<const std::string> out;
        std::size_t sent = 0;
        std::uint64_t serial = 0; // order of arrival
        bool linger = true;       // the peer may still be sending
        bool watched = false;     // registered with epoll and kept in conns_
        std::int64_t deadline = 0;
    };

    void acceptOne(std::int64_t now);
    bool makeRoom();
    void onReadable(Conn& c, std::int64_t now);
    void reply(Conn& c, std::shared_ptr<const std::string> bytes, std::int64_t now);
    void flush(Conn& c, std::int64_t now);
    void drain(Conn& c);
    void close(Conn& c);
    void watch(int fd, std::uint32_t events, int op);
    void watch(Conn& c, std::uint32_t events);
    void expire(std::int64_t now);
    void pauseAccepting(std::int64_t now);

    int listenFd_ = -1;
    int epollFd_ = -1;
    int stopFd_ = -1;
    ServerLimits limits_;
    std::unordered_map<int, Conn> conns_;
    std::shared_ptr<const std::string> sampleReply_;
    SampleSource sampleSource_;
    bool accepting_ = true;
    std::int64_t acceptResumeAt_ = 0;
    std::uint64_t nextSerial_ = 0;
};

std::int64_t monotonicMs();

} // namespace macmon
