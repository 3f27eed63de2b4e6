/*
 * Alternates real waiting with simulated time, so that fetch results are handled before the clock
 * jumps to the next due shot.
 */
#include "MonitorStepping.h"

#include "monitor/SystemMonitor.h"
#include "support/SteppedClock.h"

#include <QCoreApplication>
#include <QTest>

bool stepUntil(SteppedClock& clock, const SystemMonitor& m, const std::function<bool()>& done, qint64 limitMs)
{
    const qint64 until = clock.nowMs() + limitMs;
    for (;;) {
        // Giving up here is about real time, 30 s, and leaves the clock where it was.
        if (!QTest::qWaitFor([&] { return m.fetchesInFlight() == 0; }, 30000))
            return false;
        QCoreApplication::processEvents(); // the answers they posted
        if (done())
            return true;
        const std::optional<qint64> next = clock.nextDueMs();
        if (!next || *next > until) {
            clock.advance(until - clock.nowMs());
            return done();
        }
        clock.advance(*next - clock.nowMs());
    }
}
