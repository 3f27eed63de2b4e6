/*
 * Decodes recorded samples and compares what the cards, the hardware rows and the status label
 * print for them with fixed text. One table-driven test feeds each machine's sample, plus its
 * battery state, to all three outputs, so a figure that is a dash in one place is held to the same
 * rule in the others. A second test switches the process to a German locale and requires decimal
 * points everywhere. The inputs keep a pointer to the decoded sample, so the sample has to outlive
 * them.
 */
#include "support/TestPaths.h"

#include "views/cards/CardsModel.h"
#include "support/FigureInputs.h"
#include "views/info/InfoRows.h"
#include "panel/StatusLabel.h"
#include "engine/CFormat.h"
#include "engine/SampleDecoder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

// What each kind of machine shows: the samples are the server's answers for its recorded
// machines (and one recorded from the outside tool on an Apple chip), decoded as the app
// decodes them. A machine shows what it reports and a dash for the rest, never a fallback
// figure of another machine.

namespace {

using Str = QString;

// A file that cannot be opened gives nullopt instead of failing here, so callers assert
// has_value() before they dereference the result.
std::optional<ServerSample> sampleFile(const QString& relative)
{
    // The path is relative to the tests folder of the source tree, which lets the engine's and the
    // server's fixtures be shared without copying them.
    QFile f(sourceDir() + QStringLiteral("/tests/") + relative);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decodeSample(f.readAll());
}

// An empty optional in detail demands that the card has no detail at all; an empty string would
// not compare equal to it.
struct Card {
    QString value;
    std::optional<QString> detail;
};

// One row of the table. The battery fields stand beside the file name because they enter through
// the inputs, not through the decoded sample.
struct Machine {
    const char* name;
    QString file;
    bool hasBattery;
    double batteryLevel;
    bool onBattery;
    // Sparse: only the positions listed are compared. The first machine, for one, says nothing
    // about CpuPower.
    std::map<int, Card> cards; // by position, reading order
    // Compared as a whole and in order, so an extra, missing or moved row fails the test, unlike
    // with the cards above.
    QList<std::pair<QString, QString>> chipRows; // every row between the model and storage
    QString label; // every figure on
};

// Positions in CardsModel::cards, counted from 0: Gpu is 5 and SysPower 9. Battery is set to 13 by
// hand because the positions between are not named here; a card inserted before one of these
// shifts the numbers.
enum CardIndex { Cpu, Ecpu, Pcpu, CpuTemp, CpuPower, Gpu, GpuTemp, GpuPower, Ane, SysPower, Battery = 13 };

} // namespace

TEST(MachineKinds, EachShowsWhatItReportsAndADashForTheRest)
{
    // Cards and label round differently: the first machine's 7.4% and 13.4 W on the cards become
    // 7% and 13W in the label, while memory keeps its decimal as 13.2GB.
    const Machine machines[] = {
        {"Apple chip (the outside tool)", Str("engine/fixtures/sample.json"), true, 80, true,
         {{Ecpu, {Str("1404 MHz"), Str("28.5% - 4 cores")}},
          {Pcpu, {Str("3228 MHz"), Str("41.2% - 12 cores")}},
          {CpuTemp, {Str("47 °C"), std::nullopt}},
          {Gpu, {Str("7.4%"), Str("444 MHz - 40 cores")}},
          {Ane, {Str("0.00 W"), Str("Neural Engine")}},
          {SysPower, {Str("13.4 W"), Str("chip 4.7 W")}},
          {Battery, {Str("80%"), Str("On battery 🔋")}}},
         {{Str("Chip"), Str("Apple M3 Max")},
          {Str("E-Cores"), Str("4 × E  max 2748 MHz")},
          {Str("P-Cores"), Str("12 × P  max 4056 MHz")},
          {Str("GPU Cores"), Str("40 cores  max 1470 MHz")},
          {Str("Memory"), Str("24 GB unified")}},
         Str("CPU 37% - GPU 7% - 47° - G42° - 13.2GB - 13W - 🔋80% - ↓0B - ↑0B")},
        {"PC without sensors (this VM)", Str("server/fixtures/vm/expected.json"), false, 0, false,
         {{Ecpu, {Str("— MHz"), Str("—% - 0 cores")}},
          {Pcpu, {Str("2096 MHz"), Str("30.0% - 2 cores")}},
          {CpuTemp, {Str("— °C"), std::nullopt}},
          {CpuPower, {Str("— W"), std::nullopt}},
          {Gpu, {Str("—%"), Str("— MHz - — cores")}},
          {GpuTemp, {Str("— °C"), std::nullopt}},
          {GpuPower, {Str("— W"), std::nullopt}},
          {Ane, {Str("— W"), std::nullopt}},
          {SysPower, {Str("— W"), Str("chip — W")}},
          {Battery, {Str("—%"), Str("No battery")}}},
         {{Str("Chip"), Str("AMD EPYC")}, {Str("P-Cores"), Str("2 × P  max — MHz")}, {Str("Memory"), Str("24 GB")}},
         Str("CPU 30% - GPU —% - —° - G—° - 0.7GB - —W - —% - ↓0B - ↑0B")},
        {"desktop with a GPU and no system power counter", Str("server/fixtures/amd-desktop/expected.json"), false, 0,
         false,
         {{Ecpu, {Str("— MHz"), Str("—% - 0 cores")}},
          {Pcpu, {Str("3338 MHz"), Str("25.0% - 2 cores")}},
          {CpuTemp, {Str("60 °C"), std::nullopt}},
          {Gpu, {Str("37.0%"), Str("1815 MHz - Navi 23 [Radeon RX 6600/6600 XT/6600M]")}}, // the GPU at work, by name
          {GpuPower, {Str("38.0 W"), std::nullopt}},
          {Ane, {Str("— W"), std::nullopt}},
          {SysPower, {Str("— W"), Str("chip 63.0 W")}}},
         {{Str("Chip"), Str("AMD Ryzen 5 5600X 6-Core Processor")},
          {Str("P-Cores"), Str("2 × P  max 3700 MHz")},
          {Str("GPU Cores"), Str("— cores  max 2650 MHz")},
          {Str("Memory"), Str("32 GB")}},
         Str("CPU 25% - GPU 37% - 60° - G48° - 11.7GB - —W - —% - ↓0B - ↑0B")},
        {"laptop with a battery", Str("server/fixtures/intel-hybrid/expected.json"), true, 57, true,
         {{Ecpu, {Str("1950 MHz"), Str("20.0% - 4 cores")}},
          {Gpu, {Str("45.0%"), Str("650 MHz - Alder Lake-P GT2 [Iris Xe Graphics]")}},
          {GpuTemp, {Str("— °C"), std::nullopt}},
          {Ane, {Str("— W"), std::nullopt}},
          {Battery, {Str("57%"), Str("On battery 🔋")}}},
         {{Str("Chip"), Str("12th Gen Intel(R) Core(TM) i3-1215U")},
          {Str("E-Cores"), Str("4 × E  max 3300 MHz")},
          {Str("P-Cores"), Str("2 × P  max 4400 MHz")},
          {Str("GPU Cores"), Str("— cores  max 1250 MHz")},
          {Str("Memory"), Str("8 GB")}},
         Str("CPU 50% - GPU 45% - 55° - G—° - 3.8GB - 7W - 🔋57% - ↓0B - ↑0B")},
    };
    // The CPU is not switched on here, yet every expected label starts with it: the label shows it
    // unasked. Fan and disks stay off, so they must not appear.
    LabelSettings everything;
    everything.show(Figure::Gpu) = everything.show(Figure::CpuTemp) = everything.show(Figure::GpuTemp) = everything.show(Figure::Ram) =
        everything.show(Figure::SysPower) = everything.show(Figure::Battery) = everything.show(Figure::NetDown) = everything.show(Figure::NetUp) = true;

    for (const Machine& m : machines) {
        SCOPED_TRACE(m.name);
        const std::optional<ServerSample> sample = sampleFile(m.file);
        ASSERT_TRUE(sample.has_value());

        CardsFixture in;
        in.sample = &*sample;
        in.serverRunning = true;
        in.hasBattery = m.hasBattery;
        in.batteryLevel = m.batteryLevel;
        in.isOnBattery = m.onBattery;
        const CardsModel model = cardsModel(in);
        for (const auto& [index, card] : m.cards) {
            // Adds the card's own label to a failure message, since the index alone says little.
            SCOPED_TRACE(model.cards[static_cast<size_t>(index)].label.toStdString());
            EXPECT_EQ(model.cards[static_cast<size_t>(index)].value, card.value);
            EXPECT_EQ(model.cards[static_cast<size_t>(index)].detail, card.detail);
        }
        // A figure not reported draws no flat line of zeros.
        for (const CardModel& card : model.cards) {
            // Runs over all the cards, also those the table leaves out. A measured zero such as
            // "0.00 W" does not start with a dash and may keep its history.
            if (card.value.startsWith(QStringLiteral("—"))) {
                EXPECT_FALSE(card.history.has_value()) << card.label.toStdString();
            }
        }

        QList<std::pair<QString, QString>> chipRows;
        // With default InfoFigures only the sample's chip data and measured part tell the machines
        // apart. Model and storage rows are dropped because the table does not describe them.
        for (const InfoRow& row : infoRows(InfoFigures{}, sample->soc, sample->measured)) {
            if (row.name != QStringLiteral("Model") && !row.name.startsWith(QStringLiteral("Storage")))
                chipRows.append({row.name, row.value});
        }
        EXPECT_EQ(chipRows, m.chipRows);

        StatusInputs status;
        // The network rates are left at their defaults, which is why every expected label ends in
        // ↓0B and ↑0B.
        status.sample = &*sample;
        status.hasBattery = m.hasBattery;
        status.batteryLevel = m.batteryLevel;
        status.isOnBattery = m.onBattery;
        EXPECT_EQ(StatusLabel::compose(everything, status), m.label);
    }
}

namespace {

// The German locale for this process, built into a folder of the test's own when the
// system has none (Debian ships only C.UTF-8; the sources come with the locales package).
class GermanLocale {
public:
    // A null locale only asks for the current one. The answer is copied into a string because
    // later setlocale calls may overwrite the C library's buffer.
    GermanLocale() : previous_(std::setlocale(LC_ALL, nullptr))
    {
        if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
            return;
        // A constructor that gives up here reports nothing; the test finds out by printing a
        // number.
        if (!dir_.isValid())
            return;
        // -c writes the locale despite the warnings some glibc sources give.
        QProcess::execute(QStringLiteral("localedef"),
                          {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                           QStringLiteral("UTF-8"), dir_.path() + QStringLiteral("/de_DE.UTF-8")});
        // glibc looks for locales in LOCPATH when setlocale is called, so the variable has to be
        // set before the second attempt.
        qputenv("LOCPATH", dir_.path().toUtf8());
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    ~GermanLocale()
    {
        // Runs before the members are destroyed, so the process has left the built locale by the
        // time its folder is deleted.
        std::setlocale(LC_ALL, previous_.c_str());
        qunsetenv("LOCPATH");
    }
    // A copy would put the old locale back on its own destruction, while the first object still
    // relies on the German one.
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

private:
    QTemporaryDir dir_;
    std::string previous_;
};

} // namespace

// Collects the text of cards, menu lines and host label, then looks for a comma in any of it.
TEST(Figures, KeepTheirDecimalPointUnderAGermanLocale)
{
    // Decoded before the locale changes, so this test covers printing only, not parsing.
    const std::optional<ServerSample> sample = sampleFile(Str("engine/fixtures/sample.json"));
    ASSERT_TRUE(sample.has_value());
    const GermanLocale german;
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 0.5);
    // Proves that plain printf now writes a comma. Without this the checks below would pass even
    // if the locale had never been set.
    ASSERT_STREQ(printed, "0,5") << "the German locale could not be set or built (package locales)";

    // 0.25 is exact in binary, a true tie between 0.2 and 0.3, and the even digit wins.
    EXPECT_EQ(cformat("%.1f GB", 0.25), Str("0.2 GB")); // half-way still rounds to even
    CardsFixture in;
    in.sample = &*sample;
    // 1.5 times 1048576 bytes per second, which the card prints as 1.5 MB/s and the label as 1.5M.
    in.networkDownBps = 1.5 * 1048576;
    const CardsModel model = cardsModel(in);
    EXPECT_EQ(model.cards[0].value, Str("36.5%"));
    EXPECT_EQ(model.cards[10].value, Str("13.2 GB"));
    EXPECT_EQ(model.cards[12].value, Str("↓ 1.5 MB/s"));
    QStringList shown;
    for (const CardModel& card : model.cards)
        shown << card.value << card.detail.value_or(QString());

    LabelSettings everything;
    everything.show(Figure::Gpu) = everything.show(Figure::Ram) = everything.show(Figure::NetDown) = true;
    StatusInputs status;
    status.sample = &*sample;
    status.networkDownBps = 1.5 * 1048576;
    EXPECT_EQ(StatusLabel::compose(everything, status), Str("CPU 37% - GPU 7% - 13.2GB - ↓1.5M"));
    shown << StatusLabel::quickStatsLines(status) << StatusLabel::composeForHost(everything, status);

    InfoFigures figures;
    figures.storageFreeGB = 280.0;
    figures.storageTotalGB = 926.4;
    EXPECT_EQ(infoRows(figures, sample->soc).last().value, Str("280.0 / 926.4 GB"));

    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(QLatin1Char(','))) << text.toStdString();
}
