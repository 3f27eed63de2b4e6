/*
 * Covers the process list from the server's JSON to the polling that keeps it fresh. The
 * ProcessList tests decode recorded documents and check sorting and formatting without a
 * connection. The ProcessWatch tests then want() and release() scopes against a loopback server
 * and count its connections to see when a request was made. Periods pass on a stepped clock, while
 * replies arrive in real time, so the tests wait for a fetch to end before moving the clock. The
 * last test uses the shipped server and compares its row for this process with what the kernel
 * says.
 */
#include "LoopbackServer.h"
#include "MonitorFixture.h"
#include "support/SteppedClock.h"
#include "support/TestPaths.h"

#include "engine/ProcessWatch.h"
#include "platform/events/BackgroundPool.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {

// An upper bound in real time; the waits return as soon as their condition holds.
constexpr int kWaitMs = 10000;

QByteArray processesReply()
{
    return "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + readFixture(QStringLiteral("processes.json"));
}

QStringList namesOf(const QList<ProcessRow>& rows)
{
    QStringList names;
    for (const ProcessRow& row : rows)
        names << row.name;
    return names;
}

} // namespace

TEST(ProcessList, DecodesTheServersDocumentAndNothingElse)
{
    const auto list = decodeProcessList(readFixture(QStringLiteral("processes.json")));
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->cpus, 4);
    EXPECT_EQ(list->total, 57);
    EXPECT_FALSE(list->gpuMeasured);
    ASSERT_EQ(list->rows.size(), 5);
    const ProcessRow& firefox = list->rows[0];
    EXPECT_EQ(firefox.pid, 4100);
    EXPECT_EQ(firefox.user, QStringLiteral("ada"));
    EXPECT_DOUBLE_EQ(firefox.cpu, 23.4);
    EXPECT_EQ(firefox.rssBytes, 1288490188);
    EXPECT_EQ(firefox.startTicks, 90210u);
    EXPECT_FALSE(firefox.gpu.has_value());
    EXPECT_TRUE(list->rows[4].user.isEmpty()); // ended before its owner was looked up

    // One row with a gpu figure is enough to count the GPU as measured. The row has no user,
    // memory or start time, and the document no total, yet it still decodes.
    const auto withGpu = decodeProcessList(R"({"cpus":2,"processes":[{"pid":9,"name":"game","cpu":1,"gpu":61.5}]})");
    ASSERT_TRUE(withGpu.has_value());
    EXPECT_TRUE(withGpu->gpuMeasured);
    EXPECT_EQ(withGpu->rows.value(0).gpu, std::optional<double>(61.5));

    // In turn: no process list, an array at the top, text cut short, and an object where the list
    // should be an array.
    for (const QByteArray& bad : {QByteArray("{\"cpus\":2}"), QByteArray("[1,2]"), QByteArray("{\"processes\":"),
                                 QByteArray("{\"processes\":{}}")})
        EXPECT_FALSE(decodeProcessList(bad).has_value()) << bad.constData();
}

TEST(ProcessList, TopRowsAndTheirTexts)
{
    const auto list = decodeProcessList(readFixture(QStringLiteral("processes.json")));
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(namesOf(topProcesses(*list, ProcessOrder::Cpu, 3)),
              (QStringList{"cc1plus", "firefox", "Xorg"}));
    EXPECT_EQ(namesOf(topProcesses(*list, ProcessOrder::Memory, 3)),
              (QStringList{"firefox", "cc1plus", "Xorg"}));
    // Asking for more rows than there are gives them all.
    EXPECT_EQ(topProcesses(*list, ProcessOrder::Cpu, 99).size(), 5);

    // Below ten per cent one decimal is kept, but 9.96 would round to 10.0 and so is shown as a
    // whole number. Values above 100 are not capped.
    const std::pair<double, QString> cpu[] = {{23.4, "23%"}, {0.44, "0.4%"}, {9.96, "10%"}, {250, "250%"}};
    for (const auto& [value, text] : cpu)
        EXPECT_EQ(processCpuText(value), text) << value;
    // Units are steps of 1024: 157286400 / 1048576 = 150 MB. 1020 MB is already shown in the next
    // unit, as 1020 / 1024 = 0.996 rounds to 1.0 GB.
    const std::pair<qint64, QString> memory[] = {
        {1288490188, "1.2 GB"}, {157286400, "150 MB"}, {655360, "640 KB"}, {1020LL * 1024 * 1024, "1.0 GB"}};
    for (const auto& [bytes, text] : memory)
        EXPECT_EQ(processMemoryText(bytes), text) << bytes;
}

// Asked only while wanted: the menu's scope takes the busiest three of each order,
// a table's takes all; the last release stops the asking and forgets the list.
TEST(ProcessWatch, AsksOnlyWhileWantedAtTheInterval)
{
    SteppedClock clock;
    LoopbackServer server;
    server.setReply(processesReply());
    ProcessWatch watch(server.port(), [] { return qint64(1000); });

    // Five periods go by with no view asking, and no connection may be made.
    clock.advance(5000);
    EXPECT_EQ(server.connections(), 0);
    EXPECT_FALSE(watch.isPolling());

    watch.want(ProcessWatch::Scope::Top);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.list().has_value(); }, kWaitMs));
    // The top scope needs one request for each order, processor and memory, and the list appears
    // when both are in. The memory request is the later one, which is why lastRequest() shows it.
    EXPECT_EQ(server.connections(), 2);
    EXPECT_TRUE(server.lastRequest().startsWith("GET /processes?sort=memory&limit=3 HTTP/1.0\r\n"))
        << server.lastRequest().constData();
    // The served list repeats itself for both orders: each process is kept once.
    EXPECT_EQ(watch.list()->rows.size(), 5);

    // A second view widens the scope at once: every process, one request.
    watch.want(ProcessWatch::Scope::All);
    // The clock has not moved since the first fetch, so this third request comes from the wider
    // scope and not from a period running out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections() == 3; }, kWaitMs));
    EXPECT_TRUE(server.lastRequest().startsWith("GET /processes HTTP/1.0\r\n")) << server.lastRequest().constData();

    // One period on, one more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.isFetching(); }, kWaitMs));
    // Moved once the fetch is over, so that the fourth connection can come from nothing but the
    // period.
    clock.advance(1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections() == 4; }, kWaitMs));

    QSignalSpy changed(&watch, &ProcessWatch::listChanged);
    watch.release(ProcessWatch::Scope::All);
    // The first view still holds its own scope, so giving up the wider one does not stop the
    // polling.
    EXPECT_TRUE(watch.isPolling());
    watch.release(ProcessWatch::Scope::Top);
    EXPECT_FALSE(watch.isPolling());
    EXPECT_FALSE(watch.list().has_value());
    EXPECT_GE(changed.count(), 1);
    clock.advance(10000);
    // Lets background work finish before counting; a request still waiting in the pool would
    // otherwise be missed.
    ASSERT_TRUE(utilityPool()->waitForDone(kWaitMs));
    EXPECT_EQ(server.connections(), 4);
    // A fetch that was under way as the last view let go brings no list back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watch.isFetching(); }, kWaitMs));
    EXPECT_FALSE(watch.list().has_value());
    watch.release(ProcessWatch::Scope::Top); // one too many changes nothing
    // The count of views stops at zero. If it went below, the next want() would merely bring it
    // back to zero and start nothing.
    EXPECT_EQ(watch.wanted(), 0);
}

TEST(ProcessWatch, AServerThatStopsAnsweringLeavesNoList)
{
    SteppedClock clock;
    LoopbackServer server;
    server.setReply(processesReply());
    ProcessWatch watch(server.port(), [] { return qint64(1000); });
    watch.want(ProcessWatch::Scope::All);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.list().has_value(); }, kWaitMs));

    // An answer that is not a process list has to clear the old one, so that no view goes on
    // showing stale rows.
    server.setReply("HTTP/1.0 404 Not Found\r\n\r\nno such page");
    // The fetch already under way could still carry the good reply, so it is waited out before the
    // next period starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.isFetching(); }, kWaitMs));
    clock.advance(1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watch.list().has_value(); }, kWaitMs));
}

// A view that lets go and another that asks at once, while the first fetch is under
// way, get a list without waiting a period.
TEST(ProcessWatch, AskedAgainWhileTheLastFetchIsUnderWayGetsAListAtOnce)
{
    SteppedClock clock;
    LoopbackServer server;
    server.setReply(processesReply());
    ProcessWatch watch(server.port(), [] { return qint64(1000); });
    watch.want(ProcessWatch::Scope::All);
    // want() starts its fetch before it returns. With no event loop turn in between, the release
    // and the second want() both fall within that fetch.
    ASSERT_TRUE(watch.isFetching());
    watch.release(ProcessWatch::Scope::All);
    watch.want(ProcessWatch::Scope::All);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.list().has_value(); }, kWaitMs));
    // The fetch begun for the first view is one connection and the one for the second view
    // another. The clock is never advanced here, so neither can come from a period.
    EXPECT_EQ(server.connections(), 2);
}

// The shipped server's list holds this very process, owned by its user, with the
// start time the kernel gives it.
TEST(ProcessWatch, ReadsTheRealServersList)
{
    const QString path = bundleDir() + QStringLiteral("/Contents/MacOS/macmon");
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    QProcess proc;
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system choose a free port. The server prints its address on the first line,
    // and the digits after the last colon are the port.
    proc.start(path, {QStringLiteral("serve"), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("-i"),
                      QStringLiteral("500")});
    ASSERT_TRUE(proc.waitForStarted(5000));
    ASSERT_TRUE(proc.waitForReadyRead(10000));
    const auto line = QString::fromUtf8(proc.readLine());
    const auto m = QRegularExpression(QStringLiteral(":(\\d+)\\s*$")).match(line);
    ASSERT_TRUE(m.hasMatch()) << line.toStdString();

    ProcessWatch watch(static_cast<quint16>(m.captured(1).toUInt()), [] { return qint64(500); });
    watch.want(ProcessWatch::Scope::All);
    // Kept in a variable so that the server is stopped before a failed assertion can leave the
    // test.
    const bool listed = QTest::qWaitFor([&] { return watch.list().has_value(); }, kWaitMs);
    proc.terminate();
    proc.waitForFinished(5000);
    ASSERT_TRUE(listed);

    const ProcessList& list = *watch.list();
    EXPECT_GE(list.cpus, 1);
    EXPECT_GE(list.total, list.rows.size());
    const auto self = std::find_if(list.rows.cbegin(), list.rows.cend(),
                                   [](const ProcessRow& r) { return r.pid == ::getpid(); });
    ASSERT_NE(self, list.rows.cend());
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(self->user, QString::fromLocal8Bit(pw->pw_name));
    QFile stat(QStringLiteral("/proc/self/stat"));
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    const QByteArray text = stat.readAll();
    // The second field, the program's name in brackets, may itself hold spaces or brackets, so the
    // split starts after the last ')' and the space behind it. The first piece is then field 3,
    // which puts field 22 at index 19.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    EXPECT_EQ(self->startTicks, fields.value(19).toULongLong()); // field 22
    EXPECT_GT(self->rssBytes, 0);
}
