#include "platform/events/BackgroundPool.h"

#include <QFile>
#include <QTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

long voluntarySwitches(pid_t tid)
{
    QFile f(QStringLiteral("/proc/self/task/%1/status").arg(tid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLong();
    return -1;
}

} // namespace

// The pool exists for a fetch a second: handing a task to an idle thread must wake
// it once. Waking it while the pool's lock is held makes it block on the lock and
// wake a second time, on every task.
TEST(BackgroundPool, ATaskWakesAnIdleThreadOnce)
{
    BackgroundPool pool(1, 60000);
    std::atomic<pid_t> worker{0};
    std::atomic<int> ran{0};
    auto task = [&] {
        worker = ::gettid();
        ran.fetch_add(1);
    };
    pool.start(task);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.load() == 1; }, 5000));

    constexpr int kTasks = 40;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const long before = voluntarySwitches(worker);
    for (int i = 2; i <= kTasks + 1; ++i) {
        pool.start(task);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ran.load() == i; }, 5000));
        // Lets the thread go back to waiting, so the next task finds it asleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const long switches = voluntarySwitches(worker) - before;
    EXPECT_EQ(pool.threadCount(), 1);
    // One wait per task; a thread that wakes twice per task would show about 2x.
    EXPECT_LE(switches, kTasks + 4) << "voluntary context switches for " << kTasks << " tasks";
}

// Blocking tasks each get a thread up to the cap; the rest queue, and every task
// submitted from any thread runs exactly once.
TEST(BackgroundPool, GrowsToItsCapQueuesTheRestAndLosesNothing)
{
    BackgroundPool pool(3, 60000);
    std::mutex gate;
    std::unique_lock held(gate);
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    for (int i = 0; i < 5; ++i)
        pool.start([&] {
            started.fetch_add(1);
            const std::lock_guard wait(gate);
            finished.fetch_add(1);
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load() == 3; }, 5000));
    EXPECT_EQ(pool.threadCount(), 3);
    EXPECT_EQ(pool.activeThreadCount(), 3);
    held.unlock();
    ASSERT_TRUE(pool.waitForDone(5000));
    EXPECT_EQ(finished.load(), 5);

    std::atomic<int> count{0};
    std::vector<std::thread> submitters;
    for (int t = 0; t < 4; ++t)
        submitters.emplace_back([&] {
            for (int i = 0; i < 250; ++i)
                pool.start([&] { count.fetch_add(1); });
        });
    for (auto& s : submitters)
        s.join();
    ASSERT_TRUE(pool.waitForDone(10000));
    EXPECT_EQ(count.load(), 1000);
    EXPECT_LE(pool.threadCount(), 3);
}

TEST(BackgroundPool, IdleThreadsEndAndANewTaskStartsOneAgain)
{
    BackgroundPool pool(2, 50);
    std::atomic<int> ran{0};
    pool.start([&] { ran.fetch_add(1); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.load() == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pool.threadCount() == 0; }, 5000));
    pool.start([&] { ran.fetch_add(1); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.load() == 2; }, 5000));
}

// Destroying the pool waits for what runs and lets idle threads go.
TEST(BackgroundPool, DestructionWaitsForRunningTasks)
{
    std::atomic<bool> done{false};
    {
        BackgroundPool pool(2, 60000);
        pool.start([] {});
        pool.start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            done = true;
        });
    }
    EXPECT_TRUE(done.load());
}
