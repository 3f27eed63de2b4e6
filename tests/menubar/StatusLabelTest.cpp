/*
 * Pins down the exact text of the status label: the composed one-line form, the transfer-rate
 * formats, the width guide and the quick statistics lines. Most checks are tables that pair inputs
 * with an expected string, so a change in rounding, order or separator shows up as a mismatch. The
 * guide check instead compares lengths over combinations of flags and separators. Inputs refer to
 * the sample through a pointer, so the sample has to outlive them.
 */
#include "menubar/StatusLabel.h"
#include "monitor/MacmonOutput.h"

#include <gtest/gtest.h>

namespace {

// Bytes in one GiB (1024 * 1024 * 1024), held as a double so that fractional sizes such as 9.3 can
// be scaled by it.
constexpr double kGiB = 1073741824.0;

MacmonOutput sample()
{
    MacmonOutput m;
    m.cpuUsagePct = 0.123;          // 12.3 %
    m.gpuUsage = {1398.0, 0.034};   // 3.4 %
    m.temp.cpuTempAvg = 45.2;
    m.temp.gpuTempAvg = 40.6;
    // The casts drop any fraction of a byte, which is far too small to alter the one decimal shown
    // for used memory.
    m.memory.ramTotal = std::uint64_t(16 * kGiB);
    m.memory.ramUsage = std::uint64_t(9.3 * kGiB);
    m.sysPower = 7.4;
    return m;
}

MenuBarSettings with(std::initializer_list<bool MenuBarSettings::*> on, StatSeparator sep = StatSeparator::hyphen)
{
    MenuBarSettings s;
    // Default settings show the CPU part, as the "CPU 12%" case expects, so it is cleared first
    // and the label holds just the parts listed in `on`.
    s.showCPU = false;
    for (auto flag : on)
        s.*flag = true;
    s.separator = sep;
    return s;
}

} // namespace

TEST(StatusLabel, ComposesThePartsInFixedOrder)
{
    const MacmonOutput m = sample();
    MacmonOutput singleGpuEntry = m;
    // With the second entry gone there is no usage figure to read, and the label is expected to
    // show "GPU 0%" rather than drop the part.
    singleGpuEntry.gpuUsage = {1398.0};
    using S = MenuBarSettings;
    struct Case {
        MenuBarSettings settings;
        StatusInputs inputs;
        const char* expected;
    };
    // Inputs go by position: sample, battery percentage, two battery flags, then the received and
    // sent rates. Both flags set give ⚡, the first alone 🔋, neither the bare percentage. A part
    // that lacks its sample vanishes together with its separator, and a label left with no parts
    // falls back to "Brimlo".
    const Case cases[] = {
        {MenuBarSettings{}, {}, "Brimlo"},
        {MenuBarSettings{}, {&m}, "CPU 12%"},
        {with({}), {&m, 80, true, false, 2048, 10}, "Brimlo"},
        {with({&S::showCPU, &S::showGPU, &S::showCPUTemp}, StatSeparator::pipe), {&m}, "CPU 12% | GPU 3% | 45°"},
        {with({&S::showGPUTemp, &S::showRAM, &S::showPower}, StatSeparator::slash), {&m}, "G41° / 9.3GB / 7W"},
        {with({&S::showGPU}), {&singleGpuEntry}, "GPU 0%"},
        // Battery and network parts need no sample.
        {with({&S::showBattery, &S::showNetDown}, StatSeparator::none), {nullptr, 100}, "100% ↓0B"},
        {with({&S::showCPU, &S::showBattery}), {nullptr, 87, true, true}, "⚡87%"},
        {with({&S::showBattery}), {nullptr, 55, true, false}, "🔋55%"},
        {with({&S::showBattery}), {nullptr, 0, false, false}, "0%"},
        {with({&S::showNetDown, &S::showNetUp}), {nullptr, 0, false, false, 1572864, 12288}, "↓1.5M - ↑12K"},
        // The order is fixed, whatever was switched on first.
        {with({&S::showNetUp, &S::showBattery, &S::showPower, &S::showRAM, &S::showGPUTemp, &S::showCPUTemp,
               &S::showGPU, &S::showCPU, &S::showNetDown}),
         {&m, 100, false, false, 512, 1023.6},
         "CPU 12% - GPU 3% - 45° - G41° - 9.3GB - 7W - 100% - ↓512B - ↑1024B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusLabel::compose(c.settings, c.inputs), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(StatusLabel, RateFormatters)
{
    const QString down = QStringLiteral("↓");
    // The unit is chosen before rounding: 1023.6 is below 1024, so it stays in bytes and rounds up
    // to 1024, and 1048575 / 1024 = 1023.999 likewise gives 1024K. Kilobytes carry no decimals, so
    // 1536 becomes 2K, while megabytes keep one.
    const struct {
        double rate;
        const char* shortText;
        const char* menuText;
    } cases[] = {
        {0, "↓0B", "0 B/s"},
        {512, "↓512B", "512 B/s"},
        {1023.6, "↓1024B", "1024 B/s"},
        {1024, "↓1K", "1 KB/s"},
        {1536, "↓2K", "2 KB/s"},
        {12288, "↓12K", "12 KB/s"},
        {1048575, "↓1024K", "1024 KB/s"},
        {1048576, "↓1.0M", "1.0 MB/s"},
        {1572864, "↓1.5M", "1.5 MB/s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusLabel::formatNetShort(c.rate, down), QString::fromUtf8(c.shortText)) << c.rate;
        EXPECT_EQ(StatusLabel::formatNet(c.rate), QString::fromUtf8(c.menuText)) << c.rate;
    }
}

// The guide must be at least as wide as anything the same settings show, or the
// panel grows and shrinks as figures change.
TEST(StatusLabel, GuideIsNeverNarrowerThanTheLabel)
{
    // Figures picked for their length: full percentages, temperatures that take three digits (99.6
    // rounds to 100), a three-digit memory size and a sent rate just under the next unit, which
    // prints as 1024K.
    MacmonOutput big;
    big.cpuUsagePct = 1.0;
    big.gpuUsage = {1398.0, 1.0};
    big.temp.cpuTempAvg = 105;
    big.temp.gpuTempAvg = 99.6;
    big.memory.ramUsage = std::uint64_t(192 * kGiB);
    big.sysPower = 150;
    const StatusInputs inputs{&big, 100, true, true, 900.0 * 1048576, 1048575};
    for (StatSeparator sep : StatSeparators::all) {
        // Nine flags give 2^9 = 512 combinations, and bit i drives flags[i]. For example, bits = 5
        // has bits 0 and 2 set and so turns on CPU and CPU temperature.
        for (unsigned bits = 0; bits < 512; ++bits) {
            MenuBarSettings s;
            bool* flags[] = {&s.showCPU, &s.showGPU, &s.showCPUTemp, &s.showGPUTemp, &s.showRAM,
                             &s.showPower, &s.showBattery, &s.showNetDown, &s.showNetUp};
            for (unsigned i = 0; i < 9; ++i)
                *flags[i] = (bits >> i) & 1U;
            s.separator = sep;
            // Lengths are compared in UTF-16 units, not in pixels. A failure prints the bit mask,
            // from which the flags that were on can be read back.
            ASSERT_GE(StatusLabel::widest(s).size(), StatusLabel::compose(s, inputs).size()) << bits;
        }
    }
}

TEST(StatusLabel, QuickStatsLines)
{
    const MacmonOutput m = sample();
    // Both temperatures share one line, and with no battery and no traffic those two lines are
    // left out.
    EXPECT_EQ(StatusLabel::quickStatsLines({&m, 0, false, false, 0, 0}),
              (QStringList{QStringLiteral("CPU  12.3%"), QStringLiteral("GPU  3.4%"),
                           QString::fromUtf8("CPU 45°  GPU 41°"), QStringLiteral("RAM  9.3 / 16 GB"),
                           QStringLiteral("Power  7 W")}));

    // One rate above zero is enough for the network line, which then shows both directions. With
    // neither battery flag set, a charge of 80 still gives a line, marked with 🔌, whereas a charge
    // of 0 gives none.
    const struct {
        StatusInputs inputs;
        QStringList expected;
    } cases[] = {
        // No sample, no battery, no traffic: nothing informational.
        {{}, {}},
        {{nullptr, 0, false, false, 0, 1}, {QString::fromUtf8("Net  ↓ 0 B/s  ↑ 1 B/s")}},
        {{nullptr, 0, false, false, 1572864, 2048}, {QString::fromUtf8("Net  ↓ 1.5 MB/s  ↑ 2 KB/s")}},
        {{nullptr, 80, false, false}, {QString::fromUtf8("Battery  🔌80%")}},
        {{nullptr, 80, true, false}, {QString::fromUtf8("Battery  🔋80%")}},
        {{nullptr, 80, true, true}, {QString::fromUtf8("Battery  ⚡80%")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusLabel::quickStatsLines(c.inputs), c.expected) << c.expected.join(u'|').toStdString();
}
