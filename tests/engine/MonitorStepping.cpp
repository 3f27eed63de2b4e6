/*
 * Alternates between turns of the real event loop, where replies arrive, and jumps of the stepped
 * clock, where timers fall due.
 */
#include "MonitorStepping.h"

#include "engine/SystemMonitor.h"
#include "support/SteppedClock.h"

#include <QDeadlineTimer>
#include <QTest>

bool stepUntil(SteppedClock& clock, const SystemMonitor& m, const std::function<bool()>& done, qint64 limitMs,
               int fetchWaitMs)
{
    const qint64 until = clock.nowMs() + limitMs;
    const QDeadlineTimer realLimit(30000);
    while (!realLimit.hasExpired()) {
        (void)QTest::qWaitFor([&] { return m.fetchesInFlight() == 0; }, fetchWaitMs);
        if (QTest::qWaitFor(done, 10))
            return true;
        const std::optional<qint64> next = clock.nextDueMs();
        // With the limit at 5000 and the next shot at 6000, the clock stops at 5000, that shot
        // stays unfired and done gets one last look.
        if (!next || *next > until) {
            clock.advance(until - clock.nowMs());
            return QTest::qWaitFor(done, 10);
        }
        clock.advance(*next - clock.nowMs());
    }
    return false;
}
