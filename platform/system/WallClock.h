#pragma once

// Wall-clock time in seconds since the Unix epoch. It can step back when the
// user or NTP sets the clock; callers must cope.
double wallClockSeconds();
