#include "MonitorFixture.h"

#include "monitor/NetworkRate.h"
#include "platform/system/NetworkCounters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(NetworkCounters, SumsEveryInterfaceButLoopback)
{
    // eth0, ifb0 and a long name written without a space after the colon.
    EXPECT_EQ(readNetworkBytes(fixturePath(QStringLiteral("proc"))),
              (NetworkBytes{6000000000000u + 1000u, 300000000000u + 2000u}));

    const std::pair<QByteArray, NetworkBytes> cases[] = {
        {"", {0, 0}},
        {"  lo: 5 0 0 0 0 0 0 0 7 0 0 0 0 0 0 0\n", {0, 0}},
        {"eth0: 5 0 0 0 0 0 0 0 7 0 0 0 0 0 0 0", {5, 7}}, // no trailing newline
        {"eth0: 5 0 0\nbr0: 1 0 0 0 0 0 0 0 2 0 0 0 0 0 0 0\n", {1, 2}}, // a cut-off line is skipped
        {"veth1: 18446744073709551615 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n", {18446744073709551615u, 1}},
    };
    for (const auto& [text, sum] : cases)
        EXPECT_EQ(parseProcNetDev(text), sum) << text.constData();
    EXPECT_EQ(readNetworkBytes(QStringLiteral("/nonexistent")), (NetworkBytes{0, 0}));
}

TEST(NetworkCounters, AKeptFileReadsFreshCountersEachTime)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("net")));
    NetworkCounterFile counters(root.path());
    EXPECT_EQ(counters.read(), (NetworkBytes{0, 0})); // not there yet

    QFile dev(root.filePath(QStringLiteral("net/dev")));
    const auto write = [&dev](const QByteArray& text) {
        ASSERT_TRUE(dev.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dev.write(text);
        dev.close();
    };
    write("eth0: 5 0 0 0 0 0 0 0 7 0 0 0 0 0 0 0\n");
    EXPECT_EQ(counters.read(), (NetworkBytes{5, 7}));
    // Rewritten in place, then longer than several stack buffers.
    write("eth0: 6 0 0 0 0 0 0 0 8 0 0 0 0 0 0 0\n");
    EXPECT_EQ(counters.read(), (NetworkBytes{6, 8}));
    QByteArray many;
    for (int i = 0; i < 1000; ++i)
        many += "  eth" + QByteArray::number(i) + ": 1 0 0 0 0 0 0 0 2 0 0 0 0 0 0 0\n";
    write(many);
    EXPECT_EQ(counters.read(), (NetworkBytes{1000, 2000}));
    EXPECT_EQ(readNetworkBytes(root.path()), (NetworkBytes{1000, 2000}));
}

TEST(NetworkRate, RatesAndTheMovingPeak)
{
    constexpr double MB = 1048576.0;
    NetworkRateState s;

    // The first reading only sets the base.
    EXPECT_FALSE(advanceNetworkRate(s, {1000, 500}, 100.0));
    EXPECT_EQ(s.lastRx, 1000u);

    // 4 MiB more received over 2 s: 2 MiB/s, below the initial peak, which shrinks.
    auto r = advanceNetworkRate(s, {1000 + 4 * 1048576ull, 500}, 102.0);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->downBps, 2 * MB);
    EXPECT_DOUBLE_EQ(r->upBps, 0);
    EXPECT_DOUBLE_EQ(s.peakBps, 2 * MB * 1.2);
    EXPECT_DOUBLE_EQ(r->downRatio, 1 / 1.2);

    // A quieter second lowers the peak by 0.5 %.
    const double before = s.peakBps;
    r = advanceNetworkRate(s, {s.lastRx + 1048576, s.lastTx}, 103.0);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(s.peakBps, before * 0.995);

    // A long quiet spell brings it down to 1 MiB/s and no further.
    double t = 103;
    for (int i = 0; i < 2000; ++i)
        advanceNetworkRate(s, {s.lastRx, s.lastTx}, ++t);
    EXPECT_DOUBLE_EQ(s.peakBps, MB);
}

TEST(NetworkRate, StepsBackInTimeOrCountersOnlyRebase)
{
    struct Case {
        const char* name;
        NetworkBytes next;
        double nextTime;
    };
    const Case cases[] = {
        {"clock set back", {2000, 2000}, 99.0},
        {"same instant", {2000, 2000}, 100.0},
        {"an interface vanished", {400, 2000}, 101.0},
        {"a counter reset", {2000, 10}, 101.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkRateState s;
        advanceNetworkRate(s, {1000, 1000}, 100.0);
        EXPECT_FALSE(advanceNetworkRate(s, c.next, c.nextTime));
        EXPECT_EQ(s.peakBps, NetworkRateState::kMinPeakBps);
        EXPECT_EQ(s.lastRx, c.next.rx);
        EXPECT_EQ(s.lastTx, c.next.tx);
        // Measured again from the new base.
        const auto r = advanceNetworkRate(s, {c.next.rx + 300, c.next.tx + 100}, c.nextTime + 1);
        ASSERT_TRUE(r);
        EXPECT_DOUBLE_EQ(r->downBps, 300);
        EXPECT_DOUBLE_EQ(r->upBps, 100);
    }
}
