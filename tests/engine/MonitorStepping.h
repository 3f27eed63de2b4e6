#pragma once

#include <QtGlobal>

#include <functional>

class SteppedClock;
class SystemMonitor;

// Runs the clock from one due shot to the next until `done` holds. Before each step
// the monitor's fetches come back, or `fetchWaitMs` pass for those a silent peer holds,
// and the real world gets a moment (a server starting, a process ending take real
// time). False if `done` does not hold before `limitMs` of the clock's time (the clock
// then stands at that limit) or 30 s of real time.
bool stepUntil(SteppedClock& clock, const SystemMonitor& m, const std::function<bool()>& done, qint64 limitMs,
               int fetchWaitMs = 30000);

// A limit for what waits on real processes rather than on the clock.
inline constexpr qint64 kClockUnbounded = qint64(1) << 40;
