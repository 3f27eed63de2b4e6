// The server's connection table under any order of arrivals, state changes,
// closes and passing time, against a plain list that is scanned for every answer:
// the queues must name the same next deadline, the same connection due and the
// same one to let go.

#include "server/http/ConnectionTable.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <tuple>

using server::Connection;
using server::ConnectionTable;
using State = Connection::State;

namespace {

struct Entry {
    State state;
    std::int64_t deadline;
    std::uint64_t order; // when it entered its state
};

// The first by deadline, then state (reading, writing, draining), then arrival.
auto rank(const std::pair<const int, Entry>& e)
{
    return std::make_tuple(e.second.deadline, static_cast<int>(e.second.state), e.second.order);
}

int firstOf(const std::map<int, Entry>& model, auto&& wanted)
{
    const std::pair<const int, Entry>* best = nullptr;
    for (const auto& e : model)
        if (wanted(e.second) && (!best || rank(e) < rank(*best))) best = &e;
    return best ? best->first : -1;
}

int fdOf(const Connection* c)
{
    return c ? c->fd : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    ConnectionTable table(in.ConsumeIntegralInRange<std::size_t>(0, 16));
    std::map<int, Entry> model;
    std::int64_t now = 0;
    std::uint64_t order = 0;
    int nextFd = 3;
    auto state = [&] { return static_cast<State>(in.ConsumeIntegralInRange(0, 2)); };
    auto later = [&] { return now + in.ConsumeIntegralInRange<std::int64_t>(0, 20); };
    auto pick = [&]() -> int {
        if (model.empty()) return -1;
        auto it = model.begin();
        std::advance(it, in.ConsumeIntegralInRange<std::size_t>(0, model.size() - 1));
        return it->first;
    };

    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: { // a newcomer, taken in while there is room
            if (table.full()) break;
            Connection c;
            c.fd = nextFd++;
            c.state = state();
            c.deadline = later();
            model[c.fd] = {c.state, c.deadline, order++};
            table.insert(std::move(c));
            break;
        }
        case 1: { // a state change
            const int fd = pick();
            if (fd < 0) break;
            const State s = state();
            const std::int64_t d = later();
            table.enter(*table.find(fd), s, d);
            model[fd] = {s, d, order++};
            break;
        }
        case 2: { // a close
            const int fd = pick();
            if (fd < 0) break;
            table.erase(*table.find(fd));
            model.erase(fd);
            break;
        }
        case 3: { // a connection answered before it entered the table leaves it alone
            Connection outside;
            outside.fd = nextFd++;
            table.enter(outside, state(), later());
            table.erase(outside);
            break;
        }
        case 4: { // time passes; what is due goes, first due first
            now += in.ConsumeIntegralInRange<std::int64_t>(0, 10);
            while (Connection* c = table.firstDue(now)) {
                const int expected = firstOf(model, [&](const Entry& e) { return e.deadline <= now; });
                if (c->fd != expected) std::abort();
                model.erase(c->fd);
                table.erase(*c);
            }
            if (firstOf(model, [&](const Entry& e) { return e.deadline <= now; }) != -1) std::abort();
            break;
        }
        default: { // a newcomer on a full table
            Connection* victim = table.victim();
            const bool draining =
                firstOf(model, [](const Entry& e) { return e.state == State::Draining; }) != -1;
            const int expected =
                firstOf(model, [&](const Entry& e) { return draining == (e.state == State::Draining); });
            if (fdOf(victim) != expected) std::abort();
            if (victim) {
                model.erase(victim->fd);
                table.erase(*victim);
            }
            break;
        }
        }
        if (table.size() != model.size()) std::abort();
        std::int64_t next = INT64_MAX;
        for (const auto& [fd, e] : model) {
            const Connection* c = table.find(fd);
            if (!c || c->state != e.state || c->deadline != e.deadline) std::abort();
            next = std::min(next, e.deadline);
        }
        if (table.nextDeadline() != next) std::abort();
    }
    int seen = 0;
    table.forEach([&](Connection& c) { seen += model.count(c.fd) ? 1 : 0; });
    if (seen != static_cast<int>(model.size())) std::abort();
    return 0;
}
