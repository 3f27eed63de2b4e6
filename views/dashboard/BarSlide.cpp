#include "views/dashboard/BarSlide.h"

#include "views/dashboard/Easing.h"

#include <algorithm>
#include <cmath>

namespace {

// No more frames than a screen shows: a fast stretch of the slide skips quarters.
constexpr int kFrameMs = 16;

} // namespace

int fillQuarters(int trackWidth, double progress)
{
    return static_cast<int>(std::lround(trackWidth * progress * 4));
}

SlideFrame slideFrame(double from, double to, qint64 elapsedMs, int trackWidth, int durationMs)
{
    const double t = durationMs > 0 ? static_cast<double>(elapsedMs) / durationMs : 1;
    const int quartersAtEnd = fillQuarters(trackWidth, to);
    if (t >= 1 || from == to)
        return {to, 0, true};
    const double progress = from + (to - from) * easeInOut(t);
    const int quarters = fillQuarters(trackWidth, progress);
    // Nothing left to see: the rest of the slide is drawn as it stands.
    if (quarters == quartersAtEnd)
        return {to, 0, true};

    // The next quarter's boundary on the way (rounding turns at half a quarter), as a
    // share of the slide, then as a time through the inverse easing.
    const double rising = to > from ? 1 : -1;
    const double boundary = (quarters + 0.5 * rising) / (4.0 * trackWidth);
    const double share = std::clamp((boundary - from) / (to - from), 0.0, 1.0);
    const double nextT = easeInOutInverse(share);
    // Half a millisecond past the boundary, so the frame lands on the new step.
    const double untilMs = (nextT - t) * durationMs + 0.5;
    return {progress, std::max(kFrameMs, static_cast<int>(std::ceil(untilMs))), false};
}
