#include "platform/BackgroundPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <utility>

namespace {

QThreadPool* g_pool = nullptr;

// Every task here ends by itself well within this (a fetch's deadline is 3 s).
constexpr int kShutdownWaitMs = 5000;

void shutDownPool()
{
    // Runs before the application object is torn down, so tasks still in flight
    // can hand their results to it (they are then dropped with its event queue).
    // Quitting is bounded whatever a task does: one still running after the wait
    // is left to end with the process (deleting its pool would wait for it).
    if (!g_pool)
        return;
    QThreadPool* pool = std::exchange(g_pool, nullptr);
    if (pool->waitForDone(kShutdownWaitMs))
        delete pool;
}

} // namespace

QThreadPool* utilityPool()
{
    if (!g_pool) {
        g_pool = new QThreadPool;
        g_pool->setThreadPriority(QThread::LowPriority);
        // Fetches can each block for up to 3 s while ticks come every 0.5 s; the
        // monitor keeps at most 3 in flight, which leaves room for other work.
        g_pool->setMaxThreadCount(8);
        g_pool->setExpiryTimeout(30000);
        qAddPostRoutine(shutDownPool);
    }
    return g_pool;
}
