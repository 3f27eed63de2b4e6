#pragma once

// A share of a whole as drawn: below 0 or not a number is empty, above 1 is full.
inline double clamp01(double v)
{
    if (v <= 0 || v != v)
        return 0;
    return v > 1 ? 1 : v;
}
