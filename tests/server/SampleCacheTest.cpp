// Sampling on demand, on a recorded machine whose counters the tests move by hand.

#include "TempTree.h"

#include "server/SampleCache.h"
#include "server/Sampler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// A figure of the JSON body in a reply, e.g. "cpu_power".
double figure(const std::string& reply, const std::string& key)
{
    const auto at = reply.find("\"" + key + "\":");
    if (at == std::string::npos) return -1;
    return std::strtod(reply.c_str() + at + key.size() + 3, nullptr);
}

class SampleCacheTest : public testing::Test {
protected:
    SampleCacheTest()
    {
        tree.overlay(fixtureDir("intel-hybrid") / "root");
        sampler.prime(100.0);
        tree.overlay(fixtureDir("intel-hybrid") / "later");
    }
    void write(const std::string& relative, const std::string& text) const
    {
        std::ofstream(tree.path() / relative) << text;
    }

    TempTree tree;
    server::Sampler sampler{rootsOf(tree)};
    server::SampleCache cache{sampler, 0.5};
};

TEST_F(SampleCacheTest, FirstRequestIsMeasuredFromThePrimingReadings)
{
    // Counters of the recording one second apart: 4.25 J on the cores, half the CPU busy.
    const auto first = cache.reply(101.0);
    EXPECT_EQ(first->rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_DOUBLE_EQ(figure(*first, "cpu_power"), 4.25);
    EXPECT_DOUBLE_EQ(figure(*first, "cpu_usage_pct"), 0.5);
    EXPECT_EQ(cache.samplesTaken(), 1u);
}

TEST_F(SampleCacheTest, RequestsWithinTheWindowShareOneSample)
{
    const auto first = cache.reply(101.0);
    // The counters move, but a request inside the window must not take a new sample.
    write("sys/class/powercap/intel-rapl:0:0/energy_uj", "1104250000\n");
    for (double t : {101.0, 101.2, 101.499})
        EXPECT_EQ(cache.reply(t), first) << t;
    EXPECT_EQ(cache.samplesTaken(), 1u);

    const auto next = cache.reply(101.5);
    EXPECT_NE(next, first);
    EXPECT_DOUBLE_EQ(figure(*next, "cpu_power"), 200.0); // 100 J over the half second since the last sample
    EXPECT_EQ(cache.samplesTaken(), 2u);
}

// Nothing is sampled while nobody asks, so the next request covers the whole quiet time.
TEST_F(SampleCacheTest, RequestAfterLongIdleCoversTheIdlePeriod)
{
    cache.reply(101.0);
    write("sys/class/powercap/intel-rapl:0:0/energy_uj", "1604250000\n");   // 600 J more
    write("proc/stat", "cpu 40468 160 24040 3200680 4020 820 400 0 0 0\n"); // 100 busy, 300 idle ticks more
    const auto late = cache.reply(701.0);
    EXPECT_DOUBLE_EQ(figure(*late, "cpu_power"), 1.0);
    EXPECT_DOUBLE_EQ(figure(*late, "cpu_usage_pct"), 0.25);
}

// Scrapes of the metrics between two polls leave the poll's window alone: the
// sample covers the time since the previous poll, not since the scrape.
TEST_F(SampleCacheTest, ScrapesBetweenPollsChangeNoSample)
{
    TempTree quietTree;
    quietTree.overlay(fixtureDir("intel-hybrid") / "root");
    server::Sampler quietSampler{rootsOf(quietTree)};
    quietSampler.prime(100.0);
    quietTree.overlay(fixtureDir("intel-hybrid") / "later");
    server::SampleCache quiet{quietSampler, 0.5};

    EXPECT_EQ(*cache.reply(101.0), *quiet.reply(101.0));
    const std::string energy = "sys/class/powercap/intel-rapl:0:0/energy_uj";
    write(energy, "1104250000\n");
    const auto scrape = cache.metricsReply(101.3);
    EXPECT_EQ(scrape->rfind("HTTP/1.1 200 OK\r\nContent-Type: text/plain; version=0.0.4", 0), 0u);
    EXPECT_NE(scrape->find("rail=\"core\"} 1104.25\n"), std::string::npos) << *scrape;
    EXPECT_EQ(cache.metricsReply(101.4), scrape); // several scrapers inside the window share one look
    std::ofstream(quietTree.path() / energy) << "1104250000\n";
    write(energy, "1204250000\n");
    std::ofstream(quietTree.path() / energy) << "1204250000\n";
    const auto polled = cache.reply(102.0);
    EXPECT_EQ(*polled, *quiet.reply(102.0));
    EXPECT_DOUBLE_EQ(figure(*polled, "cpu_power"), 200.0); // 200 J over the second since the last poll
    EXPECT_EQ(cache.samplesTaken(), 2u);
}

} // namespace
