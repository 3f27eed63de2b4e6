/*
 * Joins the realtime clock's seconds and nanoseconds into one double.
 */
#include "platform/system/WallClock.h"

#include <time.h>

double wallClockSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
