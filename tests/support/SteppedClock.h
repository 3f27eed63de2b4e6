#pragma once

#include "platform/events/Clock.h"

#include <QPointer>

#include <optional>
#include <vector>

// A clock that stands still until the test steps it; while it lives it is the app's.
// Stepping runs the shots that fall due, in their order, each at its own time.
class SteppedClock final : public Clock {
public:
    SteppedClock() { Clock::setApp(this); }
    ~SteppedClock() override { Clock::setApp(nullptr); }

    qint64 nowMs() const override { return nowMs_; }
    void runAfter(int ms, Qt::TimerType type, QObject* context, std::function<void()> fn) override;

    // Moves time on by `ms`, running every shot due meanwhile (also those the shots start).
    void advance(qint64 ms);
    // Shots still to come.
    int pending() const;
    // When the next shot falls due; none when none is pending.
    std::optional<qint64> nextDueMs() const;

private:
    struct Shot {
        qint64 dueMs;
        quint64 order;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    qint64 nowMs_ = 1'000'000; // well past zero, as a system's uptime is
    quint64 nextOrder_ = 0;
    std::vector<Shot> shots_;
};
