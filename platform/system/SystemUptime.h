#pragma once

// Seconds since the system started, not counting time spent suspended
// (CLOCK_MONOTONIC). Unlike the wall clock it never steps, so intervals are timed by it.
double systemUptimeSeconds();
