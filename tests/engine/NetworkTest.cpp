#include "engine/NetworkScale.h"

#include <gtest/gtest.h>

namespace {

constexpr double MiB = 1048576.0;

} // namespace

// The history's full scale: above a new peak at once, down by 0.5 % a sample after,
// never below 1 MiB/s.
TEST(NetworkScale, JumpsAboveAPeakAndSinksSlowlyToItsFloor)
{
    NetworkScale s;
    EXPECT_DOUBLE_EQ(s.advance(0, 2 * MiB), 2 * MiB * 1.2);
    const double peak = s.peakBps;
    EXPECT_DOUBLE_EQ(s.advance(0, 0.5 * MiB), peak * 0.995);
    EXPECT_DOUBLE_EQ(s.advance(3 * MiB, 0), 3 * MiB * 1.2) << "the larger of the two rates counts";
    for (int i = 0; i < 2000; ++i)
        s.advance(0, 0);
    EXPECT_DOUBLE_EQ(s.peakBps, MiB);
}
