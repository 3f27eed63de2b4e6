// The network counters: /proc/net/dev's text, and the rates and totals the sampler
// makes of it, by the rules of each interface's own counters.

#include "TempTree.h"

#include "server/readers/Network.h"
#include "server/Sampler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>

namespace server {

void PrintTo(const InterfaceBytes& i, std::ostream* os)
{
    *os << i.nameView() << ' ' << i.rx << ' ' << i.tx;
}

} // namespace server

namespace {

using InterfaceBytes = server::InterfaceBytes;
using NetworkInterfaces = server::NetworkInterfaces;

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
std::string netDev(const NetworkInterfaces& interfaces)
{
    std::string text =
        "Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs "
        "drop fifo colls carrier compressed\n"
        "    lo: 9876543210  120394    0    0    0     0          0         0 9876543210  120394    0 "
        "   0    0     0       0          0\n";
    for (const InterfaceBytes& i : interfaces)
        text += std::string(i.nameView()) + ": " + std::to_string(i.rx) + " 10 0 0 0 0 0 0 " + std::to_string(i.tx) +
                " 20 0 0 0 0 0 0\n";
    return text;
}

TEST(NetDev, EveryInterfaceButLoopback)
{
    server::OpenFiles files;
    const auto recorded = server::readNetDev(files, (fixtureDir("intel-hybrid") / "later/proc/net/dev").string());
    ASSERT_TRUE(recorded);
    // Names too long for the column are written without a space after the colon.
    EXPECT_EQ(*recorded, (NetworkInterfaces{interface("wlp0s20f3", 2863476997u, 187344127u),
                                            interface("docker0", 120344, 18922734),
                                            interface("vethc41d2e7", 118204, 16388031)}));

    const std::pair<std::string, NetworkInterfaces> cases[] = {
        {"", {}},
        {"  lo: 5 0 0 0 0 0 0 0 7 0 0 0 0 0 0 0\n", {}},
        {"eth0: 5 0 0 0 0 0 0 0 7 0 0 0 0 0 0 0", {interface("eth0", 5, 7)}}, // no trailing newline
        {"eth0: 5 0 0\nbr0: 1 0 0 0 0 0 0 0 2 0 0 0 0 0 0 0\n", {interface("br0", 1, 2)}}, // a cut-off line
        {"eth0: 5x 0 0 0 0 0 0 0 7 0 0 0 0 0 0 0\n", {}},
        {"veth1: 18446744073709551615 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n",
         {interface("veth1", 18446744073709551615u, 1)}},
        {"veth1: 18446744073709551616 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n", {}}, // past 64 bits
        // Longer than the kernel makes them: cut to its 15 bytes.
        {"a23456789012345678: 3 0 0 0 0 0 0 0 4 0 0 0 0 0 0 0\n", {interface("a23456789012345", 3, 4)}},
    };
    for (const auto& [text, interfaces] : cases)
        EXPECT_EQ(server::parseNetDev(text), interfaces) << text;

    EXPECT_FALSE(server::readNetDev(files, "/nonexistent/net/dev"));
}

// The file stays open and is read from the start each time: what it holds now,
// longer or shorter; past the read limit, the line cut through is left out rather
// than read with a counter cut short.
TEST(NetDev, AKeptFileReadsWhatItHoldsNow)
{
    TempTree tree;
    const std::string dev = (tree.path() / "dev").string();
    server::OpenFiles files;
    EXPECT_FALSE(server::readNetDev(files, dev)); // not there yet

    std::ofstream(dev) << "eth0: 5 0 0 0 0 0 0 0 7 0 0 0 0 0 0 0\n";
    EXPECT_EQ(server::readNetDev(files, dev), NetworkInterfaces{interface("eth0", 5, 7)});
    NetworkInterfaces many;
    for (int i = 0; i < 1000; ++i)
        many.push_back(interface("eth" + std::to_string(i), 1, 2));
    std::ofstream(dev, std::ios::trunc) << netDev(many);
    EXPECT_EQ(server::readNetDev(files, dev), many);
    std::ofstream(dev, std::ios::trunc) << "eth0: 6 0 0 0 0 0 0 0 8 0 0 0 0 0 0 0\n";
    EXPECT_EQ(server::readNetDev(files, dev), NetworkInterfaces{interface("eth0", 6, 8)});

    // Lines of one length after a header whose length puts the limit inside one
    // line's sent bytes.
    const std::string line = "if00000: 1 0 0 0 0 0 0 0 123456789 0 0 0 0 0 0 0\n";
    const std::size_t sent = line.find("123456789") + 4;
    std::size_t header = (server::OpenFiles::kMaxBytes - sent) % line.size();
    if (header == 0) header = line.size();
    const std::size_t whole = (server::OpenFiles::kMaxBytes - header - sent) / line.size();
    std::string big = std::string(header - 1, '-') + "\n";
    while (big.size() < server::OpenFiles::kMaxBytes + 2 * line.size())
        big += line;
    ASSERT_EQ(big.substr(server::OpenFiles::kMaxBytes - 4, 4), "1234");
    std::ofstream(dev, std::ios::trunc) << big;
    const auto cut = server::readNetDev(files, dev);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), whole);
    for (const InterfaceBytes& i : *cut)
        ASSERT_EQ(i.tx, 123456789u);
}

// A sampler over a recorded machine whose /proc/net/dev the test writes.
class NetworkSampler : public testing::Test {
protected:
    NetworkSampler() { tree.overlay(fixtureDir("vm") / "root"); }
    void write(const NetworkInterfaces& interfaces) const
    {
        std::ofstream(tree.path() / "proc/net/dev", std::ios::trunc) << netDev(interfaces);
    }

    TempTree tree;
};

// Each interface counts what it moved between two samples; one that arrives
// carrying its history (moved into this namespace), leaves or starts counting
// again adds nothing of it. The new reading is the next sample's base.
TEST_F(NetworkSampler, InterfacesThatComeGoOrResetAddOnlyTheirTraffic)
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
        {"one started counting again", {interface("eth0", 40, 1100), interface("wlan0", 5300, 5000)}, 300, 100},
        {"reordered", {interface("wlan0", 5300, 5000), interface("eth0", 1000, 1100)}, 300, 100},
        {"every one gone", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write({interface("eth0", 1000, 1000), interface("wlan0", 5000, 5000)});
        server::Sampler sampler(rootsOf(tree));
        sampler.prime(100.0);
        write(c.next);
        const auto first = sampler.take(101.0).network;
        ASSERT_TRUE(first);
        EXPECT_DOUBLE_EQ(first->downBps, c.downBps);
        EXPECT_DOUBLE_EQ(first->upBps, c.upBps);
        EXPECT_EQ(first->rxBytes, static_cast<std::uint64_t>(c.downBps));
        EXPECT_EQ(first->txBytes, static_cast<std::uint64_t>(c.upBps));

        NetworkInterfaces later = c.next;
        for (InterfaceBytes& i : later) {
            i.rx += 70;
            i.tx += 20;
        }
        write(later);
        const auto next = sampler.take(102.0).network;
        ASSERT_TRUE(next);
        EXPECT_DOUBLE_EQ(next->downBps, 70.0 * static_cast<double>(later.size()));
        EXPECT_DOUBLE_EQ(next->upBps, 20.0 * static_cast<double>(later.size()));
        EXPECT_EQ(next->rxBytes, first->rxBytes + 70 * later.size());
    }
}

// Samples a second apart by the sampler's clock: rates follow it, totals run from the
// server's start and never step back.
TEST_F(NetworkSampler, RatesByTheSamplersClockAndTotalsSinceTheStart)
{
    const std::uint64_t MB = 1048576;
    struct Step {
        const char* name;
        NetworkInterfaces interfaces;
        double downBps;
        double upBps;
        std::uint64_t rxTotal;
    };
    const Step steps[] = {
        {"1 MiB/s down", NetworkInterfaces{interface("eth0", 11 * MB, MB + 1000)}, MiB, 1000, MB},
        {"a USB adapter with 205 MiB",
         NetworkInterfaces{interface("eth0", 12 * MB, MB + 2000), interface("usb0", 3 * MB, 205 * MB)}, MiB, 1000,
         2 * MB},
        {"both",
         NetworkInterfaces{interface("eth0", 13 * MB, MB + 3000), interface("usb0", 4 * MB, 205 * MB + 500)},
         2 * MiB, 1500, 4 * MB},
        {"the adapter gone", NetworkInterfaces{interface("eth0", 14 * MB, MB + 4000)}, MiB, 1000, 5 * MB},
        {"eth0 reloaded", NetworkInterfaces{interface("eth0", 100, 10)}, 0, 0, 5 * MB},
        {"and counting again", NetworkInterfaces{interface("eth0", 300, 20)}, 200, 10, 5 * MB + 200},
    };
    write({interface("eth0", 10 * MB, MB)});
    server::Sampler sampler(rootsOf(tree));
    double now = 5000.0;
    sampler.prime(now);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        write(step.interfaces);
        now += 1.0;
        const server::Sample s = sampler.take(now);
        ASSERT_TRUE(s.network);
        EXPECT_DOUBLE_EQ(s.network->downBps, step.downBps);
        EXPECT_DOUBLE_EQ(s.network->upBps, step.upBps);
        EXPECT_EQ(s.network->rxBytes, step.rxTotal);
    }
}

// Time that did not move on (a clock that stepped back, two samples at once)
// measures nothing: that reading only becomes the base.
TEST_F(NetworkSampler, TimeThatDidNotMoveOnOnlyRebases)
{
    for (const double nextTime : {99.0, 100.0}) {
        SCOPED_TRACE(nextTime);
        write({interface("eth0", 1000, 1000)});
        server::Sampler sampler(rootsOf(tree));
        sampler.prime(100.0);
        write({interface("eth0", 2000, 2000)});
        EXPECT_FALSE(sampler.take(nextTime).network);
        write({interface("eth0", 2300, 2100)});
        const auto r = sampler.take(nextTime + 1).network;
        ASSERT_TRUE(r);
        EXPECT_DOUBLE_EQ(r->downBps, 300);
        EXPECT_DOUBLE_EQ(r->upBps, 100);
        EXPECT_EQ(r->rxBytes, 1300u);
    }
}

// Without an earlier reading there is nothing to measure from: a file that was not
// there is named unmeasured, and once there its first reading is only the base.
TEST_F(NetworkSampler, NoRatesBeforeAReadingToMeasureFrom)
{
    std::filesystem::remove(tree.path() / "proc/net/dev");
    server::Sampler sampler(rootsOf(tree));
    sampler.prime(100.0);
    const server::Sample missing = sampler.take(101.0);
    EXPECT_FALSE(missing.network);
    EXPECT_NE(server::toJson(missing).find(",\"network\",\"battery\""), std::string::npos)
        << server::toJson(missing);
    write({interface("eth0", 5000, 5000)});
    EXPECT_FALSE(sampler.take(102.0).network);
    write({interface("eth0", 5300, 5100)});
    const auto r = sampler.take(103.0).network;
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->downBps, 300);
    EXPECT_EQ(r->rxBytes, 300u);
}

// A scrape of the counters between two samples adds to the totals but leaves the
// window alone: the sample's rates cover the time since the previous sample.
TEST_F(NetworkSampler, ScrapesBetweenSamplesLeaveTheWindowAlone)
{
    write({interface("eth0", 1000, 1000)});
    server::Sampler sampler(rootsOf(tree));
    sampler.prime(100.0);
    write({interface("eth0", 1600, 1200)});
    const server::Reading scrape = sampler.read(100.5);
    EXPECT_EQ(scrape.netTotal.rx, 600u);
    write({interface("eth0", 2000, 1400)});
    const auto s = sampler.take(101.0).network;
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->downBps, 1000);
    EXPECT_DOUBLE_EQ(s->upBps, 400);
    EXPECT_EQ(s->rxBytes, 1000u);
    EXPECT_EQ(s->txBytes, 400u);
}

} // namespace
