/*
 * Starts the bundled server as a child process, learns its port from the first line it prints, and
 * polls it with fetchViaSocket and decodeSample until one sample decodes. The child is stopped
 * before any figure is checked. Total memory has to match what the kernel reports; the other
 * figures only have to be plausible for a real machine.
 */
#include "engine/SampleDecoder.h"
#include "engine/SampleFetch.h"
#include "support/TestPaths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The kernel counts in units of 1024 bytes, so a total of 16000000 kB returns 16384000000. An
// unreadable file or a missing line gives 0, which does not match a real sample.
quint64 memTotalBytes()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const auto m = QRegularExpression(QStringLiteral("MemTotal:\\s+(\\d+) kB")).match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toULongLong() * 1024 : 0;
}

} // namespace

// The app's own fetch and decoder against the server it ships with, not a stand-in.
TEST(RealServer, TheAppsFetchReadsAndDecodesItsSamples)
{
    const QString server = bundleDir() + QStringLiteral("/Contents/MacOS/macmon");
    ASSERT_TRUE(QFile::exists(server)) << server.toStdString();

    QProcess proc;
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc.start(server, {QStringLiteral("serve"), QStringLiteral("--port"), QStringLiteral("0"),
                        QStringLiteral("-i"), QStringLiteral("500")});
    ASSERT_TRUE(proc.waitForStarted(5000));
    ASSERT_TRUE(proc.waitForReadyRead(10000));
    const auto line = QString::fromUtf8(proc.readLine());
    // Port 0 leaves the choice to the server, so its output is the only source for the number. A
    // line ending in ":4321" gives 4321; the trailing \s* takes in the newline that readLine
    // keeps.
    const auto m = QRegularExpression(QStringLiteral(":(\\d+)\\s*$")).match(line);
    ASSERT_TRUE(m.hasMatch()) << line.toStdString();
    const auto port = static_cast<quint16>(m.captured(1).toUInt());

    // The first sample takes a moment; until then the server answers 503.
    std::optional<ServerSample> sample;
    // A failed fetch and a body that does not decode both leave sample empty and lead to another
    // try.
    for (QDeadlineTimer deadline(15000); !sample && !deadline.hasExpired(); QThread::msleep(100)) {
        if (const auto body = fetchViaSocket(port))
            sample = decodeSample(*body);
    }
    // Comes before the assertions because a failed ASSERT returns from the test at once.
    proc.terminate();
    EXPECT_TRUE(proc.waitForFinished(5000));

    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->memory.ramTotal, memTotalBytes());
    EXPECT_GT(sample->memory.ramUsage, 0u);
    EXPECT_GE(sample->cpuUsagePct, 0.0);
    EXPECT_LE(sample->cpuUsagePct, 1.0);
    ASSERT_TRUE(sample->soc.has_value());
    EXPECT_GE(sample->soc->pcpuCores, 1);
    EXPECT_FALSE(sample->soc->chipName.isEmpty());
    // What this machine has, and nothing it does not: no cluster or GPU of no cores.
    const QString cores = sample->soc->coreLabel();
    EXPECT_FALSE(cores.isEmpty());
    // Catches labels such as "0E+8P" at the start and "4E+0P" further in.
    EXPECT_FALSE(cores.startsWith(QLatin1Char('0')) || cores.contains(QStringLiteral("+0"))) << cores.toStdString();
}
