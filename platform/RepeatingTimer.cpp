/*
 * Owns at most one QTimer, whose presence is the running state: stop() deletes it and the queries
 * check for it first.
 */
#include "platform/RepeatingTimer.h"

void RepeatingTimer::start(int periodMs, QObject* context, std::function<void()> tick)
{
    auto timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(periodMs);
    QObject::connect(timer.get(), &QTimer::timeout, context, std::move(tick));
    timer->start();
    // The move deletes a previous timer, and its connection goes with it, so two schedules never
    // tick together.
    timer_ = std::move(timer);
}

void RepeatingTimer::stop()
{
    timer_.reset();
}

bool RepeatingTimer::isActive() const
{
    return timer_ && timer_->isActive();
}

int RepeatingTimer::periodMs() const
{
    return isActive() ? timer_->interval() : 0;
}

int RepeatingTimer::remainingMs() const
{
    return isActive() ? timer_->remainingTime() : -1;
}
