#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace server {

// One client connection of the HTTP server.
struct Connection {
    enum class State { Reading, Writing, Draining };
    int fd = -1;
    State state = State::Reading;
    std::int64_t deadline = 0; // monotonic ms
    std::string in;
    std::shared_ptr<const std::string> out;
    std::size_t sent = 0;
    bool open = true;     // false once closed, for one that never entered the table
    bool linger = true;   // the peer may still be sending
    bool watched = false; // registered with epoll
};

// The server's open connections, kept in one queue per state in the order of
// their deadlines. A connection's deadline is set when it enters a state, with
// the same time-out for every connection in that state, so it almost always
// joins at the back: the next deadline, the next one due and the connection to
// let go for a newcomer are each found in constant time, not by a scan.
class ConnectionTable {
public:
    using State = Connection::State;

    explicit ConnectionTable(std::size_t capacity) : capacity_(capacity) {}

    std::size_t capacity() const { return capacity_; }
    std::size_t size() const { return byFd_.size(); }
    bool full() const { return size() >= capacity_; }

    Connection* find(int fd);
    // Takes c in (its fd must not be in the table yet) and returns where it now lives.
    Connection& insert(Connection&& c);
    // Sets the state and deadline; a connection in the table moves to its new queue.
    void enter(Connection& c, State state, std::int64_t deadline);
    // Ends c if it is in the table; does not close the descriptor.
    void erase(const Connection& c);

    // The earliest deadline of all, or INT64_MAX for none.
    std::int64_t nextDeadline() const;
    // The connection whose deadline came first, if it is at or before now.
    Connection* firstDue(std::int64_t now);
    // Whom to let go when a newcomer needs the room: one that has its whole reply
    // already, else whichever of the ones still waiting for a request or for
    // their peer to read would be timed out first. Null for an empty table.
    Connection* victim();

    // Every connection, for closing them all.
    template <typename F> void forEach(F f)
    {
        for (auto& q : queues_)
            for (Connection& c : q)
                f(c);
    }

private:
    using Queue = std::list<Connection>;
    Queue& queue(State s) { return queues_[static_cast<int>(s)]; }
    // Where a deadline belongs in q, searched from the back.
    static Queue::iterator placeFor(Queue& q, std::int64_t deadline, const Connection* moving = nullptr);

    std::size_t capacity_;
    Queue queues_[3];
    std::unordered_map<int, Queue::iterator> byFd_;
};

} // namespace server
