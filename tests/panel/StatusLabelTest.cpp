#include "panel/StatusLabel.h"
#include "engine/FigureText.h"
#include "support/FigureInputs.h"
#include "engine/ServerSample.h"

#include <gtest/gtest.h>

namespace {

constexpr double kGiB = 1073741824.0;

ServerSample sample()
{
    ServerSample m;
    m.cpuUsagePct = 0.123;          // 12.3 %
    m.gpuUsage = {1398.0, 0.034};   // 3.4 %
    m.temp.cpuTempAvg = 45.2;
    m.temp.gpuTempAvg = 40.6;
    m.memory.ramTotal = std::uint64_t(16 * kGiB);
    m.memory.ramUsage = std::uint64_t(9.3 * kGiB);
    m.sysPower = 7.4;
    return m;
}

LabelSettings with(std::initializer_list<Figure> on, StatSeparator sep = StatSeparator::hyphen)
{
    LabelSettings s;
    s.show(Figure::Cpu) = false;
    for (auto flag : on)
        s.show(flag) = true;
    s.separator = sep;
    return s;
}

} // namespace

TEST(StatusLabel, ComposesThePartsInFixedOrder)
{
    const ServerSample m = sample();
    ServerSample singleGpuEntry = m;
    singleGpuEntry.gpuUsage = {1398.0};
    struct Case {
        LabelSettings settings;
        StatusInputs inputs;
        const char* expected;
    };
    const Case cases[] = {
        {LabelSettings{}, {}, "Brimlo"},
        {LabelSettings{}, {&m}, "CPU 12%"},
        {with({}), {&m, 80, true, false, 2048, 10}, "Brimlo"},
        {with({Figure::Cpu, Figure::Gpu, Figure::CpuTemp}, StatSeparator::pipe), {&m}, "CPU 12% | GPU 3% | 45°"},
        {with({Figure::GpuTemp, Figure::Ram, Figure::SysPower}, StatSeparator::slash), {&m}, "G41° / 9.3GB / 7W"},
        {with({Figure::Gpu}), {&singleGpuEntry}, "GPU 0%"},
        // Battery and network parts need no sample.
        {with({Figure::Battery, Figure::NetDown}, StatSeparator::none), {nullptr, 100}, "100% ↓0B"},
        {with({Figure::Cpu, Figure::Battery}), {nullptr, 87, true, true}, "⚡87%"},
        {with({Figure::Battery}), {nullptr, 55, true, false}, "🔋55%"},
        {with({Figure::Battery}), {nullptr, 0, false, false}, "0%"},
        {with({Figure::NetDown, Figure::NetUp}), {nullptr, 0, false, false, 1572864, 12288}, "↓1.5M - ↑12K"},
        // The order is fixed, whatever was switched on first.
        {with({Figure::NetUp, Figure::Battery, Figure::SysPower, Figure::Ram, Figure::GpuTemp, Figure::CpuTemp,
               Figure::Gpu, Figure::Cpu, Figure::NetDown}),
         {&m, 100, false, false, 512, 1023.6},
         "CPU 12% - GPU 3% - 45° - G41° - 9.3GB - 7W - 100% - ↓512B - ↑1024B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusLabel::compose(c.settings, c.inputs), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(StatusLabel, RateFormatters)
{
    const QString down = QStringLiteral("↓");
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
        EXPECT_EQ(formatNet(c.rate), QString::fromUtf8(c.menuText)) << c.rate;
    }
}

// The guide must be at least as wide as anything the same settings show, or the
// panel grows and shrinks as figures change.
TEST(StatusLabel, GuideIsNeverNarrowerThanTheLabel)
{
    ServerSample big;
    big.cpuUsagePct = 1.0;
    big.gpuUsage = {1398.0, 1.0};
    big.temp.cpuTempAvg = 105;
    big.temp.gpuTempAvg = 99.6;
    big.memory.ramUsage = std::uint64_t(192 * kGiB);
    big.sysPower = 150;
    const StatusInputs inputs{&big, 100, true, true, 900.0 * 1048576, 1048575};
    for (StatSeparator sep : StatSeparators::all) {
        for (unsigned bits = 0; bits < 512; ++bits) {
            LabelSettings s;
            bool* flags[] = {&s.show(Figure::Cpu), &s.show(Figure::Gpu), &s.show(Figure::CpuTemp), &s.show(Figure::GpuTemp), &s.show(Figure::Ram),
                             &s.show(Figure::SysPower), &s.show(Figure::Battery), &s.show(Figure::NetDown), &s.show(Figure::NetUp)};
            for (unsigned i = 0; i < 9; ++i)
                *flags[i] = (bits >> i) & 1U;
            s.separator = sep;
            ASSERT_GE(StatusLabel::widest(s).size(), StatusLabel::compose(s, inputs).size()) << bits;
            // The panel's three texts, composed together, are the three composed alone.
            const StatusLabel::Texts all = StatusLabel::composeAll(s, inputs);
            ASSERT_EQ(all.title, StatusLabel::compose(s, inputs)) << bits;
            ASSERT_EQ(all.hostTitle, StatusLabel::composeForHost(s, inputs)) << bits;
            ASSERT_EQ(all.guide, StatusLabel::widest(s)) << bits;
        }
    }
}

TEST(StatusLabel, QuickStatsLines)
{
    const ServerSample m = sample();
    EXPECT_EQ(StatusLabel::quickStatsLines(StatusInputs{&m, 0, false, false, 0, 0}),
              (QStringList{QStringLiteral("CPU  12.3%"), QStringLiteral("GPU  3.4%"),
                           QString::fromUtf8("CPU 45°  GPU 41°"), QStringLiteral("RAM  9.3 / 16 GB"),
                           QStringLiteral("Power  7 W")}));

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

// printf rounds a value exactly half-way to even; every figure must read the same.
TEST(StatusLabel, HalfWayValuesRoundToEvenAsPrintfDoes)
{
    ServerSample m;
    m.cpuUsagePct = 0.125;             // 12.5 %
    m.gpuUsage = {1398.0, 0.0625};     // 6.25 %
    m.temp.cpuTempAvg = 44.5;
    m.temp.gpuTempAvg = 40.5;
    m.memory.ramUsage = std::uint64_t(9.25 * kGiB);
    m.memory.ramTotal = std::uint64_t(14.5 * kGiB);
    m.sysPower = 6.5;
    const LabelSettings all = with({Figure::Cpu, Figure::Gpu, Figure::CpuTemp, Figure::GpuTemp, Figure::Ram,
                                      Figure::SysPower, Figure::Battery, Figure::NetDown, Figure::NetUp});
    EXPECT_EQ(StatusLabel::compose(all, StatusInputs{&m, 50.5, false, false, 2560, 1310720}),
              QString::fromUtf8("CPU 12% - GPU 6% - 44° - G40° - 9.2GB - 6W - 50% - ↓2K - ↑1.2M"));
    EXPECT_EQ(StatusLabel::quickStatsLines(StatusInputs{&m, 50.5, false, false, 2560, 2.5}),
              (QStringList{QStringLiteral("CPU  12.5%"), QStringLiteral("GPU  6.2%"),
                           QString::fromUtf8("CPU 44°  GPU 40°"), QStringLiteral("RAM  9.2 / 14 GB"),
                           QStringLiteral("Power  6 W"), QString::fromUtf8("Net  ↓ 2 KB/s  ↑ 2 B/s"),
                           QString::fromUtf8("Battery  🔌50%")}));

    const struct {
        double rate;
        const char* shortText;
        const char* menuText;
    } rates[] = {
        {0.5, "↓0B", "0 B/s"},
        {2.5, "↓2B", "2 B/s"},
        {3.5, "↓4B", "4 B/s"},
        {2560, "↓2K", "2 KB/s"},       // 2.5 K
        {3584, "↓4K", "4 KB/s"},       // 3.5 K
        {1310720, "↓1.2M", "1.2 MB/s"}, // 1.25 M
        {1441792, "↓1.4M", "1.4 MB/s"}, // 1.375 M: not half-way in binary, so printf's own digits
    };
    for (const auto& r : rates) {
        EXPECT_EQ(StatusLabel::formatNetShort(r.rate, QStringLiteral("↓")), QString::fromUtf8(r.shortText)) << r.rate;
        EXPECT_EQ(formatNet(r.rate), QString::fromUtf8(r.menuText)) << r.rate;
    }
}

// A figure the machine cannot measure reads "—" in the number's place; the words
// and units around it stay, and measured neighbours are untouched.
TEST(StatusLabel, FiguresNotMeasuredReadAsDash)
{
    ServerSample none = sample();
    none.measured = {false, false, false, false, false, false, false};
    ServerSample noGpuTemp = sample();
    noGpuTemp.measured.gpuTemp = false;
    // A machine that measures its chip's power but not the system's draw.
    noGpuTemp.measured.sysPower = false;
    const LabelSettings all = with({Figure::Cpu, Figure::Gpu, Figure::CpuTemp, Figure::GpuTemp, Figure::Ram,
                                      Figure::SysPower, Figure::Battery});
    StatusInputs noBattery{&none, 0, false, false, 0, 0};
    noBattery.hasBattery = false;
    const struct {
        StatusInputs inputs;
        const char* label;
        QStringList menu;
    } cases[] = {
        {noBattery, "CPU 12% - GPU —% - —° - G—° - 9.3GB - —W - —%",
         {QStringLiteral("CPU  12.3%"), QString::fromUtf8("GPU  —%"), QString::fromUtf8("CPU —°  GPU —°"),
          QStringLiteral("RAM  9.3 / 16 GB"), QString::fromUtf8("Power  — W")}},
        {{&noGpuTemp, 80, true, false}, "CPU 12% - GPU 3% - 45° - G—° - 9.3GB - —W - 🔋80%",
         {QStringLiteral("CPU  12.3%"), QStringLiteral("GPU  3.4%"), QString::fromUtf8("CPU 45°  GPU —°"),
          QStringLiteral("RAM  9.3 / 16 GB"), QString::fromUtf8("Power  — W"), QString::fromUtf8("Battery  🔋80%")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusLabel::compose(all, c.inputs), QString::fromUtf8(c.label));
        EXPECT_EQ(StatusLabel::quickStatsLines(c.inputs), c.menu) << c.label;
    }
    // Without a sample only the battery can be missing.
    StatusInputs bare;
    bare.hasBattery = false;
    EXPECT_EQ(StatusLabel::compose(with({Figure::Battery, Figure::NetDown}), bare), QString::fromUtf8("—% - ↓0B"));
    // The menu has no battery line without a battery, as before.
    EXPECT_EQ(StatusLabel::quickStatsLines(bare), QStringList{});
}

TEST(StatusLabel, HostLabelPadsNumbersToTheGuide)
{
    const QString fs = QStringLiteral("\u2007");
    const QString ps = QStringLiteral("\u2008");
    const struct {
        const char* part;
        const char* guide;
        QString expected;
    } cases[] = {
        {"CPU 5%", "CPU 100%", QStringLiteral("CPU ") + fs + fs + QStringLiteral("5%")},
        {"CPU 42%", "CPU 100%", QStringLiteral("CPU ") + fs + QStringLiteral("42%")},
        {"CPU 100%", "CPU 100%", QStringLiteral("CPU 100%")},
        {"9.3GB", "888.8GB", fs + fs + QStringLiteral("9.3GB")},
        {"G41°", "G188°", QStringLiteral("G") + fs + QString::fromUtf8("41°")},
        // A rate without a decimal point makes room for the guide's point as well.
        {"↓12K", "↓888.8M", QString::fromUtf8("↓") + fs + fs + ps + QStringLiteral("12K")},
        {"↑1.5M", "↑888.8M", QString::fromUtf8("↑") + fs + fs + QStringLiteral("1.5M")},
        {"⚡7%", "🔋100%", QString::fromUtf8("⚡") + fs + fs + QStringLiteral("7%")},
        // Nothing to pad: no number, or no number in the guide.
        {"—°", "188°", QString::fromUtf8("—°")},
        {"Brimlo", "Brimlo", QStringLiteral("Brimlo")},
        // Wider than the guide (a rate of 1024K): left as it is.
        {"↓1024K", "↓888.8M", QString::fromUtf8("↓1024K")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusLabel::padToGuide(QString::fromUtf8(c.part), QString::fromUtf8(c.guide)), c.expected) << c.part;

    // Part by part, against the same figure's guide; a part missing from the label
    // (no sample yet) does not shift the pairing.
    const LabelSettings s = with({Figure::Cpu, Figure::Battery, Figure::NetDown}, StatSeparator::pipe);
    const ServerSample m = sample();
    // Each figure is padded only to the width it realistically takes: a rate to three
    // digits, so "↓512B" needs none and a rate never adds a decimal point's space.
    EXPECT_EQ(StatusLabel::composeForHost(s, StatusInputs{&m, 87, false, false, 512, 0}),
              QStringLiteral("CPU ") + fs + QStringLiteral("12% | ") + fs + QStringLiteral("87% | ")
                  + QString::fromUtf8("↓512B"));
    EXPECT_EQ(StatusLabel::composeForHost(s, StatusInputs{nullptr, 100, false, false, 0, 0}),
              QStringLiteral("100% | ") + QString::fromUtf8("↓") + fs + fs + QStringLiteral("0B"));
    // Temperatures and power to two digits, RAM to the digits of the machine's total
    // (16 GB here), so a hot 100° or a 9.3 GB reading adds no more than that.
    const LabelSettings more = with({Figure::CpuTemp, Figure::Ram, Figure::SysPower}, StatSeparator::pipe);
    ServerSample hot = sample();
    hot.temp.cpuTempAvg = 101;
    hot.sysPower = 7;
    EXPECT_EQ(StatusLabel::composeForHost(more, StatusInputs{&hot, 0, false, false, 0, 0}),
              QString::fromUtf8("101° | ") + fs + QStringLiteral("9.3GB | ") + fs + QStringLiteral("7W"));
    // The plain label stays unpadded.
    EXPECT_EQ(StatusLabel::compose(s, StatusInputs{&m, 87, false, false, 512, 0}), QString::fromUtf8("CPU 12% | 87% | ↓512B"));
}
