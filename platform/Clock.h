#pragma once

#include <QObject>
#include <QtGlobal>

#include <functional>
#include <memory>

// Monotonic time and the timers that run on it. The app runs on the system's clock;
// a test sets a clock of its own and steps it, so grace periods, throttles and
// refreshes pass without waiting. One clock for the whole app: every part reads
// Clock::app() unless it was handed another.
class Clock {
public:
    Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    virtual ~Clock() = default;

    // Milliseconds on a monotonic scale with an arbitrary start.
    virtual qint64 nowMs() const = 0;
    double nowS() const { return double(nowMs()) / 1000.0; }

    // Runs fn on the main thread once `ms` have passed, unless `context` is destroyed
    // first. Call on the main thread.
    virtual void runAfter(int ms, Qt::TimerType type, QObject* context, std::function<void()> fn) = 0;
    // Precise under 2 s, coarse from there, as QTimer::singleShot chooses.
    void runAfter(int ms, QObject* context, std::function<void()> fn)
    {
        runAfter(ms, ms >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer, context, std::move(fn));
    }

    // The system's clock, or the one a test set; setApp(nullptr) goes back to the system's.
    static Clock& app();
    static void setApp(Clock* clock);
};

// A single-shot timer on a clock. Starting it again replaces the pending shot;
// destroying it cancels it.
class ClockTimer {
public:
    explicit ClockTimer(Qt::TimerType type = Qt::CoarseTimer) : type_(type) {}
    ClockTimer(const ClockTimer&) = delete;
    ClockTimer& operator=(const ClockTimer&) = delete;

    // The clock is read at each start, so a timer made before a test set its clock follows it.
    void start(int ms, std::function<void()> fire);
    void stop() { pending_.reset(); }
    bool isActive() const { return pending_ != nullptr; }

private:
    Qt::TimerType type_;
    // The pending shot's context: dropping it cancels the shot.
    std::unique_ptr<QObject> pending_;
};
