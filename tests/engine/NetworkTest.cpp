#include "LoopbackServer.h"
#include "MonitorFixture.h"

#include "engine/NetworkRate.h"
#include "platform/system/NetworkCounters.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const InterfaceBytes& i, std::ostream* os)
{
    *os << i.nameView() << ' ' << i.rx << ' ' << i.tx;
}

namespace {

constexpr double MiB = 1048576.0;

InterfaceBytes interface(std::string_view name, std::uint64_t rx, std::uint64_t tx)
{
    InterfaceBytes i;
    i.nameSize = static_cast<std::uint8_t>(std::min(name.size(), sizeof i.name));
    std::copy_n(name.data(), i.nameSize, i.name);
    i.rx = rx;
    i.tx = tx;
    return i;
}

// /proc/net/dev's text for these interfaces, with its two header lines and loopback.
QByteArray netDev(const NetworkInterfaces& interfaces)
{
    QByteArray text =
        "Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs "
        "drop fifo colls carrier compressed\n"
        "    lo: 9876543210  120394    0    0    0     0          0         0 9876543210  120394    0 "
        "   0    0     0       0          0\n";
    for (const InterfaceBytes& i : interfaces)
        text += QByteArray(i.name, i.nameSize).rightJustified(6) + ": " + QByteArray::number(i.rx) +
                " 10 0 0 0 0 0 0 " + QByteArray::number(i.tx) + " 20 0 0 0 0 0 0\n";
    return text;
}

void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

} // namespace

TEST(NetworkCounters, EveryInterfaceButLoopback)
{
    // eth0, ifb0 and a long name written without a space after the colon.
    NetworkCounterFile recorded(fixturePath(QStringLiteral("proc")));
    NetworkInterfaces read;
    ASSERT_TRUE(recorded.read(read));
    EXPECT_EQ(read, (NetworkInterfaces{interface("eth0", 6000000000000u, 300000000000u),
                                       interface("ifb0", 0, 0), interface("wlp0s20f3long", 1000, 2000)}));

    const std::pair<QByteArray, NetworkInterfaces> cases[] = {
        {"", {}},
        {"  lo: 5 0 0 0 0 0 0 0 7 0 0 0 0 0 0 0\n", {}},
        {"eth0: 5 0 0 0 0 0 0 0 7 0 0 0 0 0 0 0", {interface("eth0", 5, 7)}}, // no trailing newline
        {"eth0: 5 0 0\nbr0: 1 0 0 0 0 0 0 0 2 0 0 0 0 0 0 0\n", {interface("br0", 1, 2)}}, // a cut-off line
        {"veth1: 18446744073709551615 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n",
         {interface("veth1", 18446744073709551615u, 1)}},
        // Longer than the kernel makes them: cut to its 15 bytes.
        {"a23456789012345678: 3 0 0 0 0 0 0 0 4 0 0 0 0 0 0 0\n", {interface("a23456789012345", 3, 4)}},
    };
    for (const auto& [text, interfaces] : cases)
        EXPECT_EQ(parseProcNetDev(text), interfaces) << text.constData();

    NetworkCounterFile missing(QStringLiteral("/nonexistent"));
    read = {interface("stale", 1, 1)};
    EXPECT_FALSE(missing.read(read));
    EXPECT_TRUE(read.empty());
}

TEST(NetworkCounters, AKeptFileReadsFreshCountersEachTime)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("net")));
    NetworkCounterFile counters(root.path());
    NetworkInterfaces read;
    EXPECT_FALSE(counters.read(read)); // not there yet

    const QString dev = root.filePath(QStringLiteral("net/dev"));
    writeFile(dev, "eth0: 5 0 0 0 0 0 0 0 7 0 0 0 0 0 0 0\n");
    ASSERT_TRUE(counters.read(read));
    EXPECT_EQ(read, NetworkInterfaces{interface("eth0", 5, 7)});
    // Rewritten in place, then longer than several stack buffers.
    writeFile(dev, "eth0: 6 0 0 0 0 0 0 0 8 0 0 0 0 0 0 0\n");
    ASSERT_TRUE(counters.read(read));
    EXPECT_EQ(read, NetworkInterfaces{interface("eth0", 6, 8)});
    NetworkInterfaces many;
    for (int i = 0; i < 1000; ++i)
        many.push_back(interface("eth" + std::to_string(i), 1, 2));
    writeFile(dev, netDev(many));
    ASSERT_TRUE(counters.read(read));
    EXPECT_EQ(read, many);
}

TEST(NetworkRate, RatesAndTheMovingPeak)
{
    NetworkRateState s;
    const auto eth0 = [](std::uint64_t rx, std::uint64_t tx) {
        return NetworkInterfaces{interface("eth0", rx, tx)};
    };

    // The first reading only sets the base.
    EXPECT_FALSE(advanceNetworkRate(s, eth0(1000, 500), 100.0));

    // 4 MiB more received over 2 s: 2 MiB/s, below the initial peak, which shrinks.
    auto r = advanceNetworkRate(s, eth0(1000 + 4 * 1048576ull, 500), 102.0);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->downBps, 2 * MiB);
    EXPECT_DOUBLE_EQ(r->upBps, 0);
    EXPECT_DOUBLE_EQ(s.peakBps, 2 * MiB * 1.2);
    EXPECT_DOUBLE_EQ(r->downRatio, 1 / 1.2);

    // A quieter second lowers the peak by 0.5 %.
    const double before = s.peakBps;
    r = advanceNetworkRate(s, eth0(1000 + 5 * 1048576ull, 500), 103.0);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(s.peakBps, before * 0.995);

    // A long quiet spell brings it down to 1 MiB/s and no further.
    double t = 103;
    for (int i = 0; i < 2000; ++i)
        advanceNetworkRate(s, s.last, ++t);
    EXPECT_DOUBLE_EQ(s.peakBps, MiB);
}

// Each interface counts what it moved between two readings; one that arrives
// carrying its history (moved into this namespace), leaves or starts counting
// again adds nothing of it.
TEST(NetworkRate, InterfacesThatComeGoOrResetAddOnlyTheirTraffic)
{
    constexpr std::uint64_t history = 205 * 1048576ull;
    struct Case {
        const char* name;
        NetworkInterfaces next; // a second after {eth0 1000/1000, wlan0 5000/5000}
        double downBps;
        double upBps;
    };
    const Case cases[] = {
        {"unchanged", {interface("eth0", 1000, 1000), interface("wlan0", 5000, 5000)}, 0, 0},
        {"both moved", {interface("eth0", 1300, 1100), interface("wlan0", 5030, 5010)}, 330, 110},
        {"one arrived with its history",
         {interface("eth0", 1300, 1100), interface("usb0", history, history), interface("wlan0", 5000, 5000)},
         300,
         100},
        {"one arrived first in the list",
         {interface("veth9", history, 7), interface("eth0", 1300, 1100), interface("wlan0", 5000, 5000)},
         300,
         100},
        {"one left", {interface("wlan0", 5300, 5100)}, 300, 100},
        {"one started counting again",
         {interface("eth0", 40, 1100), interface("wlan0", 5300, 5000)},
         300,
         100},
        {"reordered", {interface("wlan0", 5300, 5000), interface("eth0", 1000, 1100)}, 300, 100},
        {"every one gone", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkRateState s;
        advanceNetworkRate(s, {interface("eth0", 1000, 1000), interface("wlan0", 5000, 5000)}, 100.0);
        const auto r = advanceNetworkRate(s, c.next, 101.0);
        ASSERT_TRUE(r);
        EXPECT_DOUBLE_EQ(r->downBps, c.downBps);
        EXPECT_DOUBLE_EQ(r->upBps, c.upBps);
        // The new reading is the base: the next second counts from it.
        NetworkInterfaces later = c.next;
        for (InterfaceBytes& i : later) {
            i.rx += 70;
            i.tx += 20;
        }
        const auto next = advanceNetworkRate(s, later, 102.0);
        ASSERT_TRUE(next);
        EXPECT_DOUBLE_EQ(next->downBps, 70.0 * static_cast<double>(later.size()));
        EXPECT_DOUBLE_EQ(next->upBps, 20.0 * static_cast<double>(later.size()));
    }
}

TEST(NetworkRate, TimeThatDidNotMoveOnOnlyRebases)
{
    for (const double nextTime : {99.0, 100.0}) {
        SCOPED_TRACE(nextTime);
        NetworkRateState s;
        advanceNetworkRate(s, {interface("eth0", 1000, 1000)}, 100.0);
        EXPECT_FALSE(advanceNetworkRate(s, {interface("eth0", 2000, 2000)}, nextTime));
        EXPECT_EQ(s.peakBps, NetworkRateState::kMinPeakBps);
        const auto r = advanceNetworkRate(s, {interface("eth0", 2300, 2100)}, nextTime + 1);
        ASSERT_TRUE(r);
        EXPECT_DOUBLE_EQ(r->downBps, 300);
        EXPECT_DOUBLE_EQ(r->upBps, 100);
    }
}

// The engine against a recorded sequence of /proc/net/dev, one poll a second by its
// clock. The polls come milliseconds apart by the wall clock, as they do after it was
// set back by nearly the interval: rates follow the monotonic clock, and an
// interface that arrives with 205 MiB behind it adds nothing.
TEST(NetworkRate, TheEngineTimesRatesByItsMonotonicClockAndCountsArrivalsFromZero)
{
    LoopbackServer server;
    server.setReply(sampleReply());
    MonitorPlace place;
    QTemporaryDir proc;
    ASSERT_TRUE(QDir(proc.path()).mkpath(QStringLiteral("net")));
    double now = 5000.0;
    MonitorConfig config = place.config(server.port());
    config.procRoot = proc.path();
    config.clock = [&now] { return now; };
    SystemMonitor monitor(config);

    const std::uint64_t MB = 1048576;
    struct Step {
        const char* name;
        NetworkInterfaces interfaces;
        double downBps;
        double upBps;
    };
    const Step steps[] = {
        {"the base", {interface("eth0", 10 * MB, MB)}, 0, 0},
        {"1 MiB/s down", {interface("eth0", 11 * MB, MB + 1000)}, MiB, 1000},
        {"1 MiB/s again", {interface("eth0", 12 * MB, MB + 2000)}, MiB, 1000},
        {"a USB adapter with 205 MiB",
         {interface("eth0", 13 * MB, MB + 3000), interface("usb0", 3 * MB, 205 * MB)},
         MiB,
         1000},
        {"both",
         {interface("eth0", 14 * MB, MB + 4000), interface("usb0", 4 * MB, 205 * MB + 500)},
         2 * MiB,
         1500},
        {"the adapter gone", {interface("eth0", 15 * MB, MB + 5000)}, MiB, 1000},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        writeFile(proc.filePath(QStringLiteral("net/dev")), netDev(step.interfaces));
        QSignalSpy done(&monitor, &SystemMonitor::pollFinished);
        monitor.poll();
        ASSERT_TRUE(done.wait(10000));
        EXPECT_NEAR(monitor.networkDownBps(), step.downBps, step.downBps / 10);
        EXPECT_NEAR(monitor.networkUpBps(), step.upBps, step.upBps / 10);
        now += 1.0;
    }
    EXPECT_EQ(monitor.netDownHistory().size(), 5);
}
