// Whole samples from recorded /proc and /sys trees of machines unlike this one.
// Each fixture has a root/ tree, a later/ tree with the counters some seconds
// on, and the exact JSON those two readings must give.

#include "TempTree.h"

#include "server/readers/Files.h"
#include "server/Sampler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using server::Sampler;

// Drops the white space outside strings so that a readable file compares with the wire form.
std::string compact(const std::string& json)
{
    std::string out;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < json.size())
                out += json[++i];
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
            out += c;
        } else if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
            out += c;
        }
    }
    return out;
}

std::string readText(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class FixtureSample : public testing::TestWithParam<RecordedMachine> {};

TEST_P(FixtureSample, GivesTheWholeExpectedDocument)
{
    const RecordedMachine m = GetParam();
    TempTree tree;
    overlayRoot(tree, m.name);
    Sampler sampler(rootsOf(tree));
    sampler.prime(100.0);
    overlayLater(tree, m.name);
    const std::string json = server::toJson(sampler.take(100.0 + m.seconds));
    EXPECT_EQ(json, compact(readText(fixtureDir(m.name) / "expected.json")));
}

INSTANTIATE_TEST_SUITE_P(Machines, FixtureSample, testing::ValuesIn(recordedMachines()),
                         [](const auto& info) { return machineTestName(info.param); });

// After resume a sensor's hwmonN can change; the chip is found again by name.
TEST(SamplerSources, SensorThatMovesIsFoundAgain)
{
    TempTree tree;
    tree.overlay(fixtureDir("amd-desktop") / "root");
    Sampler sampler(rootsOf(tree));
    sampler.prime(0);
    ASSERT_DOUBLE_EQ(sampler.take(1).cpuTempAvg, 59.5);

    const auto hwmon = tree.path() / "sys/class/hwmon";
    std::filesystem::rename(hwmon / "hwmon2", hwmon / "hwmon7");
    const server::Sample whileGone = sampler.take(2);
    EXPECT_EQ(whileGone.cpuTempAvg, 0.0);
    EXPECT_TRUE(whileGone.unmeasured.cpuTemp); // a 0 that no sensor gave is not a temperature
    const server::Sample back = sampler.take(3);
    EXPECT_DOUBLE_EQ(back.cpuTempAvg, 59.5);
    EXPECT_FALSE(back.unmeasured.cpuTemp);
}

// Power is measured when a counter moved between two readings, amdgpu gave its own
// figure, or the battery reported the draw while the system runs on it; a battery
// on mains says nothing about the draw.
TEST(SamplerSources, PowerIsMeasuredOnlyWhenASourceGaveAReading)
{
    struct Case {
        const char* name;
        bool keepRapl;
        const char* batteryStatus;
        bool keepPowerNow;
        bool unmeasured;
    };
    const Case cases[] = {
        {"counters and the battery", true, "Discharging", true, false},
        {"counters alone, on mains", true, "Charging", true, false},
        {"battery draw alone", false, "Discharging", true, false},
        {"battery on mains, no counters", false, "Charging", true, true},
        {"battery full, no counters", false, "Full", true, true},
        {"discharging without a draw figure", false, "Discharging", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.overlay(fixtureDir("intel-hybrid") / "root");
        const auto battery = tree.path() / "sys/class/power_supply/BAT0";
        if (!c.keepRapl) std::filesystem::remove_all(tree.path() / "sys/class/powercap");
        std::ofstream(battery / "status") << c.batteryStatus << "\n";
        if (!c.keepPowerNow) std::filesystem::remove(battery / "power_now");
        Sampler sampler(rootsOf(tree));
        sampler.prime(0);
        tree.overlay(fixtureDir("intel-hybrid") / "later");
        if (!c.keepRapl) std::filesystem::remove_all(tree.path() / "sys/class/powercap");
        EXPECT_EQ(sampler.take(1).unmeasured.power, c.unmeasured);
    }
}

// A counter that cannot be read (energy_uj is root-only since 5.10) gives 0 W
// and everything else still arrives; once readable it is picked up again.
TEST(SamplerSources, UnreadableEnergyCounterGivesZeroUntilReadable)
{
    TempTree tree;
    tree.overlay(fixtureDir("intel-hybrid") / "root");
    const auto energy = tree.path() / "sys/class/powercap/intel-rapl:0:0/energy_uj";
    const std::string saved = readText(energy);
    // Root reads any file, so a directory stands in for a permission error.
    std::filesystem::remove(energy);
    std::filesystem::create_directory(energy);

    Sampler sampler(rootsOf(tree), 30.0);
    sampler.prime(0);
    server::Sample s = sampler.take(1);
    EXPECT_EQ(s.cpuPower, 0.0); // no readable counter moved
    EXPECT_GT(s.ramTotal, 0u);
    EXPECT_DOUBLE_EQ(s.cpuTempAvg, 54.8);

    std::filesystem::remove(energy);
    std::ofstream(energy) << saved;
    sampler.take(20);
    EXPECT_EQ(sampler.take(31).cpuPower, 0.0); // rediscovered now: no earlier reading to measure from
    std::ofstream(energy) << "1002000000\n";
    EXPECT_DOUBLE_EQ(sampler.take(32).cpuPower, 2.0);
}

// A battery pulled out, a GPU that disappears: no crash, zeros, the rest intact.
TEST(SamplerSources, VanishedSourcesGiveZeros)
{
    TempTree tree;
    tree.overlay(fixtureDir("intel-hybrid") / "root");
    Sampler sampler(rootsOf(tree));
    sampler.prime(0);
    EXPECT_GT(sampler.take(1).sysPower, 0.0);
    std::filesystem::remove_all(tree.path() / "sys/class/power_supply");
    std::filesystem::remove_all(tree.path() / "sys/class/drm");
    std::filesystem::remove_all(tree.path() / "sys/devices/system/cpu/cpufreq");
    for (double t : {2.0, 3.5}) {
        const server::Sample s = sampler.take(t);
        EXPECT_EQ(s.sysPower, 0.0);
        EXPECT_EQ(s.gpuFreqMHz, 0.0);
        EXPECT_TRUE(s.unmeasured.gpu);
        EXPECT_DOUBLE_EQ(s.pcpuFreqMHz, 1300.0); // cpuinfo's "cpu MHz" instead
        EXPECT_EQ(s.soc.pcpuCores, 2);
    }
}

// The /proc files stay open between samples and are read again from the start:
// each sample sees what the file holds now, longer or shorter than before.
TEST(SamplerSources, KeptOpenProcFilesGiveTheirCurrentContents)
{
    TempTree tree;
    tree.overlay(fixtureDir("arm-board") / "root");
    const auto proc = tree.path() / "proc";
    const std::string stat = readText(proc / "stat");
    Sampler sampler(rootsOf(tree));
    sampler.prime(0);

    struct Step {
        const char* name;
        std::string meminfo;
        const char* statTail; // appended after the fixture's own lines
        std::uint64_t ramUsage;
        std::uint64_t swapUsage;
    };
    const Step steps[] = {
        {"longer", "MemTotal: 4000 kB\nMemAvailable: 1000 kB\nSwapTotal: 100 kB\nSwapFree: 40 kB\n",
         "softirq 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30\n",
         3000u << 10, 60u << 10},
        {"shorter", "MemTotal: 4000 kB\nMemAvailable: 3000 kB\n", "", 1000u << 10, 0},
        // A stale tail from the longer text would read as swap here.
        {"shorter still", "MemTotal: 8 kB\nMemAvailable: 8 kB\n", "", 0, 0},
    };
    double t = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::ofstream(proc / "meminfo", std::ios::trunc) << step.meminfo;
        std::ofstream(proc / "stat", std::ios::trunc) << stat << step.statTail;
        const server::Sample s = sampler.take(t++);
        EXPECT_EQ(s.ramUsage, step.ramUsage);
        EXPECT_EQ(s.swapUsage, step.swapUsage);
        EXPECT_EQ(s.swapTotal, step.swapUsage ? 100u << 10 : 0u);
    }
}

// The CPUs' own files are read again when the CPUs in /proc/stat change, at the
// next rediscovery, not only at the long interval in between.
TEST(SamplerSources, CpusThatComeOnlineAreCountedAtTheNextRediscovery)
{
    TempTree tree;
    tree.overlay(fixtureDir("arm-board") / "root");
    const auto statPath = tree.path() / "proc/stat";
    const std::string stat = readText(statPath);
    std::string withoutBigCores;
    std::istringstream lines(stat);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("cpu4", 0) && line.rfind("cpu5", 0) && line.rfind("cpu6", 0) && line.rfind("cpu7", 0))
            withoutBigCores += line + "\n";
    std::ofstream(statPath, std::ios::trunc) << withoutBigCores;

    Sampler sampler(rootsOf(tree), 30.0);
    sampler.prime(0);
    server::Sample s = sampler.take(1);
    // Equal capacities split nothing: the four little cores alone count as performance cores.
    EXPECT_EQ(s.soc.ecpuCores, 0);
    EXPECT_EQ(s.soc.pcpuCores, 4);

    std::ofstream(statPath, std::ios::trunc) << stat;
    EXPECT_EQ(sampler.take(2).soc.pcpuCores, 4); // until the next rediscovery
    s = sampler.take(31);
    EXPECT_EQ(s.soc.ecpuCores, 4);
    EXPECT_EQ(s.soc.pcpuCores, 4);
    EXPECT_EQ(s.soc.pcpuFreqs.back(), 2400u);
}

} // namespace
