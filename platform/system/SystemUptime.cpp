/*
 * Reads the monotonic clock as fractional seconds, 0 on failure.
 */
#include "platform/system/SystemUptime.h"

#include <ctime>

double systemUptimeSeconds()
{
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}
