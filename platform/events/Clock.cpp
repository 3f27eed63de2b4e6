/*
 * Supplies the app-wide clock and the restartable single shots that timers run on. Clock::app()
 * hands out a function-local system clock unless setApp() has put another in its place;
 * renewShot() compares addresses to notice the swap, so a ClockTimer moves to the current clock at
 * its next start. The system clock backs a shot with one reused QTimer, while a clock that keeps
 * the default newShot() gets one built on its own runAfter().
 */
#include "platform/events/Clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

// A shot through runAfter: a context object per start, dropped to cancel.
class ContextShot final : public ClockShot {
public:
    explicit ContextShot(Clock& clock) : clock_(clock) {}
    void start(int ms, Qt::TimerType type, std::function<void()> fire) override
    {
        // The new object exists before the old one is destroyed, so their addresses differ and a
        // callback from an earlier start fails the check below.
        pending_ = std::make_unique<QObject>();
        QObject* shot = pending_.get();
        clock_.runAfter(ms, type, shot, [this, shot, fire = std::move(fire)]() mutable {
            if (pending_.get() != shot)
                return;
            // Destroying the context can take this lambda and its captures with it, so the
            // callback moves to a local first.
            const auto run = std::move(fire);
            pending_.reset(); // inactive while it runs, and free to start again
            run();
        });
    }
    void stop() override { pending_.reset(); }
    bool isActive() const override { return pending_ != nullptr; }

private:
    Clock& clock_;
    std::unique_ptr<QObject> pending_;
};

class TimerShot final : public ClockShot {
public:
    TimerShot()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Moved out before the call, because the callback may call start(), which assigns
            // fire_.
            const auto run = std::move(fire_);
            fire_ = {};
            run();
        });
    }
    void start(int ms, Qt::TimerType type, std::function<void()> fire) override
    {
        fire_ = std::move(fire);
        timer_.setTimerType(type);
        timer_.start(ms);
    }
    void stop() override
    {
        timer_.stop();
        fire_ = {};
    }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

class SystemClock final : public Clock {
public:
    qint64 nowMs() const override
    {
        QElapsedTimer now;
        now.start();
        return now.msecsSinceReference();
    }
    void runAfter(int ms, Qt::TimerType type, QObject* context, std::function<void()> fn) override
    {
        QTimer::singleShot(ms, type, context, std::move(fn));
    }
    std::unique_ptr<ClockShot> newShot() override { return std::make_unique<TimerShot>(); }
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

std::unique_ptr<ClockShot> Clock::newShot()
{
    return std::make_unique<ContextShot>(*this);
}

void renewShot(const Clock*& clock, std::unique_ptr<ClockShot>& shot)
{
    Clock& app = Clock::app();
    if (shot && clock == &app)
        return;
    // Dropping the old shot cancels whatever it still had pending.
    shot = app.newShot();
    clock = &app;
}

void ClockTimer::start(int ms, std::function<void()> fire)
{
    renewShot(clock_, shot_);
    shot_->start(ms, type_, std::move(fire));
}
