#pragma once

#include "platform/system/NetworkCounters.h"

#include <optional>

// Byte rates between two counter readings, and the moving full scale that the
// network history is drawn against.
struct NetworkRateState {
    static constexpr double kMinPeakBps = 1048576.0;

    NetworkInterfaces last;         // each interface's counters at the previous reading
    std::optional<double> lastTime; // seconds on a monotonic clock; none until the first reading
    double peakBps = kMinPeakBps;
};

struct NetworkRateSample {
    double upBps = 0;
    double downBps = 0;
    double upRatio = 0; // rate / peak, for the history
    double downRatio = 0;
};

// Takes one reading. Returns rates when there was an earlier reading and time moved
// forward: what each interface moved since then. One that arrives (a USB adapter,
// a VPN, a container's veth moved into this namespace) starts from its first
// reading, whatever it carried before; one that left, or whose counters went back
// (its driver was loaded again), adds nothing. In every case the reading becomes
// the new base.
std::optional<NetworkRateSample> advanceNetworkRate(NetworkRateState& state, const NetworkInterfaces& now,
                                                    double nowSeconds);
