// The metrics document on recorded machines: its figures agree with the JSON
// sample of the same readings, its counters only ever grow, and what a machine
// cannot measure is absent.

#include "TempTree.h"

#include "server/Exposition.h"
#include "server/Sampler.h"
#include "server/SeriesNames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <numeric>
#include <set>

namespace {

using Series = std::map<std::string, double>; // "name{labels}" -> value

// The samples of a document, after checking its frame: each family is headed by
// its HELP and TYPE lines once, and its samples follow them directly.
Series parseExposition(const std::string& text)
{
    Series out;
    std::string family;
    // Counts the HELP lines of each family over the whole document, so a family that is taken up
    // again further down fails as well.
    std::map<std::string, int> headed;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        EXPECT_NE(end, std::string::npos) << "every line ends with a line feed";
        const std::string line = text.substr(pos, end - pos);
        // A last line without its line feed has already failed the check above; jumping to the end
        // of the text still lets the loop finish.
        pos = end == std::string::npos ? text.size() : end + 1;
        if (line.rfind("# HELP ", 0) == 0) {
            family = line.substr(7, line.find(' ', 7) - 7);
            EXPECT_EQ(++headed[family], 1) << family << " is headed twice";
            continue;
        }
        if (line.rfind("# TYPE ", 0) == 0) {
            // The TYPE line has to name the family of the HELP line before it; the added space
            // keeps a longer name with the same beginning from passing.
            EXPECT_EQ(line.substr(7, family.size() + 1), family + " ") << line;
            const std::string type = line.substr(7 + family.size() + 1);
            EXPECT_TRUE(type == "gauge" || type == "counter") << line;
            // Holds in both directions: a counter must end in "_total", and a gauge must not.
            EXPECT_EQ(type == "counter", family.size() > 6 && family.substr(family.size() - 6) == "_total")
                << line;
            continue;
        }
        // Label values may contain spaces, as in sensor="Core 0", so the value is what follows the
        // last space, not the first.
        const std::size_t space = line.rfind(' ');
        const std::string series = line.substr(0, space);
        // Without labels find() gives npos and the whole text is the name. A sample below another
        // family's heading fails here.
        EXPECT_EQ(series.substr(0, series.find('{')), family) << line;
        EXPECT_TRUE(out.emplace(series, std::stod(line.substr(space + 1))).second) << "twice: " << line;
    }
    return out;
}

double value(const Series& s, const std::string& series)
{
    // -1 stands for an absent series, and the tests below put -1 on the expected side where the
    // sample has no figure. One comparison then checks both the value and whether the series is
    // there at all.
    const auto it = s.find(series);
    return it == s.end() ? -1 : it->second;
}

bool hasFamily(const Series& s, const std::string& name)
{
    // The brace after the name keeps a family from matching a longer one that starts the same way.
    // Only samples are looked at, so a family with headings but no samples counts as absent.
    return std::any_of(s.begin(), s.end(), [&](const auto& kv) {
        return kv.first == name || kv.first.rfind(name + "{", 0) == 0;
    });
}

// Sum and count of a family's series whose labels contain `part`.
std::pair<double, int> sumOf(const Series& s, const std::string& name, const std::string& part = "")
{
    // Only series with labels are added up; a family served without labels gives {0, 0}. The count
    // tells a measured sum of 0 from nothing measured.
    double sum = 0;
    int n = 0;
    for (const auto& [series, v] : s)
        if (series.rfind(name + "{", 0) == 0 && series.find(part) != std::string::npos) {
            sum += v;
            ++n;
        }
    return {sum, n};
}

// The one series of a family whose labels contain `part`, or -1.
double value(const Series& s, const std::string& name, const std::string& part)
{
    // Unlike the overload above, which wants the full series text, this one finds the series by a
    // piece of its labels. If several match, the check fails and their sum is returned.
    const auto [sum, n] = sumOf(s, name, part);
    EXPECT_LE(n, 1) << name << " " << part;
    return n == 0 ? -1 : sum;
}

class ExpositionOnMachine : public testing::TestWithParam<RecordedMachine> {};

// Two looks, a recording's seconds apart: gauges equal the sample's figures, and the
// counters' rates over the stretch equal the sample's usage and power.
TEST_P(ExpositionOnMachine, AgreesWithTheSampleOfTheSameReadings)
{
    const RecordedMachine m = GetParam();
    TempTree tree;
    overlayRoot(tree, m.name);
    std::filesystem::create_directory(tree.path() / "home");
    server::Sampler sampler(rootsOf(tree));
    server::Exposition exposition;
    // Priming and the first look share the time 100, so the sample taken later and the counters'
    // rise cover the same stretch of m.seconds.
    sampler.prime(100.0);
    const Series before = parseExposition(exposition.render(sampler.read(100.0), sampler.sources()));
    overlayLater(tree, m.name);
    const Series after =
        parseExposition(exposition.render(sampler.read(100.0 + m.seconds), sampler.sources()));
    // Taken at the time of the second look and from the same files, after that look has been
    // rendered. With other files or another time the exact comparisons below would not hold.
    const server::Sample s = sampler.take(100.0 + m.seconds);

    EXPECT_EQ(value(after, "brimlo_memory_total_bytes"), static_cast<double>(s.ramTotal));
    EXPECT_EQ(value(after, "brimlo_memory_used_bytes"), static_cast<double>(s.ramUsage));
    EXPECT_EQ(value(after, "brimlo_swap_total_bytes"), static_cast<double>(s.swapTotal));
    EXPECT_EQ(value(after, "brimlo_swap_used_bytes"), static_cast<double>(s.swapUsage));
    // The hardware figure is in units of 2^30 bytes: 16 has to be served as 17179869184.
    EXPECT_EQ(value(after, "brimlo_memory_installed_bytes"), s.soc.memoryGb * 1073741824.0);

    struct ClusterFigures {
        const char* name;
        int cores;
        double mhz;
        double usage;
        // Refers to the vector inside `s`, which outlives the loop, so nothing is copied.
        const std::vector<std::uint32_t>& steps;
    };
    for (const ClusterFigures& c :
         {ClusterFigures{"efficiency", s.soc.ecpuCores, s.ecpuFreqMHz, s.ecpuUsage, s.soc.ecpuFreqs},
          ClusterFigures{"performance", s.soc.pcpuCores, s.pcpuFreqMHz, s.pcpuUsage, s.soc.pcpuFreqs}}) {
        SCOPED_TRACE(c.name);
        const std::string label = std::string("{cluster=\"") + c.name + "\"}";
        EXPECT_EQ(value(after, "brimlo_cpu_cores" + label), c.cores > 0 ? c.cores : -1);
        // The sample's megahertz become hertz, 3200 giving 3.2e9; a frequency of 0 in the sample
        // means that no series may be there.
        EXPECT_EQ(value(after, "brimlo_cpu_frequency_hertz" + label), c.mhz > 0 ? c.mhz * 1e6 : -1);
        EXPECT_EQ(value(after, "brimlo_cpu_frequency_max_hertz" + label),
                  c.steps.empty() ? -1 : c.steps.back() * 1e6);
        const std::string cluster = std::string("cluster=\"") + c.name + "\"";
        const int counted = sumOf(after, "brimlo_cpu_seconds_total", cluster).second;
        // delta() below relies on this: a series missing from the first look would read as -1
        // there and add 1 to the difference.
        EXPECT_EQ(counted, sumOf(before, "brimlo_cpu_seconds_total", cluster).second);
        if (c.cores == 0) {
            EXPECT_EQ(counted, 0);
            continue;
        }
        // Adds up the rise of one mode over all processors of the cluster, in seconds.
        const auto delta = [&](const char* mode) {
            const std::string part = "mode=\"" + std::string(mode) + "\"";
            double d = 0;
            for (const auto& [series, v] : after)
                if (series.find(cluster) != std::string::npos && series.find(part) != std::string::npos)
                    d += v - value(before, series);
            return d;
        };
        const double dBusy = delta("busy"), dIdle = delta("idle");
        // Usage is the busy share of the time counted: 3 s busy and 1 s idle give 0.75. If no time
        // was counted the share is taken as 0 instead of dividing by zero.
        EXPECT_NEAR(dBusy + dIdle > 0 ? dBusy / (dBusy + dIdle) : 0, c.usage, 1e-9);
    }

    const auto [cpuTempSum, cpuTemps] = sumOf(after, "brimlo_cpu_temperature_celsius");
    // The two have to agree both ways: no sensor series exactly when the sample marks the
    // temperature as unmeasured.
    EXPECT_EQ(cpuTemps == 0, s.unmeasured.cpuTemp);
    if (cpuTemps) {
        EXPECT_NEAR(cpuTempSum / cpuTemps, s.cpuTempAvg, 1e-9);
    }
    // The GPU figures of the sample are those of the GPU it shows; /metrics has every GPU.
    const server::GpuFigures* shown =
        s.gpuShown >= 0 ? &s.gpus[static_cast<std::size_t>(s.gpuShown)] : nullptr;
    // With no GPU shown the bare "gpu=" matches the series of any GPU, so the checks below then
    // fail if one is served that the sample does not account for.
    const std::string ofShown = shown ? "gpu=\"" + shown->bus + "\"" : "gpu=";
    // This gauge is there for each GPU, asleep or awake, which makes its count the number of GPUs.
    EXPECT_EQ(sumOf(after, "brimlo_gpu_asleep").second, static_cast<int>(s.gpus.size()));
    const auto [gpuTempSum, gpuTemps] = sumOf(after, "brimlo_gpu_temperature_celsius");
    EXPECT_EQ(gpuTemps == 0, s.unmeasured.gpuTemp);
    // The sample gives the shown GPU's own temperature if it has one, and otherwise the mean of
    // those that are served.
    if (shown && shown->tempC) {
        EXPECT_EQ(value(after, "brimlo_gpu_temperature_celsius", ofShown), s.gpuTempAvg);
    } else if (gpuTemps) {
        EXPECT_NEAR(gpuTempSum / gpuTemps, s.gpuTempAvg, 1e-9);
    }

    const auto [gpuBusy, gpus] = sumOf(after, "brimlo_gpu_busy_ratio", ofShown);
    EXPECT_EQ(gpus == 0, s.unmeasured.gpu);
    if (gpus) {
        EXPECT_EQ(gpuBusy, s.gpuUsage);
    }
    const auto [gpuHz, gpuClocks] = sumOf(after, "brimlo_gpu_frequency_hertz", ofShown);
    // If no clock is served the sum is 0, so the sample's frequency has to be 0 too.
    EXPECT_EQ(gpuHz, s.gpuFreqMHz * 1e6);
    EXPECT_LE(gpuClocks, 1);
    for (const server::GpuFigures& g : s.gpus) {
        SCOPED_TRACE(g.bus);
        const std::string of = "gpu=\"" + g.bus + "\"";
        EXPECT_EQ(value(after, "brimlo_gpu_asleep", of), g.asleep ? 1 : 0);
        // A figure the GPU does not give turns into -1 and so demands that its series is absent,
        // not served as 0.
        EXPECT_EQ(value(after, "brimlo_gpu_busy_ratio", of), g.usage.value_or(-1));
        EXPECT_EQ(value(after, "brimlo_gpu_power_watts", of), g.powerW.value_or(-1));
        EXPECT_EQ(value(after, "brimlo_gpu_memory_used_bytes", of),
                  g.vramUsed ? static_cast<double>(*g.vramUsed) : -1);
        EXPECT_EQ(value(after, "brimlo_gpu_memory_size_bytes", of),
                  g.vramTotal ? static_cast<double>(*g.vramTotal) : -1);
    }
    EXPECT_EQ(value(after, "brimlo_npu_busy_ratio", "name="), s.npu ? s.npu->usage : -1);

    // The energy counters' rates are the sample's power figures.
    const auto watts = [&](const std::string& rail) {
        // Joules gained divided by the seconds between the looks: 30 J in 2 s are 15 W. Domains
        // with the same rail name are added together, and -1 marks a rail that is absent, as 0 W
        // is a possible reading.
        const auto [j0, n0] = sumOf(before, "brimlo_energy_joules_total", "rail=\"" + rail + "\"");
        const auto [j1, n1] = sumOf(after, "brimlo_energy_joules_total", "rail=\"" + rail + "\"");
        return n1 == 0 ? -1.0 : (j1 - j0) / m.seconds;
    };
    const double core = watts("core");
    // CPU power comes from the core rail, then from the package rail if there is no core rail, and
    // is 0 if neither exists.
    EXPECT_NEAR(core >= 0 ? core : std::max(watts("package"), 0.0), s.cpuPower, 1e-6);
    // The uncore rail is compared with the GPU power only where the shown GPU is an integrated
    // one.
    if (watts("uncore") >= 0 && shown && shown->integrated) {
        EXPECT_NEAR(watts("uncore"), s.gpuPower, 1e-6);
    }
    if (watts("dram") >= 0) {
        EXPECT_NEAR(watts("dram"), s.ramPower, 1e-6);
    }
    if (value(after, "brimlo_battery_power_watts") >= 0) {
        EXPECT_EQ(value(after, "brimlo_battery_power_watts"), s.sysPower);
    }

    // The network counters' rates are the sample's; the battery and the home volume
    // come from the same reading as the sample's.
    ASSERT_TRUE(s.network);
    EXPECT_EQ(value(after, "brimlo_network_receive_bytes_total"), static_cast<double>(s.network->rxBytes));
    EXPECT_EQ(value(after, "brimlo_network_transmit_bytes_total"), static_cast<double>(s.network->txBytes));
    // The traffic counters start from 0 at the first look, so the later value is itself the rise
    // and can be divided by the seconds without subtracting.
    EXPECT_EQ(value(before, "brimlo_network_receive_bytes_total"), 0.0);
    EXPECT_EQ(value(after, "brimlo_network_receive_bytes_total") / m.seconds, s.network->downBps);
    EXPECT_EQ(value(after, "brimlo_network_transmit_bytes_total") / m.seconds, s.network->upBps);
    EXPECT_EQ(hasFamily(after, "brimlo_battery_level_percent"), s.battery.has_value());
    EXPECT_EQ(hasFamily(after, "brimlo_on_battery"), s.battery.has_value());
    if (s.battery) {
        // A battery may be present without a known level; the level's series is then absent while
        // the other two are still served.
        EXPECT_EQ(value(after, "brimlo_battery_level_percent"), s.battery->level.value_or(-1));
        EXPECT_EQ(value(after, "brimlo_battery_charging"), s.battery->charging ? 1 : 0);
        EXPECT_EQ(value(after, "brimlo_on_battery"), s.battery->onBattery ? 1 : 0);
    }
    ASSERT_TRUE(s.disk);
    EXPECT_EQ(value(after, "brimlo_home_free_bytes"), static_cast<double>(s.disk->freeBytes));
    EXPECT_EQ(value(after, "brimlo_home_size_bytes"), static_cast<double>(s.disk->totalBytes));
    const auto [rpmSum, fans] = sumOf(after, "brimlo_fan_speed_rpm");
    EXPECT_EQ(fans, static_cast<int>(s.fans.fans.size()));
    double sampleRpm = 0;
    for (const server::FanSpeed& f : s.fans.fans)
        sampleRpm += static_cast<double>(f.rpm);
    // Adding up both sides makes the comparison independent of the order and the labels of the
    // fans.
    EXPECT_EQ(rpmSum, sampleRpm);
    // The disks' counters rise by the sample's bytes; its rates are theirs.
    const auto [read0, disks] = sumOf(before, "brimlo_disk_read_bytes_total");
    const auto [written0, disksWritten] = sumOf(before, "brimlo_disk_written_bytes_total");
    EXPECT_EQ(disks == 0, s.unmeasured.diskIo);
    EXPECT_EQ(disksWritten, disks);
    // The same number of disks in both looks keeps a disk that joins or leaves from passing for
    // traffic in the difference of the sums.
    EXPECT_EQ(sumOf(after, "brimlo_disk_read_bytes_total").second, disks);
    EXPECT_DOUBLE_EQ((sumOf(after, "brimlo_disk_read_bytes_total").first - read0) / m.seconds, s.diskIo.readBps);
    EXPECT_DOUBLE_EQ((sumOf(after, "brimlo_disk_written_bytes_total").first - written0) / m.seconds,
                     s.diskIo.writeBps);

    if (s.unmeasured.power) {
        EXPECT_FALSE(hasFamily(after, "brimlo_energy_joules_total"));
        EXPECT_FALSE(hasFamily(after, "brimlo_gpu_power_watts"));
        EXPECT_FALSE(hasFamily(after, "brimlo_battery_power_watts"));
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// the name is made by a function instead of printing the parameter.
INSTANTIATE_TEST_SUITE_P(Machines, ExpositionOnMachine, testing::ValuesIn(recordedMachines()),
                         [](const auto& info) { return machineTestName(info.param); });

// A RAPL counter wraps at its range, iowait ticks step back, a driver starts its
// hwmon counter again: a scraper sees counters that only grow.
TEST(Exposition, CountersNeverStepBack)
{
    TempTree tree;
    tree.overlay(fixtureDir("intel-hybrid") / "root");
    const auto hwmon = tree.path() / "sys/class/hwmon/hwmon9";
    std::filesystem::create_directories(hwmon);
    // Each temporary stream closes at the end of its statement, so the text is in the file before
    // the sampler reads it. Opening it again later replaces the old content.
    std::ofstream(hwmon / "name") << "amd_energy\n";
    std::ofstream(hwmon / "energy1_label") << "Esocket0\n";
    // The file counts in microjoules: 5000000 is served as 5.0 J.
    std::ofstream(hwmon / "energy1_input") << "5000000\n";
    server::Sampler sampler(rootsOf(tree));
    server::Exposition exposition;
    auto look = [&](double t) {
        return parseExposition(exposition.render(sampler.read(t), sampler.sources()));
    };
    const std::string package = "brimlo_energy_joules_total{domain=\"intel-rapl:0\",rail=\"package\"}";
    const std::string socket = "brimlo_energy_joules_total{domain=\"amd_energy\",rail=\"Esocket0\"}";
    const std::string idle = "brimlo_cpu_seconds_total{cluster=\"performance\",cpu=\"0\",mode=\"idle\"}";

    const Series first = look(1);
    // The first look serves the counters at the value they are found at, not from 0.
    EXPECT_DOUBLE_EQ(value(first, package), 262141.32885);
    EXPECT_DOUBLE_EQ(value(first, socket), 5.0);

    // The package counter passes its range of 262143.32885 J: 2 J to the top, 4.5 J after.
    tree.overlay(fixtureDir("intel-hybrid") / "later");
    std::ofstream(hwmon / "energy1_input") << "1000000\n"; // the driver was loaded again
    const std::string stat = (tree.path() / "proc/stat").string();
    std::ofstream(stat) << "cpu 1 0 1 100 0 0 0 0 0 0\ncpu0 8000 170 0 500000 100 0 0 0 0 0\n";
    const Series second = look(2);
    EXPECT_DOUBLE_EQ(value(second, package), 262141.32885 + 6.5);
    // A fall from 5 J to 1 J is taken as a new start from 0, so the 1 J counted since is added: 5
    // + 1 = 6. The package counter above falls too, but there the rest of its known range is
    // counted as well.
    EXPECT_DOUBLE_EQ(value(second, socket), 6.0);
    // Idle includes iowait: 500000 + 100 ticks at 100 a second are 5001 s.
    EXPECT_DOUBLE_EQ(value(second, idle), 5001.0);

    // iowait steps back by 100 ticks: idle holds until it has caught up.
    std::ofstream(stat) << "cpu 1 0 1 100 0 0 0 0 0 0\ncpu0 8000 170 0 500000 0 0 0 0 0 0\n";
    EXPECT_DOUBLE_EQ(value(look(3), idle), 5001.0);
    std::ofstream(stat) << "cpu 1 0 1 100 0 0 0 0 0 0\ncpu0 8000 170 0 500200 0 0 0 0 0 0\n";
    // The total is 500200 ticks, or 5002 s. Only the part above the held value counts; adding the
    // whole rise of 200 ticks since the last look would give 5003.
    EXPECT_DOUBLE_EQ(value(look(4), idle), 5002.0);
}

// Sensors that read nothing or a fault are left out, and two chips of one name
// whose sensors share a label still give distinct series, also where a third
// sensor carries the name the second would get.
TEST(Exposition, SensorsAreNamedUniquelyAndFaultsLeftOut)
{
    TempTree tree;
    tree.overlay(fixtureDir("vm") / "root");
    const auto hwmon = tree.path() / "sys/class/hwmon";
    // The third label is the very name that a numbered second "Core 0" would take, so that one has
    // to become "Core 0 #3". Temperatures are in thousandths of a degree: 61000 is served as 61.0.
    const struct {
        const char* dir;
        const char* label;
        const char* milli;
    } sensors[] = {
        {"hwmon0", "Core 0", "61000"}, {"hwmon1", "Core 0", "63000"}, {"hwmon2", "Core 0 #2", "65000"}};
    for (const auto& [dir, label, milli] : sensors) {
        std::filesystem::create_directories(hwmon / dir);
        std::ofstream(hwmon / dir / "name") << "coretemp\n";
        std::ofstream(hwmon / dir / "temp2_label") << label << "\n";
        std::ofstream(hwmon / dir / "temp2_input") << milli << "\n";
    }
    server::Sampler sampler(rootsOf(tree));
    server::Exposition exposition;
    Series s = parseExposition(exposition.render(sampler.read(1), sampler.sources()));
    EXPECT_EQ(sumOf(s, "brimlo_cpu_temperature_celsius").second, 3);
    EXPECT_EQ(value(s, "brimlo_cpu_temperature_celsius{chip=\"coretemp\",sensor=\"Core 0\"}"), 61.0);
    EXPECT_EQ(value(s, "brimlo_cpu_temperature_celsius{chip=\"coretemp\",sensor=\"Core 0 #3\"}"), 63.0);
    EXPECT_EQ(value(s, "brimlo_cpu_temperature_celsius{chip=\"coretemp\",sensor=\"Core 0 #2\"}"), 65.0);

    std::ofstream(hwmon / "hwmon0/temp2_input") << "0\n"; // a sensor fault
    s = parseExposition(exposition.render(sampler.read(2), sampler.sources()));
    EXPECT_EQ(sumOf(s, "brimlo_cpu_temperature_celsius").second, 2);
    // The sensor keeps its suffix although the first "Core 0" is no longer served. If names were
    // given out among the working sensors only, this series would change its name with another
    // sensor's fault.
    EXPECT_EQ(value(s, "brimlo_cpu_temperature_celsius{chip=\"coretemp\",sensor=\"Core 0 #3\"}"), 63.0);

    // A reading of 200 degrees is left out like the 0 above. With the last sensor gone the family
    // has no samples left, while the rest of the document stays.
    for (const char* dir : {"hwmon1", "hwmon2"})
        std::ofstream(hwmon / dir / "temp2_input") << "200000\n";
    s = parseExposition(exposition.render(sampler.read(3), sampler.sources()));
    EXPECT_FALSE(hasFamily(s, "brimlo_cpu_temperature_celsius"));
    EXPECT_TRUE(hasFamily(s, "brimlo_memory_used_bytes"));
}

TEST(Exposition, SeriesNamesAreUniqueWithinTheirGroup)
{
    using Names = std::vector<std::string>;
    // In the case of A, A, A #2, A #2, A #3 the second A skips #2 and #3, which others want, and
    // becomes A #4; the second "A #2" gets a suffix of its own, "A #2 #2".
    const struct {
        std::vector<server::WantedName> wanted;
        Names names;
    } cases[] = {
        {{}, {}},
        {{{"coretemp", "Core 0"}, {"coretemp", "Core 1"}}, {"Core 0", "Core 1"}},
        {{{"coretemp", "Core 0"}, {"coretemp", "Core 0"}, {"coretemp", "Core 0"}},
         {"Core 0", "Core 0 #2", "Core 0 #3"}},
        // A name somebody wants is never handed out as a suffix, before or after its turn.
        {{{"coretemp", "Core 0"}, {"coretemp", "Core 0"}, {"coretemp", "Core 0 #2"}},
         {"Core 0", "Core 0 #3", "Core 0 #2"}},
        {{{"coretemp", "Core 0 #2"}, {"coretemp", "Core 0"}, {"coretemp", "Core 0"}},
         {"Core 0 #2", "Core 0", "Core 0 #3"}},
        {{{"c", "A"}, {"c", "A"}, {"c", "A #2"}, {"c", "A #2"}, {"c", "A #3"}},
         {"A", "A #4", "A #2", "A #2 #2", "A #3"}},
        // Each group on its own.
        {{{"coretemp", "Core 0"}, {"k10temp", "Core 0"}, {"coretemp", "Core 0"}},
         {"Core 0", "Core 0", "Core 0 #2"}},
    };
    for (const auto& c : cases) {
        const Names names = server::uniqueNames(c.wanted);
        EXPECT_EQ(names, c.names);
        std::set<std::pair<std::string_view, std::string>> seen;
        // The check on the names does not stop the test, so both lengths bound the index in case
        // the result is too short or too long.
        for (std::size_t i = 0; i < names.size() && i < c.wanted.size(); ++i)
            EXPECT_TRUE(seen.emplace(c.wanted[i].group, names[i]).second) << names[i];
    }
}

TEST(Exposition, LabelValuesAreQuotedAndUtf8)
{
    // Quote, backslash and line feed are escaped, and valid UTF-8 passes unchanged. Each byte that
    // is not part of a valid sequence becomes one U+FFFD, so the two bytes left of a cut
    // three-byte character give two.
    const std::pair<std::string, std::string> cases[] = {
        {"Core 0", "Core 0"},
        {"a\"b\\c\nd", "a\\\"b\\\\c\\nd"},
        {"Intel(R) \xC2\xAE", "Intel(R) \xC2\xAE"},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(server::labelValue(in), out) << in;
}

} // namespace
