/*
 * Feeds cardsModel() fixed figures and compares the returned texts, fills, tints, histories and
 * header, without opening a window. recordedSample() supplies what the server measures, while
 * baseInputs() adds the host's own figures and the histories and keeps a pointer to the sample. A
 * test therefore has to keep its sample alive until cardsModel() has run, and a change made to the
 * sample after baseInputs() still counts. Cards are addressed by position, so the order of the
 * expected tables is part of what is checked.
 */
#include "views/cards/CardsModel.h"
#include "support/FigureInputs.h"
#include "engine/ServerSample.h"
#include "server/readers/VolumeSpace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <sys/statvfs.h>

namespace {

// A double, so that fractions such as 13.25 GiB can be written directly; the product is a whole
// number of bytes and survives the cast exactly.
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
// Stands in for a number that is not known. The unit is appended separately, because a missing
// figure keeps it.
const QString kDash = QStringLiteral("\u2014");

// A sample with round figures, so every expected text below can be checked by eye
// (several sit exactly half-way, where printf rounds to even).
ServerSample recordedSample()
{
    ServerSample s;
    // CPU first, then GPU. They are shown without decimals, as 47 and 42, but fill the bar
    // unrounded: 47.3125 gives 0.473125.
    s.temp = {47.3125, 41.875};
    // The order is RAM total, RAM used, swap total, swap used. 13.25 lies half-way between two
    // one-decimal texts and comes out as 13.2, the even neighbour.
    s.memory = {static_cast<std::uint64_t>(24 * kGiB), static_cast<std::uint64_t>(13.25 * kGiB),
                static_cast<std::uint64_t>(4 * kGiB), static_cast<std::uint64_t>(1 * kGiB)};
    // Each usage pair is a clock in MHz and a load as a fraction of one, so this reads as 1374 MHz
    // at 25.0%.
    s.ecpuUsage = {1374, 0.25};
    s.pcpuUsage = {3228, 0.5};
    s.cpuUsagePct = 0.25;
    s.gpuUsage = {444, 0.125};
    s.cpuPower = 4.5;
    // Half-way again: 0.25 W prints as 0.2 with one decimal. The 0.125 W below prints as 0.12,
    // because that card shows two decimals, and 4.75 W rounds up to the even 4.8.
    s.gpuPower = 0.25;
    s.anePower = 0.125;
    s.allPower = 4.75;
    s.sysPower = 13.375;
    ChipInfo soc;
    soc.chipName = QStringLiteral("Apple M3 Max");
    soc.macModel = QStringLiteral("Mac15,8");
    soc.memoryGb = 24;
    soc.ecpuCores = 4;
    soc.pcpuCores = 12;
    soc.gpuCores = 40;
    soc.ecpuLabel = QStringLiteral("E");
    soc.pcpuLabel = QStringLiteral("P");
    // The highest clock listed is the full bar of a cluster's card: 1374 of 2748 fills half.
    soc.ecpuFreqs = {744, 2748};
    soc.pcpuFreqs = {702, 4056};
    // The highest clock is deliberately not the last entry, so a bar of 444 / 1470 tells the
    // maximum from the final element, which would give 444 / 1398.
    soc.gpuFreqs = {0, 338, 1470, 1398};
    // The description is optional in a sample. Tests reset it to see what the cards and the
    // subtitle do without one.
    s.soc = soc;
    return s;
}

// Two points, the fewest a card draws as a sparkline. A card handed another card's history fails
// the list comparison in expectCards().
QList<double> series(double v) { return {v, v + 0.01}; }

// Each history is told apart by its first value.
CardsFixture baseInputs(const ServerSample* sample)
{
    CardsFixture in;
    // Only the pointer is kept, so the caller's sample must outlive the fixture's use. CardRules
    // relies on this when it edits the sample after this call.
    in.sample = sample;
    // A default that suits most tests; SubtitleAndLiveDot sets the flag itself, since there a
    // server can run without a sample and a sample can outlast its server.
    in.serverRunning = sample != nullptr;
    in.batteryLevel = 80;
    // 100 free of 400 makes the card's value the free space but its bar the used share, 0.75.
    in.diskFreeGB = 100;
    in.diskTotalGB = 400;
    // 1536 B/s is 1.5 KB/s, shown without decimals as 2 KB/s. The 512 B/s below stays under 1024
    // and keeps the smaller unit.
    in.networkDownBps = 1536;
    in.networkUpBps = 512;
    in.cpuHistory = series(0.01);
    in.ecpuHistory = series(0.02);
    in.pcpuHistory = series(0.03);
    in.gpuHistory = series(0.04);
    in.cpuTempHistory = series(0.05);
    in.gpuTempHistory = series(0.06);
    in.cpuPowerHistory = series(0.07);
    in.gpuPowerHistory = series(0.08);
    in.anePowerHistory = series(0.09);
    in.sysPowerHistory = series(0.10);
    in.ramHistory = series(0.11);
    in.netDownHistory = series(0.12);
    return in;
}

using N = NamedColor;
using S = QString;

// Compares position by position, so the expected cards must stand in the model's order. Cards
// after the fifteenth, such as those for disk traffic, are not looked at here.
void expectCards(const CardsModel& model, const std::array<CardModel, 15>& expected)
{
    for (size_t i = 0; i < expected.size(); ++i) {
        const CardModel& got = model.cards[i];
        const CardModel& want = expected[i];
        // Names the expected card in a failure message, which would otherwise give only the loop's
        // source line.
        SCOPED_TRACE(want.label.toStdString());
        EXPECT_EQ(got.label, want.label);
        EXPECT_EQ(got.value, want.value);
        EXPECT_EQ(got.detail, want.detail);
        // The fills are quotients, and the model may reach them by a different order of
        // operations, so the last bits are allowed to differ.
        EXPECT_NEAR(got.progress, want.progress, 1e-9);
        EXPECT_EQ(got.tint, want.tint);
        // An absent history and an empty one are different values here: a card that can have a
        // sparkline holds an empty list before the first sample, whereas SWAP holds no list at
        // all.
        EXPECT_EQ(got.history, want.history);
    }
}

} // namespace

// Pins what each bar measures. The CPU card fills by load, but the cluster and GPU cards fill by
// clock: E-CORES is half full at 25% load because 1374 is half of 2748. Temperatures fill over 100
// degrees, and each power card over a scale of its own, for example 4.5 W of 30 for the CPU and
// 13.375 W of 65 for the system.
TEST(CardsModel, EveryCardOfASampleWithChipDescription)
{
    const ServerSample s = recordedSample();
    const CardsModel m = cardsModel(baseInputs(&s));
    EXPECT_EQ(m.header.subtitle, S("Apple M3 Max - 4E+12P+40GPU - 24 GB"));
    EXPECT_TRUE(m.header.live);
    expectCards(m, {{
        {S("CPU"), S("25.0%"), S("E+P weighted"), 0.25, N::Mint, series(0.01)},
        {S("E-CORES"), S("1374 MHz"), S("25.0% - 4 cores"), 1374.0 / 2748, N::Cyan, series(0.02)},
        {S("P-CORES"), S("3228 MHz"), S("50.0% - 12 cores"), 3228.0 / 4056, N::Blue, series(0.03)},
        {S("CPU TEMP"), S("47 °C"), std::nullopt, 0.473125, N::Mint, series(0.05)},
        {S("CPU POWER"), S("4.5 W"), std::nullopt, 4.5 / 30, N::Orange, series(0.07)},
        {S("GPU"), S("12.5%"), S("444 MHz - 40 cores"), 444.0 / 1470, N::Purple, series(0.04)},
        {S("GPU TEMP"), S("42 °C"), std::nullopt, 0.41875, N::Mint, series(0.06)},
        {S("GPU POWER"), S("0.2 W"), std::nullopt, 0.25 / 20, N::Orange, series(0.08)},
        {S("ANE POWER"), S("0.12 W"), S("Neural Engine"), 0.125 / 8, N::Yellow, series(0.09)},
        {S("SYS POWER"), S("13.4 W"), S("chip 4.8 W"), 13.375 / 65, N::Orange, series(0.10)},
        {S("RAM"), S("13.2 GB"), S("of 24 GB  -  55%"), 13.25 / 24, N::Green, series(0.11)},
        {S("SWAP"), S("1.0 GB"), S("of 4.0 GB"), 0.25, N::Teal, std::nullopt},
        {S("NETWORK"), S("↓ 2 KB/s"), S("↑ 512 B/s"), 0, N::Indigo, series(0.12)},
        {S("BATTERY"), S("80%"), S("Plugged in 🔌"), 0.8, N::Mint, std::nullopt},
        {S("DISK FREE"), S("100 GB"), S("of 400 GB  -  75% used"), 0.75, N::Yellow, std::nullopt},
    }});
}

// Without a sample the network, battery and disk cards still carry figures, since these come from
// the inputs and not from the sample. Captions that hold no figure, such as the one on the CPU
// card, stay as well.
TEST(CardsModel, BeforeTheFirstSampleOnlyTheHostFiguresShow)
{
    CardsFixture in = baseInputs(nullptr);
    // Empties every history that baseInputs() filled, as none can have points before the first
    // sample. The chain runs from right to left, each list copying the emptied one.
    in.cpuHistory = in.ecpuHistory = in.pcpuHistory = in.gpuHistory = in.cpuTempHistory = in.gpuTempHistory =
        in.cpuPowerHistory = in.gpuPowerHistory = in.anePowerHistory = in.sysPowerHistory = in.ramHistory =
            in.netDownHistory = {};
    // An empty list, as opposed to the std::nullopt expected for SWAP, BATTERY and DISK FREE,
    // which have no history in any state.
    const QList<double> none;
    // Each missing figure keeps its unit, as one the machine does not measure does.
    expectCards(cardsModel(in), {{
        {S("CPU"), kDash + S("%"), S("E+P weighted"), 0, N::Mint, none},
        {S("E-CORES"), kDash + S(" MHz"), std::nullopt, 0, N::Cyan, none},
        {S("P-CORES"), kDash + S(" MHz"), std::nullopt, 0, N::Blue, none},
        {S("CPU TEMP"), kDash + S(" °C"), std::nullopt, 0, N::Mint, none},
        {S("CPU POWER"), kDash + S(" W"), std::nullopt, 0, N::Orange, none},
        {S("GPU"), kDash + S("%"), std::nullopt, 0, N::Purple, none},
        {S("GPU TEMP"), kDash + S(" °C"), std::nullopt, 0, N::Mint, none},
        {S("GPU POWER"), kDash + S(" W"), std::nullopt, 0, N::Orange, none},
        {S("ANE POWER"), kDash + S(" W"), S("Neural Engine"), 0, N::Yellow, none},
        {S("SYS POWER"), kDash + S(" W"), std::nullopt, 0, N::Orange, none},
        {S("RAM"), kDash + S(" GB"), std::nullopt, 0, N::Green, none},
        {S("SWAP"), kDash + S(" GB"), std::nullopt, 0, N::Teal, std::nullopt},
        {S("NETWORK"), S("↓ 2 KB/s"), S("↑ 512 B/s"), 0, N::Indigo, none},
        {S("BATTERY"), S("80%"), S("Plugged in 🔌"), 0.8, N::Mint, std::nullopt},
        {S("DISK FREE"), S("100 GB"), S("of 400 GB  -  75% used"), 0.75, N::Yellow, std::nullopt},
    }});
}

namespace {

// One row of the table below: a change to the normal inputs and what it must do to a single card.
// Expectations left empty are skipped, so a row states only what its rule is about.
struct Rule {
    const char* name;
    // Gets both the inputs and the sample, because some rules concern host figures such as the
    // battery and others measured ones.
    std::function<void(CardsFixture&, ServerSample&)> change;
    // Position in the model's list, counted from 0 for CPU to 14 for DISK FREE in the order of the
    // full tables above.
    int card;
    std::optional<QString> value;                 // unchecked when absent
    // Two levels are needed: {} leaves the detail unchecked, while std::optional<QString>() fills
    // the outer level with an empty inner one and so demands a card without a detail.
    std::optional<std::optional<QString>> detail; // unchecked when absent
    std::optional<double> progress;
    std::optional<NamedColor> tint;
    // Asks only whether a history is present, not how long it is, so a list with a single point
    // counts as true.
    std::optional<bool> hasHistory;
    // Has a default so that the rows which do not test the caption can end before it.
    std::optional<QString> label = {};
};

} // namespace

// Limits are tested on both sides or exactly on them: a usage of 69.9 keeps the card's own colour,
// 70 is already yellow and 90 already red. The battery works the other way round, with 40 yellow
// and 20 red, and only while the machine runs on it.
TEST(CardsModel, CardRules)
{
    const auto noSoc = [](CardsFixture&, ServerSample& s) { s.soc.reset(); };
    // Takes a percentage for readable rows and stores the fraction that a sample holds, so 69.9
    // becomes 0.699.
    const auto cpu = [](double pct) { return [pct](CardsFixture&, ServerSample& s) { s.cpuUsagePct = pct / 100; }; };
    const auto cpuTemp = [](double t) { return [t](CardsFixture&, ServerSample& s) { s.temp.cpuTempAvg = t; }; };
    const auto battery = [](double level, bool onBattery) {
        // Captures by copy, because the returned function runs long after the arguments of
        // battery() are gone.
        return [=](CardsFixture& in, ServerSample&) {
            in.batteryLevel = level;
            in.isOnBattery = onBattery;
        };
    };
    const Rule rules[] = {
        // Without a chip description: generic captions; core counts and top clocks unknown,
        // so no count and an empty bar rather than another chip's figures.
        {"no chip: E-cores", noSoc, 1, S("1374 MHz"), S("25.0% - — cores"), 0.0, N::Cyan, true},
        {"no chip: P-cores", noSoc, 2, S("3228 MHz"), S("50.0% - — cores"), 0.0, N::Blue, true},
        {"no chip: GPU", noSoc, 5, S("12.5%"), S("444 MHz - — cores"), 0.0, N::Purple, true},
        {"no efficiency cores",
         [](CardsFixture&, ServerSample& s) {
             // A count of zero in a known chip is a fact and shows as 0 cores, unlike the dash for
             // a missing description. Clock and load become dashes, and the history is withheld
             // even though the inputs still hold points.
             s.soc->ecpuCores = 0;
             s.soc->ecpuFreqs.clear();
             s.ecpuUsage = {0, 0};
         },
         1, S("— MHz"), S("—% - 0 cores"), 0.0, N::Cyan, false},
        {"no top clocks listed",
         [](CardsFixture&, ServerSample& s) { s.soc->pcpuFreqs.clear(); }, 2, S("3228 MHz"), {}, 0.0, {}, true},
        {"chip labels name the clusters",
         [](CardsFixture&, ServerSample& s) { s.soc->ecpuLabel = QStringLiteral("LP"); }, 1, {}, {}, {}, {}, {},
         S("LP-CORES")},
        {"no chip: generic caption", noSoc, 2, {}, {}, {}, {}, {}, S("P-CORES")},
        {"usage 69.9", cpu(69.9), 0, S("69.9%"), {}, {}, N::Mint, {}},
        {"usage 70", cpu(70), 0, S("70.0%"), {}, {}, N::Yellow, {}},
        {"usage 90", cpu(90), 0, S("90.0%"), {}, {}, N::Red, {}},
        {"cluster tint follows its usage",
         [](CardsFixture&, ServerSample& s) { s.pcpuUsage = {4056, 0.95}; }, 2, {}, {}, 1.0, N::Red, {}},
        {"temp 59.9", cpuTemp(59.9), 3, S("60 °C"), {}, 0.599, N::Mint, {}},
        {"temp 60", cpuTemp(60), 3, S("60 °C"), {}, 0.6, N::Yellow, {}},
        {"temp 80", cpuTemp(80), 3, S("80 °C"), {}, 0.8, N::Red, {}},
        {"GPU temp 80", [](CardsFixture&, ServerSample& s) { s.temp.gpuTempAvg = 80; }, 6, S("80 °C"), {}, {},
         N::Red, {}},
        {"RAM full", [](CardsFixture&, ServerSample& s) { s.memory.ramUsage = s.memory.ramTotal; }, 10,
         S("24.0 GB"), S("of 24 GB  -  100%"), 1.0, N::Red, {}},
        {"battery 41 on battery", battery(41, true), 13, S("41%"), S("On battery 🔋"), 0.41, N::Mint, {}},
        {"battery 40 on battery", battery(40, true), 13, S("40%"), {}, {}, N::Yellow, {}},
        {"battery 20 on battery", battery(20, true), 13, S("20%"), {}, {}, N::Red, {}},
        {"battery 41 on mains", battery(41, false), 13, {}, S("Plugged in 🔌"), {}, N::Mint, {}},
        {"battery 40 on mains", battery(40, false), 13, {}, {}, {}, N::Mint, {}},
        {"battery 20 on mains", battery(20, false), 13, {}, {}, {}, N::Mint, {}},
        {"charging wins over on battery",
         [](CardsFixture& in, ServerSample&) { in.isCharging = in.isOnBattery = true; }, 13, {},
         S("Charging ⚡"), {}, {}, {}},
        {"no battery", [](CardsFixture& in, ServerSample&) { in.hasBattery = false; }, 13, kDash + S("%"),
         S("No battery"), 0.0, N::Mint, {}},
        {"swap total 0", [](CardsFixture&, ServerSample& s) { s.memory.swapTotal = s.memory.swapUsage = 0; }, 11,
         S("None"), std::optional<QString>(), 0.0, N::Teal, false},
        {"disk total 0",
         [](CardsFixture& in, ServerSample&) { in.diskFreeGB = in.diskTotalGB = 0; }, 14,
         kDash + S(" GB"), std::optional<QString>(), 0.0, N::Gray, false},
        {"network in MB/s",
         [](CardsFixture& in, ServerSample&) { in.networkDownBps = 5 * 1048576.0; }, 12, S("↓ 5.0 MB/s"),
         S("↑ 512 B/s"), 0.0, N::Indigo, true},
        {"network with one history value shows the bar",
         [](CardsFixture& in, ServerSample&) { in.netDownHistory = {0.5}; }, 12, {}, {}, 0.0, {}, true},
        // Figures the machine cannot measure: a dash in place of the number only.
        {"CPU temp not measured", [](CardsFixture&, ServerSample& s) { s.measured.cpuTemp = false; }, 3,
         S("— °C"), std::optional<QString>(), 0.0, N::Mint, false},
        {"GPU temp not measured", [](CardsFixture&, ServerSample& s) { s.measured.gpuTemp = false; }, 6,
         S("— °C"), {}, 0.0, N::Mint, false},
        {"power not measured: CPU", [](CardsFixture&, ServerSample& s) { s.measured.power = false; }, 4,
         S("— W"), {}, 0.0, N::Orange, false},
        {"power not measured: GPU", [](CardsFixture&, ServerSample& s) { s.measured.power = false; }, 7,
         S("— W"), {}, 0.0, {}, false},
        {"power not measured: ANE", [](CardsFixture&, ServerSample& s) { s.measured.power = false; }, 8,
         S("— W"), S("Neural Engine"), 0.0, {}, false},
        {"power not measured: SYS", [](CardsFixture&, ServerSample& s) { s.measured.power = false; }, 9,
         S("— W"), S("chip — W"), 0.0, {}, false},
        // The clock of a GPU whose load is unknown still shows where the machine lists its range.
        {"GPU load not measured", [](CardsFixture&, ServerSample& s) { s.measured.gpu = false; }, 5, S("—%"),
         S("444 MHz - 40 cores"), 444.0 / 1470, N::Purple, false},
        {"no GPU reported",
         [](CardsFixture&, ServerSample& s) {
             // Here a count of zero reads as unknown and gives a dash, unlike the zero efficiency
             // cores above. With no clock list either, the clock is a dash too and the bar stays
             // empty.
             s.measured.gpu = false;
             s.soc->gpuFreqs.clear();
             s.soc->gpuCores = 0;
         },
         5, S("—%"), S("— MHz - — cores"), 0.0, N::Purple, false},
        {"no neural engine", [](CardsFixture&, ServerSample& s) { s.measured.ane = false; }, 8, S("— W"),
         std::optional<QString>(), 0.0, N::Yellow, false},
        {"system power not measured, chip power is", [](CardsFixture&, ServerSample& s) { s.measured.sysPower = false; },
         9, S("— W"), S("chip 4.8 W"), 0.0, N::Orange, false},
        {"GPU not measured leaves its temperature", [](CardsFixture&, ServerSample& s) { s.measured.gpu = false; },
         6, S("42 °C"), {}, {}, {}, true},
    };
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.name);
        // Sample and inputs are rebuilt for each row, so a change cannot leak into the next one.
        ServerSample s = recordedSample();
        CardsFixture in = baseInputs(&s);
        rule.change(in, s);
        // Copies the card out, since the model returned by cardsModel() is a temporary that ends
        // with this statement.
        const CardModel card = cardsModel(in).cards[static_cast<size_t>(rule.card)];
        if (rule.value) {
            EXPECT_EQ(card.value, *rule.value);
        }
        if (rule.detail) {
            // Unwraps the outer level only; an empty inner optional then matches a card that has
            // no detail.
            EXPECT_EQ(card.detail, *rule.detail);
        }
        if (rule.progress) {
            EXPECT_NEAR(card.progress, *rule.progress, 1e-9);
        }
        if (rule.tint) {
            EXPECT_EQ(card.tint, *rule.tint);
        }
        if (rule.hasHistory) {
            EXPECT_EQ(card.history.has_value(), *rule.hasHistory);
        }
        if (rule.label) {
            EXPECT_EQ(card.label, *rule.label);
        }
    }
}

// From what statvfs reports to the card: the free figure, the total and the used
// share agree on one basis, root's reserve counting as used.
TEST(CardsModel, DiskFreeFiguresAgreeOnOneBasis)
{
    // An integer this time, so the byte and block counts below are computed exactly.
    constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;
    struct Case {
        const char* what;
        unsigned long frsize;
        // The volume's size, the free space including root's reserve, and the free space open to
        // ordinary users. The second minus the third is the reserve: 226 - 70 = 156 in the first
        // row.
        std::uint64_t blocksGiB, bfreeGiB, bavailGiB;
        const char* value;
        // A null pointer stands for a card without a detail.
        const char* detail;
        // Size minus the space open to users, over the size: (252 - 70) / 252 = 182 / 252, about
        // 72%.
        double used;
    };
    const Case cases[] = {
        // df reads 27% here: 26 GB of files over 26 + 70, the reserve left out of both.
        {"a large reserve", 4096, 252, 226, 70, "70 GB", "of 252 GB  -  72% used", 182.0 / 252},
        {"no reserve", 4096, 400, 100, 100, "100 GB", "of 400 GB  -  75% used", 0.75},
        // Blocks are counted in f_frsize units, not f_bsize.
        {"1 KiB fragments", 1024, 100, 50, 45, "45 GB", "of 100 GB  -  55% used", 0.55},
        {"only the reserve left", 4096, 400, 20, 0, "0 GB", "of 400 GB  -  100% used", 1.0},
        // A volume of no size is no reading: a dash, not a false 0.
        {"nothing reported", 4096, 0, 0, 0, "— GB", nullptr, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Zeroes the fields that are not set below.
        struct statvfs st {};
        // The same in every row, so the 1 KiB row tells the two sizes apart: its 100 GiB
        // multiplied by 4096 instead of 1024 would read as 400.
        st.f_bsize = 4096;
        st.f_frsize = c.frsize;
        // Multiplies before dividing, in 64 bits. Both fragment sizes divide a GiB evenly, so no
        // row loses a remainder.
        st.f_blocks = static_cast<fsblkcnt_t>(c.blocksGiB * GiB / c.frsize);
        st.f_bfree = static_cast<fsblkcnt_t>(c.bfreeGiB * GiB / c.frsize);
        st.f_bavail = static_cast<fsblkcnt_t>(c.bavailGiB * GiB / c.frsize);
        const server::VolumeSpace space = server::volumeSpaceOf(st);
        ServerSample s = recordedSample();
        CardsFixture in = baseInputs(&s);
        // What the card labels GB is counted here in units of 1024 cubed bytes.
        in.diskFreeGB = static_cast<double>(space.freeBytes) / GiB;
        in.diskTotalGB = static_cast<double>(space.totalBytes) / GiB;
        const CardModel card = cardsModel(in).cards[14];
        EXPECT_EQ(card.value, QString::fromUtf8(c.value));
        EXPECT_EQ(card.detail, c.detail ? std::optional(QString::fromUtf8(c.detail)) : std::nullopt);
        EXPECT_NEAR(card.progress, c.used, 1e-9);
    }
}

// The subtitle prefers the chip summary whenever a description is there, even after the server
// stopped. Without one, a running server gives Connecting, a stopped one with an error gives
// offline, and a stopped one without an error gives Starting.
TEST(CardsModel, SubtitleAndLiveDot)
{
    const ServerSample withChip = recordedSample();
    ServerSample noChip = recordedSample();
    noChip.soc.reset();
    // PCs: one kind of core and a GPU whose cores nobody counts, or two kinds.
    const auto pc = [](const char* chip, int e, int p, int gpu, int gb) {
        // Starts from the recorded sample so that the description exists; the arrows below need
        // one.
        ServerSample s = recordedSample();
        s.soc->chipName = QString::fromUtf8(chip);
        s.soc->ecpuCores = static_cast<std::uint8_t>(e);
        s.soc->pcpuCores = static_cast<std::uint8_t>(p);
        s.soc->gpuCores = static_cast<std::uint8_t>(gpu);
        s.soc->memoryGb = static_cast<std::uint16_t>(gb);
        return s;
    };
    // The summary drops what is unknown or absent: no efficiency cores gives a plain count of 15
    // cores, and no GPU count leaves that part out. The third machine, with no counts at all,
    // shows just name and memory.
    const ServerSample epyc = pc("AMD EPYC", 0, 15, 0, 24);
    const ServerSample hybrid = pc("Intel Core i5-12600K", 4, 6, 0, 32);
    const ServerSample unknown = pc("ARMv8 Processor", 0, 0, 0, 4);
    struct Row {
        // Points at the samples above, which is why each of them is a named local; null means that
        // no sample has come yet.
        const ServerSample* sample;
        bool running;
        bool error;
        QString subtitle;
    } rows[] = {
        {&withChip, true, false, S("Apple M3 Max - 4E+12P+40GPU - 24 GB")},
        // The server stopped after samples came: the chip summary stays, the dot goes red.
        {&withChip, false, true, S("Apple M3 Max - 4E+12P+40GPU - 24 GB")},
        {&epyc, true, false, S("AMD EPYC - 15 cores - 24 GB")},
        {&hybrid, true, false, S("Intel Core i5-12600K - 4E+6P - 32 GB")},
        {&unknown, true, false, S("ARMv8 Processor - 4 GB")},
        {&noChip, true, false, S("Connecting…")},
        {nullptr, true, true, S("Connecting…")},
        {nullptr, false, true, S("brimlo-server offline")},
        {&noChip, false, true, S("brimlo-server offline")},
        {nullptr, false, false, S("Starting…")},
    };
    for (const Row& row : rows) {
        CardsFixture in = baseInputs(row.sample);
        // Replaces the value baseInputs() derived from the sample, since these rows vary the two
        // independently.
        in.serverRunning = row.running;
        // Left unset otherwise. The message itself never shows in the expected subtitles, which
        // say offline in their own words.
        if (row.error)
            in.serverError = QStringLiteral("brimlo-server not found");
        const HeaderModel header = cardsModel(in).header;
        EXPECT_EQ(header.subtitle, row.subtitle);
        // The dot follows the running flag alone: the row that is running with an error and no
        // sample still counts as live.
        EXPECT_EQ(header.live, row.running);
    }
}

TEST(CardsModel, ColourRulesAtTheirEdges)
{
    const double nan = std::nan("");
    // Comparisons with NaN are false, so the answer depends on how the limits are written. This
    // pins it to red, which a rewrite with the tests turned round could change unnoticed.
    EXPECT_EQ(usageColor(nan, N::Cyan), N::Red);
    // A load below zero is treated as a low one and keeps the card's own colour.
    EXPECT_EQ(usageColor(-5, N::Cyan), N::Cyan);
    EXPECT_EQ(tempColor(79.99), N::Yellow);
    // Just above the limits, the counterpart of the rows in CardRules that sit exactly on 40 and
    // 20.
    EXPECT_EQ(batteryColor(40.01, true), N::Mint);
    EXPECT_EQ(batteryColor(20.01, true), N::Yellow);
    // Off battery even an empty one is no warning.
    EXPECT_EQ(batteryColor(0, false), N::Mint);
}
