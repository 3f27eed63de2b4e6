#pragma once

#include <QtGlobal>

#include <functional>

class SteppedClock;
class SystemMonitor;

// Runs the clock from one due shot to the next, each once the monitor's fetches are
// back (they take real time), until `done` holds; false if it does not before
// `limitMs` of the clock's time have passed, the clock then standing at that limit.
bool stepUntil(SteppedClock& clock, const SystemMonitor& m, const std::function<bool()>& done, qint64 limitMs);
