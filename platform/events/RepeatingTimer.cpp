/*
 * Repeats a tick by chaining single shots, each aimed at an absolute due time, so small delays do
 * not add up. The shot's callback moves the due time on, arms the next shot and only then runs the
 * tick, so a stop() or start() inside the tick has the last word.
 */
#include "platform/events/RepeatingTimer.h"

#include "platform/events/Clock.h"

#include <algorithm>

void RepeatingTimer::start(int periodMs, QObject* context, std::function<void()> tick)
{
    periodMs_ = std::max(periodMs, 0);
    context_ = context;
    tick_ = std::move(tick);
    dueMs_ = Clock::app().nowMs() + periodMs_;
    arm();
}

void RepeatingTimer::arm()
{
    renewShot(clock_, shot_);
    const qint64 now = Clock::app().nowMs();
    shot_->start(int(std::max<qint64>(dueMs_ - now, 0)), Qt::PreciseTimer, [this] {
        if (!context_) {
            stop();
            return;
        }
        const qint64 now = Clock::app().nowMs();
        dueMs_ += periodMs_;
        // With a period of 100 and a tick due at 1000, firing at 1030 keeps 1100 as the next;
        // firing at 1150 gives 1250.
        if (dueMs_ < now)
            dueMs_ = now + periodMs_;
        const auto tick = tick_; // the tick may start the timer again or stop it
        arm();
        tick();
    });
}

void RepeatingTimer::stop()
{
    if (shot_)
        shot_->stop();
    context_ = nullptr;
    tick_ = {};
    periodMs_ = 0;
}

bool RepeatingTimer::isActive() const
{
    return shot_ && shot_->isActive();
}

int RepeatingTimer::periodMs() const
{
    return isActive() ? periodMs_ : 0;
}

int RepeatingTimer::remainingMs() const
{
    return isActive() ? int(std::max<qint64>(dueMs_ - Clock::app().nowMs(), 0)) : -1;
}
