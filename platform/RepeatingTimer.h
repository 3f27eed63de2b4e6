#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

// A repeating main-thread timer. Qt's nested menu and resize loops keep it firing.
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
    std::unique_ptr<QTimer> timer_;
};
