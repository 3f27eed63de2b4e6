/*
 * Keeps connections in deadline-sorted lists, one per state, and finds them by descriptor through
 * a map of list iterators. The lists own the connections; insert, enter and erase change list and
 * map together. Because each list stays sorted, the searches by deadline compare only the fronts.
 */
#include "server/http/ConnectionTable.h"

#include <climits>
#include <iterator>

namespace server {

// With deadlines 10, 20, 20 in the queue, a new 20 goes last and a 15 goes before the first 20.
ConnectionTable::Queue::iterator ConnectionTable::placeFor(Queue& q, std::int64_t deadline,
                                                           const Connection* moving)
{
    // Equal deadlines keep their order of arrival; the connection being moved within
    // its queue is passed over.
    auto at = q.end();
    while (at != q.begin()) {
        const auto before = std::prev(at);
        if (&*before != moving && before->deadline <= deadline) break;
        at = before;
    }
    return at;
}

Connection* ConnectionTable::find(int fd)
{
    const auto it = byFd_.find(fd);
    return it == byFd_.end() ? nullptr : &*it->second;
}

Connection& ConnectionTable::insert(Connection&& c)
{
    Queue& q = queue(c.state);
    const auto it = q.insert(placeFor(q, c.deadline), std::move(c));
    byFd_[it->fd] = it;
    return *it;
}

void ConnectionTable::enter(Connection& c, State state, std::int64_t deadline)
{
    const auto it = byFd_.find(c.fd);
    const bool inTable = it != byFd_.end() && &*it->second == &c;
    // The old state names the queue the node is still in, which the splice needs after c.state has
    // changed.
    const State from = c.state;
    c.state = state;
    c.deadline = deadline;
    // One outside the table only gets its fields set; insert later queues it by them.
    if (!inTable) return;
    Queue& to = queue(state);
    // Splicing keeps the element, so references to c and the map's iterator stay valid.
    to.splice(placeFor(to, deadline, &c), queue(from), it->second);
}

void ConnectionTable::erase(const Connection& c)
{
    const auto it = byFd_.find(c.fd);
    if (it == byFd_.end() || &*it->second != &c) return;
    // Copied out first, as erasing the map entry invalidates it. The state must still name the
    // queue that holds the node, and c is gone once that queue erases it.
    const auto node = it->second;
    byFd_.erase(it);
    queue(node->state).erase(node);
}

std::int64_t ConnectionTable::nextDeadline() const
{
    std::int64_t next = INT64_MAX;
    for (const Queue& q : queues_)
        if (!q.empty() && q.front().deadline < next) next = q.front().deadline;
    return next;
}

Connection* ConnectionTable::firstDue(std::int64_t now)
{
    Connection* first = nullptr;
    // A deadline equal to now is due, and on a tie the earlier queue wins.
    for (Queue& q : queues_)
        if (!q.empty() && q.front().deadline <= now && (!first || q.front().deadline < first->deadline))
            first = &q.front();
    return first;
}

Connection* ConnectionTable::victim()
{
    if (Queue& q = queue(State::Draining); !q.empty()) return &q.front();
    Queue& reading = queue(State::Reading);
    Queue& writing = queue(State::Writing);
    if (reading.empty()) return writing.empty() ? nullptr : &writing.front();
    // A reader due at 500 goes before a writer due at 700; a tie also takes the reader.
    if (writing.empty() || reading.front().deadline <= writing.front().deadline) return &reading.front();
    return &writing.front();
}

} // namespace server
