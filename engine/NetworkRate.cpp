#include "engine/NetworkRate.h"

#include <algorithm>

namespace {

// Bytes moved since the previous reading, by the interfaces in both.
struct Moved {
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
};

Moved movedSince(const NetworkInterfaces& before, const NetworkInterfaces& now)
{
    Moved moved;
    // The kernel keeps its order: an interface is most often where the walk through
    // the previous reading has got to, so that is looked at first.
    std::size_t next = 0;
    for (const InterfaceBytes& i : now) {
        const auto same = [&i](const InterfaceBytes& b) { return b.nameView() == i.nameView(); };
        auto it = before.end();
        if (next < before.size() && same(before[next]))
            it = before.begin() + static_cast<std::ptrdiff_t>(next);
        else
            it = std::find_if(before.begin(), before.end(), same);
        if (it == before.end())
            continue; // arrived since
        next = static_cast<std::size_t>(it - before.begin()) + 1;
        if (i.rx >= it->rx)
            moved.rx += i.rx - it->rx;
        if (i.tx >= it->tx)
            moved.tx += i.tx - it->tx;
    }
    return moved;
}

} // namespace

std::optional<NetworkRateSample> advanceNetworkRate(NetworkRateState& state, const NetworkInterfaces& now,
                                                    double nowSeconds)
{
    std::optional<NetworkRateSample> result;
    const double elapsed = state.lastTime ? nowSeconds - *state.lastTime : 0;
    if (elapsed > 0) {
        const Moved moved = movedSince(state.last, now);
        NetworkRateSample s;
        s.upBps = static_cast<double>(moved.tx) / elapsed;
        s.downBps = static_cast<double>(moved.rx) / elapsed;
        const double m = std::max(s.upBps, s.downBps);
        if (state.peakBps < m)
            state.peakBps = m * 1.2;
        else
            state.peakBps = std::max(state.peakBps * 0.995, NetworkRateState::kMinPeakBps);
        s.upRatio = s.upBps / state.peakBps;
        s.downRatio = s.downBps / state.peakBps;
        result = s;
    }
    state.last = now;
    state.lastTime = nowSeconds;
    return result;
}
