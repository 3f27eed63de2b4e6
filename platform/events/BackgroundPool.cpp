#include "platform/events/BackgroundPool.h"

#include <QCoreApplication>

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>

struct BackgroundPool::State {
    std::mutex mutex;
    std::condition_variable wake;    // a task was queued, or the pool is stopping
    std::condition_variable changed; // a task ended or a thread left
    std::deque<std::function<void()>> queue;
    int maxThreads = 1;
    std::chrono::milliseconds idleExpiry{0};
    int threads = 0;
    int idle = 0;
    int active = 0;
    bool stopping = false;
};

BackgroundPool::BackgroundPool(int maxThreads, int idleExpiryMs) : state_(std::make_shared<State>())
{
    state_->maxThreads = std::max(1, maxThreads);
    state_->idleExpiry = std::chrono::milliseconds(idleExpiryMs);
}

BackgroundPool::~BackgroundPool()
{
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->wake.notify_all();
    state_->changed.wait(lock, [this] { return state_->threads == 0; });
}

void BackgroundPool::start(std::function<void()> task)
{
    State& s = *state_;
    bool wakeOne = false;
    bool spawn = false;
    {
        const std::lock_guard lock(s.mutex);
        s.queue.push_back(std::move(task));
        // Idle threads not yet woken for an earlier task take this one; otherwise a
        // new thread, while the cap allows.
        if (static_cast<int>(s.queue.size()) <= s.idle)
            wakeOne = true;
        else if (s.threads < s.maxThreads) {
            ++s.threads;
            spawn = true;
        }
    }
    if (wakeOne)
        s.wake.notify_one();
    if (spawn)
        std::thread(&BackgroundPool::work, state_).detach();
}

void BackgroundPool::work(const std::shared_ptr<State>& state)
{
    State& s = *state;
    pthread_setname_np(pthread_self(), "Brimlo pool");
    // Utility priority: the pool's work yields to the main thread and to the desktop.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);

    std::unique_lock lock(s.mutex);
    while (true) {
        if (!s.queue.empty()) {
            std::function<void()> task = std::move(s.queue.front());
            s.queue.pop_front();
            ++s.active;
            lock.unlock();
            task();
            task = nullptr; // captures go on this thread, before the pool counts it done
            lock.lock();
            --s.active;
            if (s.active == 0 && s.queue.empty())
                s.changed.notify_all();
            continue;
        }
        if (s.stopping)
            break;
        ++s.idle;
        const bool woken = s.wake.wait_for(lock, s.idleExpiry, [&s] { return !s.queue.empty() || s.stopping; });
        --s.idle;
        if (!woken)
            break;
    }
    --s.threads;
    s.changed.notify_all();
}

int BackgroundPool::activeThreadCount() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->active;
}

int BackgroundPool::threadCount() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->threads;
}

bool BackgroundPool::waitForDone(int ms)
{
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::milliseconds(ms),
                                    [this] { return state_->active == 0 && state_->queue.empty(); });
}

namespace {

BackgroundPool* g_pool = nullptr;

// Every task here ends by itself well within this (a fetch's deadline is 3 s).
constexpr int kShutdownWaitMs = 5000;

void shutDownPool()
{
    // Runs before the application object is torn down, so tasks still in flight
    // can hand their results to it (they are then dropped with its event queue).
    // Quitting is bounded whatever a task does: a pool whose task still runs after
    // the wait is left to end with the process (deleting it would wait for it).
    if (!g_pool)
        return;
    BackgroundPool* pool = std::exchange(g_pool, nullptr);
    if (pool->waitForDone(kShutdownWaitMs))
        delete pool;
}

} // namespace

BackgroundPool* utilityPool()
{
    if (!g_pool) {
        // Fetches can each block for up to 3 s while ticks come every 0.5 s; the
        // monitor keeps at most 3 in flight, which leaves room for other work.
        g_pool = new BackgroundPool(8, 30000);
        qAddPostRoutine(shutDownPool);
    }
    return g_pool;
}
