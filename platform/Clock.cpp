/*
 * Backs Clock with Qt's timers and makes ClockTimer cancellable by giving each shot its own
 * context object.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

class SystemClock final : public Clock {
public:
    qint64 nowMs() const override
    {
        // The reference of a timer started just now is the current monotonic time.
        QElapsedTimer now;
        now.start();
        return now.msecsSinceReference();
    }
    void runAfter(int ms, Qt::TimerType type, QObject* context, std::function<void()> fn) override
    {
        QTimer::singleShot(ms, type, context, std::move(fn));
    }
};

Clock* setClock = nullptr;

} // namespace

Clock& Clock::app()
{
    static SystemClock system;
    return setClock ? *setClock : system;
}

void Clock::setApp(Clock* clock)
{
    setClock = clock;
}

void ClockTimer::start(int ms, std::function<void()> fire)
{
    pending_ = std::make_unique<QObject>();
    QObject* shot = pending_.get();
    Clock::app().runAfter(ms, type_, shot, [this, shot, fire = std::move(fire)]() mutable {
        if (pending_.get() != shot)
            return;
        // Moved out before the reset so the callback outlives its shot; no member is touched after
        // run(), which may restart or destroy the timer.
        const auto run = std::move(fire);
        pending_.reset(); // inactive while it runs, and free to start again
        run();
    });
}
