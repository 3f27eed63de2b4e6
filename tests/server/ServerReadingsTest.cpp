// The built server program's network, battery and home volume figures, against
// a recorded laptop it is pointed at and the home folder's own peer tool.

#include "ChildProcess.h"
#include "HttpClient.h"
#include "SampleCheck.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

// df's size and available bytes of the file system holding `path`.
std::pair<double, double> dfSizes(const std::string& path)
{
    ChildProcess df("/usr/bin/df", {"-B1", "--output=size,avail", path});
    EXPECT_EQ(df.waitExit(20s), 0);
    std::istringstream out(df.stdoutText());
    std::string header;
    std::getline(out, header);
    double size = -1, avail = -1;
    out >> size >> avail;
    return {size, avail};
}

// A series' value in a metrics document, or -1.
double metric(const std::string& text, const std::string& series)
{
    const auto at = text.find("\n" + series + " ");
    return at == std::string::npos ? -1 : std::stod(text.substr(at + series.size() + 2));
}

TEST(ServerReadings, NetworkBatteryAndHomeVolumeOfARecordedLaptop)
{
    TempTree tree;
    tree.overlay(fixtureDir("intel-hybrid") / "root");
    const server::Roots roots = rootsOf(tree);
    std::filesystem::create_directory(roots.home);
    ChildProcess child(serverPath(), {"serve", "--port", "0", "-i", "100", "--procfs", roots.proc, "--sysfs",
                                      roots.sys, "--home", roots.home});
    const int port = child.waitForPort();
    ASSERT_GT(port, 0);

    const testclient::Reply first = testclient::fetch(port);
    ASSERT_EQ(first.status, 200);
    samplecheck::Value v;
    ASSERT_EQ(samplecheck::check(first.body, &v), "") << first.body;
    EXPECT_EQ(v["network"]["rx_bytes"].number, 0);
    EXPECT_EQ(v["battery"]["level"].number, 76);
    EXPECT_EQ(v["battery"]["on_battery"].number, 1);
    EXPECT_EQ(v["battery"]["charging"].number, 0);
    const auto [size, avail] = dfSizes(roots.home);
    EXPECT_EQ(v["disk"]["total_bytes"].number, size);
    // Others write to this volume while we look.
    EXPECT_NEAR(v["disk"]["free_bytes"].number, avail, 256.0 * 1024 * 1024);

    // The recording's next /proc/net/dev; the next sample (50 ms on) counts it.
    tree.overlay(fixtureDir("intel-hybrid") / "later");
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    testclient::Reply r;
    while (std::chrono::steady_clock::now() < deadline) {
        r = testclient::fetch(port);
        ASSERT_EQ(samplecheck::check(r.body, &v), "") << r.body;
        if (v["network"]["rx_bytes"].number > 0) break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(v["network"]["rx_bytes"].number, 1572864);
    EXPECT_EQ(v["network"]["tx_bytes"].number, 41183);
    EXPECT_GT(v["network"]["down_bps"].number, 0);

    const testclient::Reply scrape = testclient::fetch(port, "GET /metrics HTTP/1.0\r\n\r\n", 3000);
    ASSERT_EQ(scrape.status, 200);
    const std::string& m = scrape.body;
    EXPECT_EQ(metric(m, "brimlo_network_receive_bytes_total"), 1572864) << m;
    EXPECT_EQ(metric(m, "brimlo_network_transmit_bytes_total"), 41183);
    EXPECT_EQ(metric(m, "brimlo_battery_level_percent"), 76);
    EXPECT_EQ(metric(m, "brimlo_on_battery"), 1);
    EXPECT_EQ(metric(m, "brimlo_battery_charging"), 0);
    EXPECT_EQ(metric(m, "brimlo_home_size_bytes"), size);
    child.terminate();
    EXPECT_EQ(child.waitExit(3s), 0);
}

} // namespace
