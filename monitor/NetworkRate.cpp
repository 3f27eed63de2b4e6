/*
 * Turns successive counter readings into byte rates and ratios against a moving peak, with
 * everything carried between calls in the caller's state.
 */
#include "monitor/NetworkRate.h"

#include <algorithm>

std::optional<NetworkRateSample> advanceNetworkRate(NetworkRateState& state, NetworkBytes now, double nowSeconds)
{
    std::optional<NetworkRateSample> result;
    // The counters are unsigned, so a backward step would wrap to a huge difference.
    const bool steppedBack = now.rx < state.lastRx || now.tx < state.lastTx;
    if (state.lastTime && !steppedBack) {
        const double elapsed = nowSeconds - *state.lastTime;
        if (elapsed > 0) {
            NetworkRateSample s;
            s.upBps = static_cast<double>(now.tx - state.lastTx) / elapsed;
            s.downBps = static_cast<double>(now.rx - state.lastRx) / elapsed;
            const double m = std::max(s.upBps, s.downBps);
            // A rate of 2000000 lifts the default peak to 2400000; quieter samples then lower it
            // by 0.5% each, down to the minimum.
            if (state.peakBps < m)
                state.peakBps = m * 1.2;
            else
                state.peakBps = std::max(state.peakBps * 0.995, NetworkRateState::kMinPeakBps);
            s.upRatio = s.upBps / state.peakBps;
            s.downRatio = s.downBps / state.peakBps;
            result = s;
        }
    }
    state.lastRx = now.rx;
    state.lastTx = now.tx;
    state.lastTime = nowSeconds;
    return result;
}
