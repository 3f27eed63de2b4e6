#include "support/ThreadUser.h"

#include "platform/process/EndProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool exists(qint64 pid)
{
    return QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace

// A real child: a start time that is not its own leaves it running (its PID names
// another process now), its own ends it, and once it is reaped it is gone.
TEST(EndProcess, SignalsOnlyTheProcessThatStartedThen)
{
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(child.waitForStarted(5000));
    const qint64 pid = child.processId();
    const auto ticks = processStartTicks(pid);
    ASSERT_TRUE(ticks.has_value());

    EXPECT_EQ(endProcess(pid, *ticks + 1), EndOutcome::Gone);
    EXPECT_EQ(child.state(), QProcess::Running);
    EXPECT_TRUE(exists(pid));

    EXPECT_EQ(endProcess(pid, *ticks), EndOutcome::Asked);
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit); // ended by the signal

    EXPECT_EQ(endProcess(pid, *ticks), EndOutcome::Gone);
    EXPECT_EQ(endProcess(0, 0), EndOutcome::Gone);
}

TEST(EndProcess, AnotherUsersProcessIsRefused)
{
    const auto initTicks = processStartTicks(1);
    ASSERT_TRUE(initTicks.has_value());
    ThreadUser nobody;
    if (::geteuid() == 0 || ::getuid() == 0)
        GTEST_SKIP() << "no other user to run as";
    EXPECT_EQ(endProcess(1, *initTicks), EndOutcome::NotAllowed);
    EXPECT_EQ(endOutcomeMessage(EndOutcome::NotAllowed, QStringLiteral("init"), 1),
              QStringLiteral("init (PID 1) belongs to another user or to the system: it cannot be ended from here."));
    EXPECT_EQ(endOutcomeMessage(EndOutcome::Gone, QStringLiteral("sleep"), 4242),
              QStringLiteral("sleep (PID 4242) has already ended."));
}

// The name may hold spaces and parentheses; the fields are counted after the last one.
TEST(EndProcess, ReadsTheStartTimeAfterAnAwkwardName)
{
    QTemporaryDir proc;
    QDir().mkpath(proc.filePath(QStringLiteral("77")));
    QFile stat(proc.filePath(QStringLiteral("77/stat")));
    ASSERT_TRUE(stat.open(QIODevice::WriteOnly));
    stat.write("77 (a) b (c)) S 1 77 77 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 1 0 424242 1000 50 18446744073709551615\n");
    stat.close();
    EXPECT_EQ(processStartTicks(77, proc.path()), std::optional<quint64>(424242));
    EXPECT_EQ(processStartTicks(78, proc.path()), std::nullopt);
}
