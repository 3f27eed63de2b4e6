// The byte-level parsers and the pure arithmetic behind each figure.

#include "server/readers/Battery.h"
#include "server/readers/CpuFreq.h"
#include "server/readers/CpuInfo.h"
#include "server/readers/CpuTopology.h"
#include "server/readers/DrmFdinfo.h"
#include "server/readers/DiskIo.h"
#include "server/readers/Gpu.h"
#include "server/readers/MemInfo.h"
#include "server/readers/PciIds.h"
#include "server/readers/Power.h"
#include "server/readers/ProcStat.h"
#include "server/Sample.h"
#include "server/readers/SocInfo.h"
#include "server/readers/Text.h"
#include "server/readers/Thermal.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace server;

// Fields as the kernel separates them: runs of spaces and tabs, every kind of
// white space trimmed around a number, nothing else taken for a separator.
TEST(Text, FieldsAndTrimming)
{
    struct Case {
        std::string_view text;
        std::string_view separators;
        std::vector<std::string_view> fields;
    };
    // Separators are a set of single characters, not a string to match, so "a,,b;c" splits at both
    // signs. Two separators in a row give no empty field between them, and a text of separators
    // alone gives no fields at all.
    const Case cases[] = {
        {"cpu0  10\t20 \t 30", " \t", {"cpu0", "10", "20", "30"}},
        {"  \t ", " \t", {}},
        {"", " \t", {}},
        {"MemTotal:  16 kB\n", " \t\n", {"MemTotal:", "16", "kB"}},
        {"a,,b;c", ",;", {"a", "b", "c"}},
        {"x\vy", " \t", {"x\vy"}},
    };
    // Each row goes through splitFields and through a nextField loop, so the two ways of cutting a
    // line cannot drift apart.
    for (const Case& c : cases) {
        EXPECT_EQ(splitFields(c.text, c.separators), c.fields) << c.text;
        std::vector<std::string_view> one;
        std::string_view rest = c.text;
        // nextField moves rest past the field it returns. An empty view is the only end mark,
        // which works because a field is never empty.
        for (std::string_view f = nextField(rest, c.separators); !f.empty(); f = nextField(rest, c.separators))
            one.push_back(f);
        EXPECT_EQ(one, c.fields) << c.text;
    }
    EXPECT_EQ(trim(" \t\r\n\v\f42 \n"), "42");
    EXPECT_EQ(trim("\n\n"), "");
    EXPECT_EQ(trim("a b"), "a b");
    EXPECT_EQ(parseU64("\t1234\n"), 1234u);
    // White space is dropped only at the ends. Inside the number it makes the whole text
    // unreadable, and the answer is nullopt rather than 12 or 0, so a caller can tell a bad field
    // from a real zero.
    EXPECT_EQ(parseU64(" 12 34"), std::nullopt);
    EXPECT_EQ(parseU64(" \n"), std::nullopt);
    EXPECT_EQ(parseI64("-5\n"), -5);
}

TEST(ProcStat, ReadsAggregateAndPerCpuLinesByLabel)
{
    // cpu1 is offline: no line. Older kernels write only four fields. No trailing newline.
    const auto stat = parseProcStat("cpu  10 0 5 80 5 0 0 0 0 0\n"
                                    "cpu0 4 0 2 40 4 0 0 0 3 0\n"
                                    "intr 1 2 3\n"
                                    "cpu2 6 0 3 40\n"
                                    "cpu3 garbage\n"
                                    "cpu4 1 2 3 4 5 6 7 8 9 10");
    ASSERT_TRUE(stat.hasAll);
    // 10+0+5+80+5 is 100 ticks. Idle (80) and iowait (5) are not busy, which leaves 15.
    EXPECT_EQ(stat.all.total, 100u);
    EXPECT_EQ(stat.all.busy, 15u);
    // The list is indexed by CPU number, so the missing cpu1 and the unreadable cpu3 keep their
    // places as false. ASSERT is used because the lines below index up to 4.
    ASSERT_EQ(stat.present, (std::vector<bool>{true, false, true, false, true}));
    EXPECT_EQ(stat.cpus[0].busy, 6u); // guest (3) is already inside user
    EXPECT_EQ(stat.cpus[0].total, 50u);
    // With only four fields iowait counts as zero: the total is 6+0+3+40 = 49, less 40 idle gives
    // 9.
    EXPECT_EQ(stat.cpus[2].busy, 9u);
    // The first eight fields are summed, 1+2+...+8 = 36. Busy is then 36 less idle 4 and iowait 5,
    // or 27.
    EXPECT_EQ(stat.cpus[4].total, 36u); // steal counts, guest and guest_nice do not
    EXPECT_EQ(stat.cpus[4].busy, 27u);
}

namespace {

// /proc/stat read with the general text helpers, one field at a time: the rule the
// parser's own number reading must keep. Each cpu line it takes, with its label.
std::vector<std::pair<std::string, CpuTicks>> cpuLinesByFields(std::string_view text)
{
    std::vector<std::pair<std::string, CpuTicks>> lines;
    forEachLine(text, [&](std::string_view line) {
        // This prefix test also lets through labels such as "cpux". Sorting the aggregate from
        // numbered CPUs, and dropping other labels, is left to the caller.
        if (!startsWith(line, "cpu")) return;
        std::string_view rest = line;
        const std::string_view label = nextField(rest, " \t");
        std::uint64_t v[8] = {};
        std::size_t n = 0;
        // Fields after the eighth are never parsed, so junk there does not spoil the line, while
        // junk among the first eight does.
        for (std::string_view f = nextField(rest, " \t"); !f.empty() && n < 8; f = nextField(rest, " \t")) {
            const auto parsed = parseU64(f);
            // This return leaves only the lambda: the one line is dropped and the walk goes on
            // with the next.
            if (!parsed) return;
            v[n++] = *parsed;
        }
        // Idle is the fourth field, so a shorter line cannot be split into busy and idle.
        if (n < 4) return;
        CpuTicks ticks;
        for (std::uint64_t x : v)
            ticks.total += x;
        // The sum may pass 64 bits with the huge values fed in below. Unsigned arithmetic wraps in
        // a defined way, so the parser has to arrive at exactly the same wrapped figures. With
        // four fields v[4] is still zero.
        ticks.busy = ticks.total - v[3] - v[4];
        lines.emplace_back(label, ticks);
    });
    return lines;
}

} // namespace

// Odd fields, overflow and whitespace, in texts pieced together at random.
TEST(ProcStat, ReadsNumbersAsTheFieldByFieldRuleDoes)
{
    // Pieces are joined with nothing between them, so they also form new tokens: "cpu" then "7"
    // becomes the label cpu7, and "cpu12" then "42" becomes cpu1242. The two 20-digit numbers are
    // the largest 64-bit value and the first that overflows.
    const char* pieces[] = {"cpu",  "cpu0", "cpu12", " ",    "\t", "\n",  "\r",   "\v",  "0",   "7",
                            "42",   "18446744073709551615",  "18446744073709551616", "-1", "+3", "1e3",
                            "x",    "intr", "  ",   "\r\n", "9999999999", "cpu 1 2 3 4", "cpu1 5 6 7 8 9"};
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::uint64_t seed = 7;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The high bits are taken because the low bits of a generator that wraps at a power of two
        // repeat after short cycles.
        return static_cast<std::size_t>(seed >> 33);
    };
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const std::size_t n = next() % 30;
        for (std::size_t i = 0; i < n; ++i)
            text += pieces[next() % std::size(pieces)];
        // The aggregate and each CPU by number, the last line of each winning.
        std::optional<CpuTicks> all;
        // An ordered map, because the size check below reads the highest CPU number from its last
        // entry.
        std::map<std::uint64_t, CpuTicks> cpus;
        for (const auto& [label, ticks] : cpuLinesByFields(text)) {
            if (label == "cpu")
                all = ticks;
            else if (const auto id = parseU64(std::string_view(label).substr(3)); id && *id <= 65535)
                cpus[*id] = ticks;
        }
        const ProcStat stat = parseProcStat(text);
        ASSERT_EQ(stat.hasAll, all.has_value()) << text;
        if (all) {
            ASSERT_EQ(stat.all.total, all->total) << text;
            ASSERT_EQ(stat.all.busy, all->busy) << text;
        }
        // The vector reaches to the highest number seen: a lone cpu12 line gives 13 entries, of
        // which only the last is present.
        ASSERT_EQ(stat.cpus.size(), cpus.empty() ? 0 : cpus.rbegin()->first + 1) << text;
        ASSERT_EQ(stat.present.size(), stat.cpus.size()) << text;
        for (std::size_t i = 0; i < stat.cpus.size(); ++i) {
            const auto cpu = cpus.find(i);
            ASSERT_EQ(stat.present[i], cpu != cpus.end()) << i << " in " << text;
            // A gap has no reference ticks to compare with, so only its present flag is checked.
            if (cpu == cpus.end()) continue;
            ASSERT_EQ(stat.cpus[i].total, cpu->second.total) << text;
            ASSERT_EQ(stat.cpus[i].busy, cpu->second.busy) << text;
        }
    }
}

TEST(ProcStat, UsageClampsCountersThatStepBack)
{
    struct Case {
        CpuTicks before, after;
        double usage;
    };
    // Pairs are busy, then total. In the first row busy grows by 50 while total grows by 100,
    // giving 0.5. In the third, busy falls by 10 and idle goes from 50 to 110, so 0 of 60 is busy.
    // In the fourth, busy gains 50 while idle falls from 90 to 80, so 50 of 50 is busy.
    const Case cases[] = {
        {{10, 100}, {60, 200}, 0.5}, {{10, 100}, {10, 100}, 0.0}, // no time passed
        {{50, 100}, {40, 150}, 0.0},                              // busy stepped back: idle only
        {{10, 100}, {60, 140}, 1.0},                              // idle stepped back: busy only
        {{10, 100}, {5, 90}, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(usageRatio(tickDelta(c.before, c.after)), c.usage)
            << c.before.busy << "/" << c.before.total << " -> " << c.after.busy << "/" << c.after.total;
}

TEST(MemInfo, UsedIsTotalMinusAvailable)
{
    const auto m = parseMemInfo("MemTotal:  1000 kB\nMemFree: 100 kB\nMemAvailable:   600 kB\n"
                                "SwapTotal: 50 kB\nSwapFree: 20 kB");
    // The file's kB are units of 1024 bytes, and the results are in bytes.
    EXPECT_EQ(m.ramTotal, 1000u * 1024);
    EXPECT_EQ(m.ramUsage, 400u * 1024);
    EXPECT_EQ(m.swapTotal, 50u * 1024);
    EXPECT_EQ(m.swapUsage, 30u * 1024);

    // Kernels before 3.14: free + buffers + cached. Nonsense never underflows.
    const auto old = parseMemInfo("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n");
    // 1000 less 100+50+250 leaves 600.
    EXPECT_EQ(old.ramUsage, 600u * 1024);
    const auto odd = parseMemInfo("MemTotal: 10 kB\nMemAvailable: 20 kB\nSwapTotal: 5 kB\nSwapFree: 9 kB\n");
    // More available than total would wrap to a huge unsigned number if simply subtracted. The
    // result is held at zero, and swap is treated the same way.
    EXPECT_EQ(odd.ramUsage, 0u);
    EXPECT_EQ(odd.swapUsage, 0u);
    EXPECT_EQ(parseMemInfo("").ramTotal, 0u);

    // The file is read until each figure has a value: a line it cannot read does not
    // end the search, and the seven may come in any order, far apart.
    std::string spread = "MemTotal: lots kB\nSwapFree: 20 kB\n";
    for (int i = 0; i < 40; ++i)
        spread += "Other" + std::to_string(i) + ": 1 kB\n";
    spread += "Cached: 1 kB\nBuffers: 1 kB\nMemFree: 1 kB\nSwapTotal: 50 kB\nMemAvailable: 600 kB\nMemTotal: 1000 kB";
    const auto far = parseMemInfo(spread);
    EXPECT_EQ(far.ramTotal, 1000u * 1024);
    // MemAvailable wins although the older three figures are present too: 1000-600 is 400, where
    // free, buffers and cached would have given 997.
    EXPECT_EQ(far.ramUsage, 400u * 1024);
    EXPECT_EQ(far.swapUsage, 30u * 1024);
}

TEST(CpuInfo, ModelNameAndMegahertzPerProcessor)
{
    const auto info = parseCpuInfo("processor\t: 0\nmodel name\t: Fast CPU\ncpu MHz\t\t: 2096.006\n\n"
                                   "processor\t: 2\nmodel name\t: Other\ncpu MHz\t\t: 1400.5\n");
    EXPECT_EQ(info.modelName, "Fast CPU");
    // The list is indexed by processor number, so with 0 and 2 listed it has three entries, and
    // the absent processor 1 reads 0.0. The model name is the first one found.
    ASSERT_EQ(info.mhz.size(), 3u);
    EXPECT_DOUBLE_EQ(info.mhz[0], 2096.006);
    EXPECT_EQ(info.mhz[1], 0.0);
    EXPECT_DOUBLE_EQ(info.mhz[2], 1400.5);
    // Without a single "cpu MHz" line the list stays empty rather than holding zeros, so no clock
    // known differs from a clock of zero.
    EXPECT_TRUE(parseCpuInfo("processor : 0\nBogoMIPS : 48.00\nCPU part : 0xd05\n").mhz.empty());
}

TEST(CpuList, RangesListsAndJunk)
{
    EXPECT_EQ(parseCpuList("0-3,8,10-11\n"), (std::vector<int>{0, 1, 2, 3, 8, 10, 11}));
    EXPECT_EQ(parseCpuList("4 5"), (std::vector<int>{4, 5}));
    EXPECT_EQ(parseCpuList(""), std::vector<int>{});
    // A reversed range and a word are each skipped on their own, and the rest of the list still
    // counts.
    EXPECT_EQ(parseCpuList("3-1,x,2"), std::vector<int>{2});
    // Word edges of the bit set, repeats and overlaps, the limit and beyond it.
    EXPECT_EQ(parseCpuList("63-64,62,64-65,5-5,5"), (std::vector<int>{5, 62, 63, 64, 65}));
    // A range that ends past 65535 is dropped whole, not cut short: 0-70000 adds nothing here, or
    // the result would hold every number from 0.
    EXPECT_EQ(parseCpuList("65534-65535,65536,0-70000,18446744073709551615"), (std::vector<int>{65534, 65535}));
    EXPECT_EQ(parseCpuList("127-128").size(), 2u);
}

// "0-65535," over and over up to the reader's 64 KiB cap used to expand every range
// before dropping repeats: 38 s and 2.1 GB. Each range now costs a fixed amount.
TEST(CpuList, ALongListCostsWhatItsLengthDoes)
{
    std::string text;
    // Each copy is 8 bytes, so 8192 of them fill the 65536 bytes exactly. Expanded one by one they
    // would make 536,870,912 numbers.
    while (text.size() + 8 <= 64 * 1024)
        text += "0-65535,";
    // ru_maxrss is the highest resident size the process has reached so far, in kilobytes on
    // Linux. The first reading comes after the text is built, so its memory is not charged to the
    // parser.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const std::vector<int> cpus = parseCpuList(text);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    ASSERT_EQ(cpus.size(), 65536u);
    EXPECT_EQ(cpus.front(), 0);
    EXPECT_EQ(cpus.back(), 65535);
    // The answer itself takes 256 KiB; expanding first took gigabytes.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes more at the peak";
}

TEST(CpuFreq, StepsAscendUniqueInMegahertz)
{
    // acpi-cpufreq lists its table descending; boost entries can repeat the top.
    EXPECT_EQ(stepsFromKHz(parseNumberList("3700000 2800000 2200000 2800000 \n")),
              (std::vector<std::uint32_t>{2200, 2800, 3700}));
    // Division by 1000 drops the remainder: 999 kHz becomes 0 and is left out like the plain 0,
    // and 1001 becomes 1.
    EXPECT_EQ(stepsFromKHz({0, 999, 1001}), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(mergeSteps({400, 900}, {400, 1200}), (std::vector<std::uint32_t>{400, 900, 1200}));
}

TEST(CpuTopology, CapacityOnlySplitsWhenItDiffers)
{
    const std::vector<int> cpus{0, 1, 2, 3};
    // Capacities pair with CPUs by position. With all of them equal there is no smaller kind, and
    // every core goes to performance.
    auto split = splitByCapacity(cpus, {1024, 1024, 1024, 1024});
    EXPECT_TRUE(split.efficiency.empty());
    EXPECT_EQ(split.performance, cpus);
    // Tri-cluster chips: mid and big cores both count as performance.
    split = splitByCapacity(cpus, {414, 414, 870, 1024});
    // Only the cores with the lowest capacity, 414, are taken as efficiency cores.
    EXPECT_EQ(split.efficiency, (std::vector<int>{0, 1}));
    EXPECT_EQ(split.performance, (std::vector<int>{2, 3}));
}

TEST(Gpu, DpmLevels)
{
    struct Case {
        const char* text;
        std::vector<std::uint32_t> steps;
        double current;
    };
    // In the second row the middle of three lines is the live clock, not a fixed step, so 1815 is
    // reported as current but kept out of the steps. The row with four levels, and the one whose
    // current clock is the last of three, keep them all.
    const Case cases[] = {
        {"0: 300Mhz\n1: 600Mhz *\n2: 900Mhz\n3: 1200Mhz\n", {300, 600, 900, 1200}, 600},
        {"0: 500Mhz\n1: 1815Mhz *\n2: 2650Mhz\n", {500, 2650}, 1815}, // min, current, max
        {"0: 500Mhz *\n1: 2650Mhz\n", {500, 2650}, 500},
        {"0: 200Mhz\n1: 700Mhz\n2: 1100Mhz *\n", {200, 700, 1100}, 1100},
        {"junk\n1: MHz\n", {}, 0},
    };
    for (const Case& c : cases) {
        const DpmLevels l = parseDpmLevels(c.text);
        EXPECT_EQ(l.stepsMHz, c.steps) << c.text;
        EXPECT_EQ(l.currentMHz, c.current) << c.text;
    }
}

TEST(Power, EnergyCounterWrapsAtItsRange)
{
    // Counters are in microjoules: 2,000,000 more in one second is 2 W.
    EXPECT_DOUBLE_EQ(energyWatts(1'000'000, 3'000'000, 262'143'328'850, 1.0), 2.0);
    // The counter has 1,000,000 left before its range and then counts 2,000,000 from zero, so
    // 3,000,000 in one second is 3 W.
    EXPECT_DOUBLE_EQ(energyWatts(262'142'328'850, 2'000'000, 262'143'328'850, 1.0), 3.0);
    EXPECT_DOUBLE_EQ(energyWatts(0, 10'000'000, 262'143'328'850, 2.0), 5.0);
    // With no time between the readings the answer is 0 rather than a division by zero.
    EXPECT_EQ(energyWatts(5, 10, 100, 0.0), 0.0);
    EXPECT_EQ(energyWatts(5, 200, 100, 1.0), 0.0); // beyond the range: not a counter we understand
}

TEST(Power, BatteryDrawOnlyWhileDischarging)
{
    struct Case {
        BatteryReading r;
        double watts;
    };
    // After the status come power, current and voltage in millionths. Without a power figure, 1.5
    // A times 12 V gives 18 W, again whatever the sign. Current without voltage cannot give watts,
    // so the last row is 0.
    const Case cases[] = {
        {{"Discharging", 7'350'000, {}, {}}, 7.35},
        {{"Discharging", -7'350'000, {}, {}}, 7.35}, // drivers disagree on the sign
        {{"Discharging", {}, -1'500'000, 12'000'000}, 18.0},
        {{"Charging", 20'000'000, {}, {}}, 0.0},
        {{"Not charging", 1, {}, {}}, 0.0},
        {{"Discharging", {}, 1'000'000, {}}, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(batteryDrawWatts(c.r), c.watts) << c.r.status;
}

TEST(Thermal, ChoosesCpuSensorsByNameAndKind)
{
    // The path is built from chip and label, so the expected lists below can name the chosen
    // sensors directly.
    auto hw = [](const char* chip, const char* label) {
        return TempInput{chip, label, std::string(chip) + label, false, ""};
    };
    auto zone = [](const char* type) { return TempInput{type, "", type, true, ""}; };
    auto paths = [](const std::vector<TempInput>& v) {
        std::vector<std::string> out;
        for (const auto& in : v)
            out.push_back(in.path);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(paths(pickCpuTemps({hw("acpitz", ""), hw("k10temp", "Tctl"), hw("k10temp", "Tccd1")})),
              V{"k10tempTccd1"});
    // Tctl is used when the chip offers nothing better. The Tccd1 and Tdie readings each displace
    // it.
    EXPECT_EQ(paths(pickCpuTemps({hw("k10temp", "Tctl"), hw("nvme", "Composite")})), V{"k10tempTctl"});
    EXPECT_EQ(paths(pickCpuTemps({hw("k10temp", "Tctl"), hw("k10temp", "Tdie")})), V{"k10tempTdie"});
    EXPECT_EQ(paths(pickCpuTemps({zone("acpitz"), zone("x86_pkg_temp")})), V{"x86_pkg_temp"});
    EXPECT_EQ(paths(pickCpuTemps({zone("gpu-thermal"), zone("cpu-thermal")})), V{"cpu-thermal"});
    // acpitz is the last resort, taken only when no sensor names the CPU. Drive and GPU sensors
    // are never used in its place, as the next check shows.
    EXPECT_EQ(paths(pickCpuTemps({hw("nvme", "Composite"), zone("acpitz")})), V{"acpitz"});
    EXPECT_TRUE(pickCpuTemps({hw("nvme", "Composite"), hw("amdgpu", "edge")}).empty());
    EXPECT_EQ(paths(pickGpuTemps({hw("amdgpu", "junction"), hw("amdgpu", "edge")})), V{"amdgpuedge"});

    // Readings are in thousandths of a degree. Accepted values lie above 0 and up to 150000
    // inclusive, and others give an empty optional.
    EXPECT_EQ(celsius(45500), 45.5);
    EXPECT_FALSE(celsius(0)); // an unplugged sensor
    EXPECT_FALSE(celsius(-5000));
    EXPECT_FALSE(celsius(150001));
    EXPECT_EQ(celsius(150000), 150.0);
}

// Recorded /sys/class/dmi/id and device-tree trees of machines unlike this one.
TEST(SocInfo, MachineModelFromDeviceTreeOrDmi)
{
    struct Case {
        const char* tree;
        const char* model;
    };
    const Case cases[] = {
        {"raspberry-pi", "Raspberry Pi 4 Model B Rev 1.4"}, // zero-terminated, no newline
        {"devicetree-sysfs", "Radxa ROCK 5 Model B"},
        {"both", "Pine64 Pinebook Pro"},
        {"dell", "Dell Inc. XPS 13 9310"},
        {"hp", "HP EliteBook 840 G8 Notebook PC"},   // the maker is not repeated
        {"lenovo", "LENOVO ThinkPad X1 Carbon 7th"}, // not the machine-type code
        {"oem-board", "ASRock B450M Pro4"},          // placeholders fall back to the board
        {"asus-desktop", "ASUSTeK COMPUTER INC. PRIME B450M-A"},
        {"not-specified", "Gigabyte Technology Co., Ltd. B450M DS3H"},
        {"qemu", "QEMU Standard PC (Q35 + ICH9, 2009)"},
        {"empty", "Linux x86_64"}, // no names at all: the architecture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        // BRIMLO_SOURCE_DIR has to be a string literal, since the compiler joins it to the literal
        // after it.
        const std::string root = std::string(BRIMLO_SOURCE_DIR "/tests/server/model-fixtures/") + c.tree;
        // Both roots point into the recorded tree, so the names come from there and not from the
        // machine running the test.
        EXPECT_EQ(readMachineModel(Roots{root + "/proc", root + "/sys"}), c.model);
    }
}

TEST(SocInfo, ModelAndChipStrings)
{
    EXPECT_EQ(dmiModel({"Dell Inc.", "XPS 13 9310", "", "Dell Inc.", "0DXP1F"}), "Dell Inc. XPS 13 9310");
    // The product name here is a bare type code, so the product version, the third string,
    // supplies the readable name.
    EXPECT_EQ(dmiModel({"LENOVO", "21E3CTO1WW", "ThinkPad E14 Gen 4", "LENOVO", ""}), "LENOVO ThinkPad E14 Gen 4");
    EXPECT_EQ(dmiModel({"ASUS", "System Product Name", "", "", "PRIME B450M-A"}), "PRIME B450M-A");
    EXPECT_EQ(dmiModel({"", "Default string", "", "x.x", "Default string"}), "");
    // Outer white space is trimmed and inner runs shrink to one space.
    EXPECT_EQ(dmiModel({"  Framework ", "Laptop  13 (AMD Ryzen 7040Series)\n", "", "", ""}),
              "Framework Laptop 13 (AMD Ryzen 7040Series)");
    using namespace std::string_view_literals;
    // The sv suffix keeps the embedded zero bytes. A plain C string would end at the first one,
    // and the second entry would never reach the function.
    EXPECT_EQ(lastDeviceTreeString("raspberrypi,4-model-b\0brcm,bcm2711\0"sv), "brcm,bcm2711");
    EXPECT_EQ(firstDeviceTreeString("Raspberry Pi 4 Model B Rev 1.4\0"sv), "Raspberry Pi 4 Model B Rev 1.4");
}

// A figure's form is what std::to_chars gives for the value rounded to three
// decimals, shortest of fixed and scientific: checked against that rule over
// the magnitudes the samples carry, and at the edges where the form flips.
TEST(SampleJson, NumbersTakeTheShortestFormOfTheRoundedValue)
{
    const auto reference = [](double v) {
        // JSON has no form for NaN or infinity, so both become 0.
        if (!std::isfinite(v)) v = 0;
        // Below 1e12 the product stays under 1e15, where a double still holds whole numbers
        // exactly. Larger values have no thousandths worth rounding and are left alone.
        if (std::fabs(v) < 1e12) v = std::round(v * 1000.0) / 1000.0;
        // Negative zero compares equal to zero, so this turns it into plain 0. Without it -0.0
        // would print as "-0".
        if (v == 0) v = 0;
        char buf[32];
        // to_chars writes no terminating zero, so the string must be cut at end. 32 bytes are
        // enough, as the shortest form of a double takes at most 24.
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, end);
    };
    // The form flips between 10000 and 100000: "10000" is as short as "1e+04" and stays fixed,
    // while "1e+05" is shorter than "100000". 999999.9999 first rounds to a million and then
    // becomes "1e+06".
    std::vector<double> values = {0,      -0.0,     0.0004,   0.0005,  -0.0005, 0.001,   0.01,     0.1,
                                  0.5,    0.999,    0.9995,   1,       2.5,     10,      100,      1000,
                                  10000,  100000,   123456,   1.5e7,   2e8,     4294.967, 999999.9999,
                                  1e11,   999999999999.9, 1e12, 3.2e15, -1e-9,  -42.4242, 16545792000.0,
                                  std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    std::uint64_t seed = 11;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The shift keeps 53 bits, and dividing by 2 to the 53rd gives an exact fraction from 0 up
        // to but not including 1.
        const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
        // The power of ten runs from -4 to 11, with odd rounds negative.
        values.push_back((i % 2 ? -1 : 1) * unit * std::pow(10.0, i % 16 - 4));
    }
    for (double v : values) {
        std::string out;
        appendJsonNumber(out, v);
        ASSERT_EQ(out, reference(v)) << v;
    }
}

TEST(SampleJson, StringsAndNumbersStayValid)
{
    EXPECT_EQ(jsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
    EXPECT_EQ(jsonString("Intel\xAE Core"), "\"Intel\xEF\xBF\xBD Core\""); // Latin-1 ® from old firmware
    EXPECT_EQ(jsonString("Caf\xC3\xA9"), "\"Caf\xC3\xA9\"");
    // Each of the three bytes gets its own replacement character, rather than one for the whole
    // sequence.
    EXPECT_EQ(jsonString("\xED\xA0\x80"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""); // a lone surrogate

    Sample s;
    s.cpuTempAvg = std::numeric_limits<double>::quiet_NaN();
    s.gpuTempAvg = std::numeric_limits<double>::infinity();
    s.cpuPower = -0.0001;
    // Integers must not pass through a double, which would round this one up to
    // 18446744073709551616.
    s.ramTotal = UINT64_MAX;
    const std::string json = toJson(s);
    EXPECT_NE(json.find("\"cpu_temp_avg\":0,\"gpu_temp_avg\":0"), std::string::npos) << json;
    // -0.0001 rounds to zero and has to lose its sign as well.
    EXPECT_NE(json.find("\"cpu_power\":0,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"ram_total\":18446744073709551615"), std::string::npos) << json;
}

// The server keeps the "soc" part of its replies between samples: every change to
// the description, and a change back, must reach the next reply.
TEST(SampleJson, KeptSocPartFollowsEveryChange)
{
    // The changes build on each other, so their order matters: the step that sets the last GPU
    // clock to 2701 needs the list set just before it. It keeps the list's length, so comparing
    // sizes alone would miss it. The final step returns to the defaults.
    std::vector<void (*)(SocInfo&)> changes = {
        [](SocInfo& c) { c.chipName = "AMD Ryzen 7 7840U"; },
        [](SocInfo& c) { c.macModel = "ThinkPad"; },
        [](SocInfo& c) { c.memoryGb = 32; },
        [](SocInfo& c) { c.ecpuCores = 4; },
        [](SocInfo& c) { c.pcpuCores = 8; },
        [](SocInfo& c) { c.gpuCores = 12; },
        [](SocInfo& c) { c.ecpuLabel = "LP"; },
        [](SocInfo& c) { c.pcpuLabel = "Core"; },
        [](SocInfo& c) { c.ecpuFreqs = {400, 2800}; },
        [](SocInfo& c) { c.pcpuFreqs = {800, 5100}; },
        [](SocInfo& c) { c.gpuFreqs = {300, 2700}; },
        [](SocInfo& c) { c.gpuFreqs.back() = 2701; },
        [](SocInfo& c) { c = SocInfo{}; },
    };
    SocJson kept;
    Sample s;
    s.cpuUsage = 0.25;
    // The first call fills kept. The one-argument toJson has no kept part and serves as the
    // reference throughout.
    ASSERT_EQ(toJson(s, kept), toJson(s));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        changes[i](s.soc);
        ASSERT_EQ(toJson(s, kept), toJson(s)) << "after change " << i;
        // The description is now unchanged, so this call checks the kept text itself, after the
        // call above checked that it was renewed.
        ASSERT_EQ(toJson(s, kept), toJson(s)) << "again after change " << i;
    }
}

// Whatever the kernel or a broken fixture hands over, the parsers return
// something and touch nothing out of bounds (the sanitizer build checks).
TEST(Parsers, SurviveArbitraryBytes)
{
    const std::string_view pieces[] = {"cpu",   "cpu0",     " ",    "\n",        ":",
                                       "-",     ",",        "*",    "0",         "18446744073709551616",
                                       "99999", "MemTotal", "kB",   "processor", "cpu MHz",
                                       "Mhz",   "\0",       "\xff", "1e308",     "nan",
                                       "-5",    "flags",    "drm-", "drm-engine-", "drm-client-id",
                                       "drm-cycles-", "drm-total-cycles-", "\t", "drm-engine-capacity-", " ns"};
    std::uint64_t seed = 42;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::size_t>(seed >> 33);
    };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t n = next() % 40;
        for (std::size_t i = 0; i < n; ++i)
            text += pieces[next() % std::size(pieces)];
        // Results are mostly thrown away: returning without a crash or a sanitizer report is what
        // counts.
        parseProcStat(text);
        parseMemInfo(text);
        parseCpuInfo(text);
        parseCpuList(text);
        parseDpmLevels(text);
        stepsFromKHz(parseNumberList(text));
        lastDeviceTreeString(text);
        jsonString(text);
        if (const auto info = parseDrmFdinfo(text))
            for (const DrmEngine& e : info->engines)
                if (const auto share = engineShare(DrmEngine{}, e, 1.0)) {
                    // A default engine stands for the earlier reading and one second for the time
                    // between. However large the counters in the text, a share that is reported
                    // must not pass 1.
                    EXPECT_LE(*share, 1.0);
                }
        pciDeviceNameIn(text, "8086", "46a8");
        parseDiskStats(text, {"cpu0", "MemTotal", "sda"});
    }
}
