#pragma once

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A real TCP server on 127.0.0.1 (port 0) in a thread of its own, so blocking
// clients can talk to it from any thread. It answers every connection the same
// way, as set by setReply().
class LoopbackServer {
public:
    enum class Mode {
        ReplyAndClose, // the usual server
        ReplyAndHold,  // answers, then keeps the connection open
        Silent,        // reads the request, never answers
        Flood,         // sends the reply over and over until the client hangs up
        Trickle,       // one byte of the reply every 200 ms, for as long as the client
                       // listens and the mode stays (others wait their turn meanwhile)
    };

    // Port 0 picks a free port; a given one may be taken, see isListening().
    explicit LoopbackServer(quint16 port = 0);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    quint16 port() const { return port_; }
    bool isListening() const { return listenFd_ >= 0; }
    void setReply(const QByteArray& bytes, Mode mode = Mode::ReplyAndClose);
    int connections() const { return connections_; }
    QByteArray lastRequest() const;

private:
    void run();
    void serve(int fd);
    void trickle(int fd, const QByteArray& reply);

    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    quint16 port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    QByteArray reply_;
    Mode mode_ = Mode::ReplyAndClose;
    QByteArray lastRequest_;
    std::vector<int> held_;
    std::atomic<int> connections_{0};
};

// A loopback port nobody listens on right now (for servers started by others).
quint16 unusedLoopbackPort();
