#pragma once

#include <cmath>

// Quadratic ease in and out on 0-1, and its inverse: where an eased motion reaches a
// given share of its way, so a frame can be timed for the moment the drawing changes.
inline double easeInOut(double x)
{
    return x < 0.5 ? 2 * x * x : 1 - (2 - 2 * x) * (2 - 2 * x) / 2;
}

inline double easeInOutInverse(double y)
{
    return y <= 0.5 ? std::sqrt(y / 2) : 1 - std::sqrt((1 - y) * 2) / 2;
}
