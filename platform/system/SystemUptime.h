#pragma once

// Seconds since the system started, not counting time spent suspended
// (CLOCK_MONOTONIC).
double systemUptimeSeconds();
