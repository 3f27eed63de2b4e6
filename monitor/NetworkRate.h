#pragma once

#include "platform/system/NetworkCounters.h"

#include <optional>

// Byte rates between two counter readings, and the moving full scale that the
// network history is drawn against.
struct NetworkRateState {
    static constexpr double kMinPeakBps = 1048576.0;

    std::uint64_t lastRx = 0;
    std::uint64_t lastTx = 0;
    std::optional<double> lastTime; // seconds; none until the first reading
    double peakBps = kMinPeakBps;
};

struct NetworkRateSample {
    double upBps = 0;
    double downBps = 0;
    double upRatio = 0; // rate / peak, for the history
    double downRatio = 0;
};

// Takes one reading. Returns rates only when there was an earlier reading, time
// moved forward, and neither sum went backwards (an interface vanished or was
// reset); in every case the reading becomes the new base.
std::optional<NetworkRateSample> advanceNetworkRate(NetworkRateState& state, NetworkBytes now, double nowSeconds);
