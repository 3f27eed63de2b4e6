/*
 * Keeps the shots unsorted and, when time is stepped, picks the earliest due one again after each
 * run, so shots added meanwhile take their turn.
 */
#include "SteppedClock.h"

#include <algorithm>

void SteppedClock::runAfter(int ms, Qt::TimerType, QObject* context, std::function<void()> fn)
{
    shots_.push_back({nowMs_ + std::max(ms, 0), nextOrder_++, context, std::move(fn)});
}

void SteppedClock::advance(qint64 ms)
{
    const qint64 until = nowMs_ + ms;
    for (;;) {
        std::erase_if(shots_, [](const Shot& s) { return s.context.isNull(); });
        const auto next = std::min_element(shots_.begin(), shots_.end(), [](const Shot& a, const Shot& b) {
            // Shots due at the same time run in the order they were added.
            return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
        });
        if (next == shots_.end() || next->dueMs > until)
            break;
        nowMs_ = std::max(nowMs_, next->dueMs);
        // Taken out and erased before the call, because fn may add shots and invalidate the
        // iterator.
        const auto fn = std::move(next->fn);
        shots_.erase(next);
        fn();
    }
    nowMs_ = until;
}

std::optional<qint64> SteppedClock::nextDueMs() const
{
    std::optional<qint64> next;
    for (const Shot& s : shots_) {
        if (!s.context.isNull() && (!next || s.dueMs < *next))
            next = s.dueMs;
    }
    return next;
}

int SteppedClock::pending() const
{
    return int(std::count_if(shots_.cbegin(), shots_.cend(), [](const Shot& s) { return !s.context.isNull(); }));
}
