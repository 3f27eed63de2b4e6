/*
 * Draws the dashboard into a CellGrid from a CardsModel and reads the cells back as text and
 * styles. The model comes from a fixture file or from a sample filled in by hand. Where to look is
 * worked out apart from the drawing: layoutCards() with the same size and fifteen cards gives each
 * card's rectangle, and processRows() the height of the process table above the footer.
 */
#include "GridText.h"

#include "views/cards/CardsModel.h"
#include "support/FigureInputs.h"
#include "engine/ProcessList.h"
#include "engine/SampleDecoder.h"
#include "engine/ServerSample.h"
#include "views/tui/CardLayout.h"
#include "views/tui/DashboardText.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The caller owns the decoded sample, because the model is built from a pointer to it; a local one
// would be gone on return. If decoding fails the pointer is null and the expectation has already
// failed.
CardsModel fixtureModel(std::optional<ServerSample>& sample)
{
    QFile f(QStringLiteral(BRIMLO_SOURCE_DIR "/tests/engine/fixtures/sample.json"));
    // EXPECT and not ASSERT, as ASSERT returns without a value and does not compile in a function
    // that returns one.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    sample = decodeSample(f.readAll());
    EXPECT_TRUE(sample.has_value());
    CardsFixture in;
    in.sample = sample ? &*sample : nullptr;
    in.serverRunning = true;
    in.batteryLevel = 57;
    in.isOnBattery = true;
    // With 120 of 500 GB free, (500 − 120) / 500 = 76% is used, the share the disk bar shows.
    in.diskFreeGB = 120;
    in.diskTotalGB = 500;
    in.cpuHistory = {0.1, 0.2, 0.4, 0.3};
    return cardsModel(in);
}

TEST(DashboardText, EveryCardsCaptionValueAndDetailAtEverySizeThatFits)
{
    std::optional<ServerSample> sample;
    const CardsModel model = fixtureModel(sample);
    // Covers five, three, two and one card a row: 160 and 120 columns give five, 80 three, 50 two
    // and 30 one.
    for (const QSize size : {QSize(160, 50), QSize(120, 40), QSize(80, 24), QSize(50, 40), QSize(30, 70)}) {
        const CellGrid grid = drawDashboard(model, DashboardChrome{}, size.width(), size.height());
        const QString text = gridText(grid);
        const CardLayout layout = layoutCards(size.width(), size.height(), 15);
        ASSERT_TRUE(layout.fits) << size.width() << "x" << size.height();
        EXPECT_TRUE(rowText(grid, 0).startsWith(QStringLiteral(" Brimlo  Apple")));
        // The machine line is 43 characters long and shares the row with the Live mark, so sizes
        // under 80 columns are only held to its beginning.
        if (size.width() >= 80) {
            EXPECT_TRUE(rowText(grid, 0).contains(QStringLiteral("Brimlo  Apple M3 Max - 4E+12P+40GPU - 24 GB")));
        }
        EXPECT_TRUE(rowText(grid, 0).trimmed().endsWith(QStringLiteral("\u25CF Live")));
        // The sample has no fans or disk figures: the fifteen fixed cards alone.
        for (size_t i = 0; i < model.cards.size(); ++i)
            EXPECT_EQ(model.cards[i].visible, i < 15) << i;
        // Rectangle i belongs to model card i, which works because the visible cards are the first
        // fifteen, as just checked. Label, value and detail take the card's first three rows.
        for (size_t i = 0; i < layout.cards.size(); ++i) {
            const QRect& r = layout.cards[i];
            const CardModel& card = model.cards[i];
            EXPECT_TRUE(rowText(grid, r.y()).mid(r.x()).startsWith(card.label)) << card.label.toStdString();
            EXPECT_TRUE(rowText(grid, r.y() + 1).mid(r.x()).startsWith(card.value)) << card.value.toStdString();
            if (card.detail && card.detail->size() <= r.width()) {
                EXPECT_TRUE(rowText(grid, r.y() + 2).contains(*card.detail)) << card.detail->toStdString();
            }
        }
        EXPECT_TRUE(text.contains(QStringLiteral("On battery \U0001F50B")));
        EXPECT_TRUE(rowText(grid, size.height() - 1).contains(QStringLiteral("[1s]")));
    }
}

TEST(DashboardText, ChartOrBarInTheCardsTint)
{
    std::optional<ServerSample> sample;
    const CardsModel model = fixtureModel(sample);
    const CellGrid grid = drawDashboard(model, DashboardChrome{}, 120, 40);
    const CardLayout layout = layoutCards(120, 40, 15);
    // CPU has a history: its chart's newest column is at the card's right edge.
    const QRect cpu = layout.cards[0];
    // right() and bottom() of a QRect are inclusive, so this is the last cell inside the card.
    const Cell& newest = grid.at(cpu.right(), cpu.bottom());
    EXPECT_EQ(newest.ch, U'\u2588');
    EXPECT_EQ(newest.style.color, namedColor(model.cards[0].tint, true).rgb());
    // DISK FREE has none: a bar on its bottom row, 76% filled.
    const QRect disk = layout.cards[14];
    // The heavy line in the tint is the filled part; at 76% the right end is still the faint,
    // light line.
    EXPECT_EQ(grid.at(disk.x(), disk.bottom()).ch, U'\u2501');
    EXPECT_EQ(grid.at(disk.x(), disk.bottom()).style.color, namedColor(model.cards[14].tint, true).rgb());
    EXPECT_EQ(grid.at(disk.right(), disk.bottom()).ch, U'\u2500');
    EXPECT_TRUE(grid.at(disk.right(), disk.bottom()).style.faint);
}

TEST(DashboardText, ATooSmallTerminalGetsOneLineWithTheSizesNeeded)
{
    std::optional<ServerSample> sample;
    const CardsModel model = fixtureModel(sample);
    // Three cards a row would fit 100 columns but need 22 rows, and five would need 110 columns,
    // so 20 rows hold no layout.
    const CellGrid grid = drawDashboard(model, DashboardChrome{}, 100, 20);
    EXPECT_EQ(rowText(grid, 0).trimmed(),
              QStringLiteral("Terminal too small (100×20): the dashboard needs 110×14, 66×22, 44×34, 22×62"));
    for (int y = 1; y < 20; ++y)
        EXPECT_EQ(rowText(grid, y).trimmed(), QString()) << y;
}

TEST(DashboardText, HelpShowsTheKeysInsteadOfTheCards)
{
    std::optional<ServerSample> sample;
    const CardsModel model = fixtureModel(sample);
    // The first value is the refresh interval in milliseconds, shown as [2s]; the second turns the
    // help on.
    const QString text = gridText(drawDashboard(model, DashboardChrome{2000, true}, 80, 24));
    EXPECT_TRUE(text.contains(QStringLiteral("refresh every 0.5, 1, 2 or 5 seconds")));
    EXPECT_TRUE(text.contains(QStringLiteral("leave the dashboard")));
    EXPECT_FALSE(text.contains(QStringLiteral("CPU TEMP")));
    EXPECT_TRUE(text.contains(QStringLiteral("[2s]")));
}

} // namespace

namespace {

std::optional<ProcessList> fixtureProcesses()
{
    QFile f(QStringLiteral(BRIMLO_SOURCE_DIR "/tests/engine/fixtures/processes.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return decodeProcessList(f.readAll());
}

// The first word of each table row under the names line (the PID column).
QStringList tablePids(const CellGrid& grid, int namesRow)
{
    QStringList pids;
    // Stops before the last row, which is the footer and would otherwise add a false entry.
    for (int y = namesRow + 1; y < grid.rows() - 1; ++y) {
        const QString row = rowText(grid, y).trimmed();
        if (!row.isEmpty())
            pids << row.section(QLatin1Char(' '), 0, 0);
    }
    return pids;
}

} // namespace

// The rows the tallest cards leave take the processes, in the chosen order; the cards
// stay where they are without it, and a terminal with no such room gets no table.
TEST(DashboardText, TheProcessesTakeTheRoomUnderTheCardsInTheirOrder)
{
    std::optional<ServerSample> sample;
    const CardsModel model = fixtureModel(sample);
    const auto processes = fixtureProcesses();
    ASSERT_TRUE(processes.has_value());

    // tableRows counts the names line too. At 120×29 three rows are left; one row less leaves two,
    // and then no table is drawn.
    const struct {
        QSize size;
        int tableRows;
    } sizes[] = {{{160, 50}, 24}, {{120, 40}, 14}, {{120, 29}, 3}, {{120, 28}, 0}, {{80, 24}, 0}, {{80, 50}, 8}};
    for (const auto& [size, tableRows] : sizes) {
        EXPECT_EQ(processRows(model, DashboardChrome{}, size.width(), size.height()), tableRows) << size.width() << "x" << size.height();
        const CellGrid with = drawDashboard(model, DashboardChrome{}, size.width(), size.height(), &*processes);
        const CellGrid without = drawDashboard(model, DashboardChrome{}, size.width(), size.height());
        // With no table this is the footer's own row, so the loop below compares everything above
        // the footer.
        const int namesRow = size.height() - 1 - tableRows;
        for (int y = 0; y < namesRow; ++y)
            EXPECT_EQ(rowText(with, y), rowText(without, y)) << y;
        EXPECT_TRUE(rowText(with, size.height() - 1).contains(QStringLiteral("[1s]")));
    }

    const CellGrid grid = drawDashboard(model, DashboardChrome{}, 120, 40, &*processes);
    const int namesRow = 40 - 1 - 14;
    EXPECT_EQ(rowText(grid, namesRow).simplified(), QStringLiteral("PID USER CPU MEMORY NAME"));
    const QString names = rowText(grid, namesRow);
    // The text index serves as the column because the names line has no wide characters.
    EXPECT_TRUE(grid.at(static_cast<int>(names.indexOf(QStringLiteral("CPU"))), namesRow).style.bold); // sorted by it
    EXPECT_FALSE(grid.at(static_cast<int>(names.indexOf(QStringLiteral("PID"))), namesRow).style.bold);
    EXPECT_EQ(rowText(grid, namesRow + 1).simplified(), QStringLiteral("7001 ada 100% 270 MB cc1plus"));
    EXPECT_EQ(rowText(grid, namesRow + 5).simplified(), QString::fromUtf8("8000 — 0.0% 0 KB defunct-ish"));
    // CPU and memory put the largest first and PID the smallest; 7001 with 100% leads by CPU, 4100
    // by memory. 8000 comes last in each.
    const std::pair<ProcessOrder, QStringList> orders[] = {
        {ProcessOrder::Cpu, {"7001", "4100", "512", "933", "8000"}},
        {ProcessOrder::Memory, {"4100", "7001", "512", "933", "8000"}},
        {ProcessOrder::Pid, {"512", "933", "4100", "7001", "8000"}},
    };
    for (const auto& [order, pids] : orders) {
        DashboardChrome chrome;
        chrome.processOrder = order;
        EXPECT_EQ(tablePids(drawDashboard(model, chrome, 120, 40, &*processes), namesRow), pids);
    }
    // Nothing while no list is known, nor once the table is hidden.
    EXPECT_EQ(rowText(drawDashboard(model, DashboardChrome{}, 120, 40), namesRow).trimmed(), QString());
    DashboardChrome hidden;
    hidden.processes = false;
    // Hiding wins over the room, which at this size would be 14 rows.
    EXPECT_EQ(processRows(model, hidden, 120, 40), 0);
    EXPECT_EQ(rowText(drawDashboard(model, hidden, 120, 40, &*processes), namesRow).trimmed(), QString());
    // The keys are listed.
    const QString help = gridText(drawDashboard(model, DashboardChrome{1000, true}, 120, 40, &*processes));
    EXPECT_TRUE(help.contains(QStringLiteral("c m p         sort the processes by CPU, memory or PID")));
    EXPECT_TRUE(help.contains(QStringLiteral("t             show or hide the processes")));
    EXPECT_FALSE(help.contains(QStringLiteral("cc1plus")));
}

// A machine with disks: their cards join where the terminal has room, and never make
// a terminal too small that holds the fifteen.
TEST(DashboardText, TheFourthRowOnlyWhereThereIsRoom)
{
    ServerSample sample;
    sample.cpuUsagePct = 0.1;
    // A figure present in the sample is what brings its card in; the fixture sample has none for
    // the disks.
    sample.byName[figureIndex(Figure::DiskRead)] = 1048576;
    sample.byName[figureIndex(Figure::DiskWrite)] = 2048;
    CardsFixture in;
    in.sample = &sample;
    const CardsModel model = cardsModel(in);
    // Fifteen cards at three a row need 5 × 4 + 2 = 22 rows and fit in 24; a sixth row for the
    // disk cards would need 26, so they are left out.
    for (const auto& [size, disks] : {std::pair{QSize(80, 24), false}, std::pair{QSize(160, 50), true}}) {
        SCOPED_TRACE(size.width());
        const QString text = gridText(drawDashboard(model, DashboardChrome{}, size.width(), size.height()));
        EXPECT_FALSE(text.contains(QStringLiteral("Terminal too small")));
        EXPECT_TRUE(text.contains(QStringLiteral("DISK FREE")));
        EXPECT_EQ(text.contains(QStringLiteral("DISK READ")), disks);
    }
}
