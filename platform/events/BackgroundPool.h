#pragma once

#include <functional>
#include <memory>

// The shared low-priority pool for blocking work (socket fetches, probes that may
// stall). Results go back to the main thread as values (see MainQueue.h).
//
// Built for a task a second: a submission wakes one idle thread once, after the
// lock is let go, so the thread never wakes only to block on the pool's lock (a
// second wake-up that a general-purpose pool pays on every task).
class BackgroundPool {
public:
    BackgroundPool(int maxThreads, int idleExpiryMs);
    // Waits for running tasks; see utilityPool() for the bounded wait at quit.
    ~BackgroundPool();
    BackgroundPool(const BackgroundPool&) = delete;
    BackgroundPool& operator=(const BackgroundPool&) = delete;

    // Runs the task on an idle thread, on a new one while fewer than maxThreads
    // exist, else when a thread comes free. Any thread may submit.
    void start(std::function<void()> task);

    // Tasks running right now.
    int activeThreadCount() const;
    // Threads alive, idle ones included.
    int threadCount() const;
    // True once nothing is queued or running; false if that took longer than ms.
    bool waitForDone(int ms);

private:
    struct State;
    static void work(const std::shared_ptr<State>& state);

    // Threads hold the state too, so one left running at quit never outlives it.
    std::shared_ptr<State> state_;
};

// The process's pool: at most 8 threads, an idle one ends after 30 s. Waited for
// (a few seconds at most) when the application object goes away.
BackgroundPool* utilityPool();
