#pragma once

#include "server/http/ConnectionTable.h"
#include "server/http/HttpRequest.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace server {

struct ServerLimits {
    std::size_t maxConnections = 512; // fewer when the descriptor limit leaves less room
    std::size_t maxRequestBytes = 8192;
    int readTimeoutMs = 5000; // for the whole request head, so a trickling peer cannot hold on
    int lingerMs = 1000;      // after the reply, for the peer to read it and close
};

// The HTTP side of the server: a non-blocking, single-threaded set of
// connections on an epoll instance. It never blocks; the caller waits on fd()
// and calls dispatch(). A request for the sample or the metrics gets the reply
// of the sample source (or the fixed sample), shared by every connection still
// writing it. When the table is full or descriptors run out, a newcomer takes
// the place of a connection that has stalled, so new clients are always served.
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
    // Asked for the complete reply to GET /processes, with the request's query
    // (after '?'). None set or no reply: 503.
    using ProcessSource = std::function<std::shared_ptr<const std::string>(std::string_view query)>;
    void setProcessSource(ProcessSource source);
    // Told, at most once a minute, how many connections were let go to make room
    // (one line, without a program name).
    using Notice = std::function<void(const std::string&)>;
    void setNotice(Notice notice);
    std::size_t connectionCount() const { return table_.size(); }
    // The most connections kept open at once.
    std::size_t capacity() const { return table_.capacity(); }

private:
    using Conn = Connection;
    using State = Connection::State;

    void acceptOne(std::int64_t now);
    int acceptWhenOutOfDescriptors(std::int64_t now);
    bool makeRoom(std::int64_t now);
    void noteEvictions(std::int64_t now);
    void onReadable(Conn& c, std::int64_t now);
    void reply(Conn& c, std::shared_ptr<const std::string> bytes, std::int64_t now);
    void flush(Conn& c, std::int64_t now);
    void drain(Conn& c);
    void close(Conn& c);
    void reset(Conn& c);
    void watch(int fd, std::uint32_t events, int op);
    void watch(Conn& c, std::uint32_t events);
    void expire(std::int64_t now);
    void pauseAccepting(std::int64_t now);

    int listenFd_ = -1;
    int epollFd_ = -1;
    int stopFd_ = -1;
    int spareFd_ = -1; // given up to take a connection when descriptors run out
    ServerLimits limits_;
    ConnectionTable table_;
    std::shared_ptr<const std::string> sampleReply_;
    SampleSource sampleSource_;
    ProcessSource processSource_;
    bool accepting_ = true;
    std::int64_t acceptResumeAt_ = 0;
    Notice notice_;
    std::uint64_t evicted_ = 0; // since the last notice
    std::int64_t nextNoticeAt_ = 0;
};

std::int64_t monotonicMs();

} // namespace server
