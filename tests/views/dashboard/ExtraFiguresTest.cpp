#include "support/FigureInputs.h"

#include "views/cards/CardsModel.h"
#include "panel/StatusLabel.h"
#include "views/info/InfoRows.h"

#include <algorithm>

#include <gtest/gtest.h>

// The fourth row's figures (fans, disks) come from their catalogue rows alone: each
// reaches the label, the menu and its card where the machine measures it, and is
// left out everywhere it does not.
TEST(ExtraFigures, ShownWhereMeasuredAndLeftOutElsewhere)
{
    ServerSample bare;
    bare.cpuUsagePct = 0.25;
    ServerSample busy = bare;
    busy.byName[figureIndex(Figure::FanSpeed)] = 2400;
    busy.byName[figureIndex(Figure::DiskRead)] = 3.5 * 1048576;
    busy.byName[figureIndex(Figure::DiskWrite)] = 512;

    LabelSettings label;
    label.show(Figure::FanSpeed) = label.show(Figure::DiskRead) = label.show(Figure::DiskWrite) = true;

    struct Case {
        const char* what;
        const ServerSample* sample;
        const char* label;
        QStringList menu;     // the lines after the power line
        QStringList cards;    // value of each shown card of the fourth row
    };
    const Case cases[] = {
        {"a machine with fans and disks", &busy, "CPU 25% - 2400rpm - R3.5M - W512B",
         {QStringLiteral("Fan  2400 rpm"), QStringLiteral("Disk read  3.5 MB/s"), QStringLiteral("Disk write  512 B/s")},
         {QStringLiteral("2400 rpm"), QStringLiteral("3.5 MB/s"), QStringLiteral("512 B/s")}},
        // Not measurable here: the dash in the label, as for a missing GPU; no menu line, no card.
        {"a VM without either", &bare, "CPU 25% - \u2014rpm - R0B - W0B", {}, {}},
        // Before the first sample nothing is known yet.
        {"no sample yet", nullptr, "Brimlo", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardsFixture in;
        in.sample = c.sample;
        EXPECT_EQ(StatusLabel::compose(label, in.snapshot()), QString::fromUtf8(c.label));

        const QStringList lines = StatusLabel::quickStatsLines(in.snapshot());
        const auto power = std::find_if(lines.begin(), lines.end(),
                                        [](const QString& l) { return l.startsWith(QStringLiteral("Power")); });
        EXPECT_EQ(power == lines.end() ? QStringList() : lines.mid(power - lines.begin() + 1, c.menu.size()), c.menu);

        const CardsModel model = cardsModel(in);
        ASSERT_EQ(model.cards.size(), 18u);
        QStringList shown;
        for (size_t i = CardsModel::fixedCards; i < model.cards.size(); ++i) {
            if (model.cards[i].visible)
                shown << model.cards[i].value;
        }
        EXPECT_EQ(shown, c.cards);
    }
}

// Several GPUs: the card names the one the figures describe; one left asleep reads as
// asleep, not as an idle 0 %, and is not woken; the hardware window lists them all.
TEST(ExtraFigures, TheGpuAtWorkByNameAndOneAsleepAsAsleep)
{
    ServerSample s;
    s.gpuUsage = {1200, 0.3};
    s.soc = ChipInfo{};
    s.gpus = {{QStringLiteral("Iris Xe"), false, false}, {QStringLiteral("GeForce RTX 3050"), true, false}};
    s.gpuShown = 1;
    CardsFixture in;
    in.sample = &s;
    EXPECT_EQ(cardsModel(in).cards[5].value, QStringLiteral("30.0%"));
    EXPECT_EQ(cardsModel(in).cards[5].detail, QStringLiteral("1200 MHz - GeForce RTX 3050"));

    s.gpus[1].asleep = true;
    s.gpuUsage = {0, 0};
    const CardModel asleep = cardsModel(in).cards[5];
    EXPECT_EQ(asleep.value, QStringLiteral("Asleep"));
    EXPECT_EQ(asleep.detail, QStringLiteral("GeForce RTX 3050"));
    LabelSettings gpu;
    gpu.show(Figure::Gpu) = true;
    EXPECT_EQ(StatusLabel::compose(gpu, in.snapshot()), QStringLiteral("CPU 0% - GPU \u2014%"));

    InfoFigures figures;
    figures.gpus = s.gpus;
    QStringList gpuRows;
    for (const InfoRow& row : infoRows(figures, s.soc))
        if (row.name.startsWith(QStringLiteral("GPU ")))
            gpuRows << row.name + QStringLiteral(": ") + row.value;
    EXPECT_EQ(gpuRows, (QStringList{QStringLiteral("GPU 1: Iris Xe  (integrated)"),
                                    QStringLiteral("GPU 2: GeForce RTX 3050  (discrete, asleep)")}));
}

// A PC with an NPU: the neural engine's card shows the NPU's load and name.
TEST(ExtraFigures, TheNeuralEnginesCardShowsAnNpusLoad)
{
    ServerSample s;
    CardsFixture in;
    in.sample = &s;
    EXPECT_EQ(cardsModel(in).cards[8].label, QStringLiteral("ANE POWER"));
    s.byName[figureIndex(Figure::Npu)] = 0.25;
    s.npuName = QStringLiteral("Meteor Lake NPU");
    const CardModel npu = cardsModel(in).cards[8];
    EXPECT_EQ(npu.label, QStringLiteral("NPU"));
    EXPECT_EQ(npu.value, QStringLiteral("25.0%"));
    EXPECT_EQ(npu.detail, QStringLiteral("Meteor Lake NPU"));
}
