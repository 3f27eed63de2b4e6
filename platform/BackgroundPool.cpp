#include "platform/BackgroundPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace {

QThreadPool* g_pool = nullptr;

void shutDownPool()
{
    // Runs before the application object is torn down, so tasks still in flight
    // can hand their results to it (they are then dropped with its event queue).
    if (!g_pool)
        return;
    g_pool->waitForDone();
    delete g_pool;
    g_pool = nullptr;
}

} // namespace

QThreadPool* utilityPool()
{
    if (!g_pool) {
        g_pool = new QThreadPool;
        g_pool->setThreadPriority(QThread::LowPriority);
        // Fetches can each block for up to 1.5 s while ticks come every 0.5 s;
        // enough threads keep the queue from growing behind a silent peer.
        g_pool->setMaxThreadCount(8);
        g_pool->setExpiryTimeout(30000);
        qAddPostRoutine(shutDownPool);
    }
    return g_pool;
}
