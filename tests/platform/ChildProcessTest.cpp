#include "platform/session/ChildProcess.h"
#include "support/SteppedClock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

bool reaped(qint64 pid)
{
    return !QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Whether the process ignores SIGTERM yet, from the mask the kernel shows.
bool ignoresTerm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigIgn:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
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

TEST(ChildProcess, DestroyingDoesNotWaitAndKillsAStubbornChildAfterAGrace)
{
    auto child = std::make_unique<ChildProcess>(
        QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), QStringLiteral("trap '' TERM; sleep 30 & wait")});
    ASSERT_FALSE(child->launch());
    const qint64 pid = child->pid();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ignoresTerm(pid); }, 15000)); // the shell has set its trap
    SteppedClock clock;
    QElapsedTimer took;
    took.start();
    child.reset();
    EXPECT_LT(took.elapsed(), 1000);
    QTest::qWait(300);
    ASSERT_FALSE(reaped(pid)); // SIGTERM alone did not end it
    clock.advance(ChildProcess::terminateGraceMs - 1);
    QTest::qWait(100);
    ASSERT_FALSE(reaped(pid)) << "killed before the grace was over";
    // It would hold its port for good: after the grace it is killed and reaped.
    clock.advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reaped(pid); }, 15000));
}

// A stopped child never acts on SIGTERM by itself; it is continued so that it does.
TEST(ChildProcess, AStoppedChildEndsWhenLetGo)
{
    ChildProcess child(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_FALSE(child.launch());
    const qint64 pid = child.pid();
    ::kill(static_cast<pid_t>(pid), SIGSTOP);
    QTest::qWait(100);
    QElapsedTimer clock;
    clock.start();
    child.terminate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reaped(pid); }, 15000));
    EXPECT_LT(clock.elapsed(), ChildProcess::terminateGraceMs) << "ended by SIGTERM, not by the kill after the grace";
}

TEST(ChildProcess, KeepsTheLastLineOfItsErrors)
{
    const struct {
        const char* script;
        const char* lastLine;
    } cases[] = {
        {"echo 'brimlo-server: invalid interval' >&2; exit 2", "brimlo-server: invalid interval"},
        {"echo usage >&2; echo '  -h  help' >&2; printf '\\nbrimlo-server: cannot listen on 127.0.0.1 port 19191: Address already in use\\n\\n' >&2; exit 1",
         "brimlo-server: cannot listen on 127.0.0.1 port 19191: Address already in use"},
        {"printf 'no line end' >&2; exit 1", "no line end"},
        {"echo 'to standard output only'; exit 1", ""},
        {"exit 0", ""},
    };
    for (const auto& c : cases) {
        ChildProcess child(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(c.script)});
        QSignalSpy exited(&child, &ChildProcess::exited);
        ASSERT_FALSE(child.launch());
        ASSERT_TRUE(exited.wait(15000)) << c.script;
        EXPECT_EQ(child.lastErrorLine(), QString::fromUtf8(c.lastLine)) << c.script;
    }
    // A flood of errors keeps a bounded line, and the child is never held up by it.
    ChildProcess flood(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), QStringLiteral("head -c 4000000 /dev/zero | tr '\\0' x >&2; exit 1")});
    QSignalSpy exited(&flood, &ChildProcess::exited);
    ASSERT_FALSE(flood.launch());
    ASSERT_TRUE(exited.wait(20000));
    EXPECT_LE(flood.lastErrorLine().size(), 512);
    EXPECT_TRUE(flood.lastErrorLine().startsWith(QStringLiteral("xxx")));
}

// The parent-death signal belongs to the forking thread: a child started from a
// worker would be killed when that worker ends, so that is refused.
TEST(ChildProcess, LaunchesOnlyFromTheMainThread)
{
    ChildProcess child(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    std::optional<QString> failure;
    QThread* worker = QThread::create([&] { failure = child.launch(); });
    worker->start();
    ASSERT_TRUE(worker->wait(15000));
    delete worker;
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(QStringLiteral("main thread"))) << failure->toStdString();
    EXPECT_FALSE(child.isRunning());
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

// Output asked for is kept up to its limit; past that it is dropped, yet the child
// is not held up by a pipe nobody empties.
TEST(ChildProcess, KeepsItsOutputUpToTheLimit)
{
    constexpr qsizetype kLimit = 100000;
    const struct {
        const char* script;
        qsizetype kept;
        bool cut;
    } cases[] = {
        {"printf 'frame'; exit 3", 5, false},
        {"exit 0", 0, false},
        {"head -c 100000 /dev/zero", kLimit, false},
        {"head -c 100001 /dev/zero", kLimit, true},
        {"head -c 8000000 /dev/zero", kLimit, true},
    };
    for (const auto& c : cases) {
        ChildProcess child(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(c.script)});
        child.keepOutput(kLimit);
        QSignalSpy exited(&child, &ChildProcess::exited);
        ASSERT_FALSE(child.launch());
        ASSERT_TRUE(exited.wait(20000)) << c.script;
        EXPECT_EQ(child.output().size(), c.kept) << c.script;
        EXPECT_EQ(child.outputCut(), c.cut) << c.script;
    }
}
