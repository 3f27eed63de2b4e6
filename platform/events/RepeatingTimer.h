#pragma once

#include "platform/events/Clock.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// A repeating main-thread timer on the app's clock. Qt's nested menu and resize
// loops keep it firing. Ticks keep to the schedule set at the start: a late tick
// does not move the later ones; after one a whole period late, the schedule starts
// again from then, as Qt's own timers do.
// Starting it again replaces the running schedule; destroying it cancels it.
class RepeatingTimer {
public:
    RepeatingTimer() = default;
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    // First tick after one period. `context` going away also stops the ticks.
    void start(int periodMs, QObject* context, std::function<void()> tick);
    void stop();
    bool isActive() const;
    // The period of the running schedule; 0 when stopped.
    int periodMs() const;
    // Milliseconds until the next tick; -1 when stopped.
    int remainingMs() const;

private:
    void arm();

    int periodMs_ = 0;
    qint64 dueMs_ = 0;
    QPointer<QObject> context_;
    std::function<void()> tick_;
    const Clock* clock_ = nullptr; // the clock shot_ runs on
    std::unique_ptr<ClockShot> shot_;
};
