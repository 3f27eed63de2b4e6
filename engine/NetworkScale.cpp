/*
 * Raises the scale to 1.2 times a rate above it, otherwise lowers it 0.5% per sample.
 */
#include "engine/NetworkScale.h"

#include <algorithm>

double NetworkScale::advance(double upBps, double downBps)
{
    const double m = std::max(upBps, downBps);
    if (peakBps < m)
        peakBps = m * 1.2;
    else
        peakBps = std::max(peakBps * 0.995, kMinPeakBps);
    return peakBps;
}
