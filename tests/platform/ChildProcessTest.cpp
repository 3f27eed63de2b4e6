#include "platform/ChildProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

bool reaped(qint64 pid)
{
    return !QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace

TEST(ChildProcess, LaunchFailureIsReadable)
{
    ChildProcess child(QStringLiteral("/nonexistent/macmon"), {});
    const auto failure = child.launch();
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->isEmpty());
    EXPECT_FALSE(child.isRunning());
}

TEST(ChildProcess, OutputNobodyReadsDoesNotStallTheChild)
{
    // Far more than a pipe holds: with unread pipes this child would block forever.
    ChildProcess child(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("head -c 4000000 /dev/zero; head -c 4000000 /dev/zero >&2")});
    QSignalSpy exited(&child, &ChildProcess::exited);
    ASSERT_FALSE(child.launch());
    EXPECT_TRUE(exited.wait(20000));
}

TEST(ChildProcess, TerminateNeitherWaitsNorReportsAnExit)
{
    ChildProcess child(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    QSignalSpy exited(&child, &ChildProcess::exited);
    ASSERT_FALSE(child.launch());
    const qint64 pid = child.pid();
    ASSERT_GT(pid, 0);
    child.terminate();
    EXPECT_FALSE(child.isRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return reaped(pid); }, 15000));
    EXPECT_EQ(exited.count(), 0);
}

TEST(ChildProcess, DestroyingLetsAStubbornChildLive)
{
    auto child = std::make_unique<ChildProcess>(
        QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), QStringLiteral("trap '' TERM; sleep 30 & wait")});
    ASSERT_FALSE(child->launch());
    const qint64 pid = child->pid();
    QTest::qWait(200); // let the shell set its trap
    QElapsedTimer clock;
    clock.start();
    child.reset();
    EXPECT_LT(clock.elapsed(), 1000);
    QTest::qWait(300);
    ASSERT_FALSE(reaped(pid)); // not killed
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reaped(pid); }, 15000));
}

TEST(ChildProcess, IdsAreNeverReused)
{
    const ChildProcess a(QStringLiteral("/bin/true"), {});
    quint64 previous = a.id();
    for (int i = 0; i < 3; ++i) {
        const ChildProcess b(QStringLiteral("/bin/true"), {});
        EXPECT_GT(b.id(), previous);
        previous = b.id();
    }
}
