#pragma once

#include <QObject>
#include <QtGlobal>

#include <functional>
#include <memory>

class ClockShot;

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

    // One shot at a time, started again in place: the system's clock keeps one QTimer
    // for it, where a fresh single shot per start would post its own deletion each time.
    virtual std::unique_ptr<ClockShot> newShot();

    // The system's clock, or the one a test set; setApp(nullptr) goes back to the system's.
    static Clock& app();
    static void setApp(Clock* clock);
};

// A shot that can be started again, replacing the pending one, or stopped.
class ClockShot {
public:
    ClockShot() = default;
    ClockShot(const ClockShot&) = delete;
    ClockShot& operator=(const ClockShot&) = delete;
    virtual ~ClockShot() = default;

    virtual void start(int ms, Qt::TimerType type, std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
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
    void stop()
    {
        if (shot_)
            shot_->stop();
    }
    bool isActive() const { return shot_ && shot_->isActive(); }

private:
    Qt::TimerType type_;
    const Clock* clock_ = nullptr; // the clock shot_ runs on
    std::unique_ptr<ClockShot> shot_;
};

// The shot for a timer that starts now: the one it has while the app's clock is the
// same, else a new one on the app's clock.
void renewShot(const Clock*& clock, std::unique_ptr<ClockShot>& shot);
