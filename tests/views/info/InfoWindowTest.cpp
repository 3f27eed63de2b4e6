/*
 * Tests the hardware information at three levels: the list of rows computed from figures, the view
 * that shows them, and the function that opens or reopens the window. The rows are checked as
 * plain data first, then read back from the row widgets by name. Data reaches a view as a chip
 * description at construction and as volumes set later, while the opening function takes both from
 * a server sample. The launch test depends on installed desktop entries and on the recorder
 * program.
 */
#include "support/QtPrinters.h"
#include "DesktopEntryFixture.h"
#include "support/TestPaths.h"

#include "views/info/InfoRowWidget.h"
#include "views/info/InfoWindow.h"
#include "views/info/InfoWindowView.h"
#include "engine/CFormat.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A complete chip that the tests copy and strip down. The GPU steps are deliberately usable as an
// ordering check: the highest, 1296, is not the last, so a row that took the last step would show
// 486.
ChipInfo m1Pro()
{
    ChipInfo soc;
    soc.chipName = QStringLiteral("Apple M1 Pro");
    soc.memoryGb = 16;
    soc.ecpuCores = 2;
    soc.pcpuCores = 8;
    soc.gpuCores = 16;
    soc.ecpuLabel = QStringLiteral("Icestorm");
    soc.pcpuLabel = QStringLiteral("Firestorm");
    soc.ecpuFreqs = {600, 972, 1332, 1704, 2064};
    soc.pcpuFreqs = {600, 828, 1056, 3228};
    soc.gpuFreqs = {0, 389, 1296, 486};
    return soc;
}

// Takes one column of the rows, names or values, so that each can be compared as a list with its
// order.
QStringList texts(const QList<InfoRow>& rows, bool names)
{
    QStringList out;
    for (const InfoRow& row : rows)
        out.append(names ? row.name : row.value);
    return out;
}

QList<InfoRowWidget*> rowWidgets(const QWidget* window)
{
    return window->findChildren<InfoRowWidget*>();
}

// Returns a marker text for a missing row, so a failed comparison tells an absent row from an
// empty value.
QString shown(const QWidget* window, const QString& name)
{
    for (const InfoRowWidget* row : rowWidgets(window)) {
        if (row->name() == name)
            return row->value();
    }
    return QStringLiteral("<no row>");
}

void saveShot(QWidget* window, const QString& name)
{
    QDir().mkpath(binaryDir() + QStringLiteral("/screenshots"));
    window->grab().save(binaryDir() + QStringLiteral("/screenshots/") + name);
}

} // namespace

TEST(InfoRows, RowsWithAndWithoutAChipDescription)
{
    // A chip with no E-cores and no clock steps: the E-core row disappears, while the other rows
    // show a dash for the clock.
    ChipInfo bare = m1Pro();
    bare.ecpuCores = 0;
    bare.ecpuFreqs.clear();
    bare.pcpuFreqs.clear();
    bare.gpuFreqs.clear();
    // Copied after the clocks were cleared, so neither a core count nor a clock is left for the
    // GPU and its row goes away.
    ChipInfo noGpu = bare;
    noGpu.gpuCores = 0;
    // Starts from the full chip, so the GPU clocks remain. They are enough to keep the row, with a
    // dash for the core count.
    ChipInfo gpuClocksOnly = m1Pro();
    gpuClocksOnly.gpuCores = 0;
    MeasuredFigures unknownMemory;
    // Drops the word "unified" and leaves the amount: "16 GB unified" becomes "16 GB".
    unknownMemory.memoryKind = false;
    InfoFigures storage;
    storage.modelID = QStringLiteral("XPS 13 9310");
    storage.storageType = QStringLiteral("SSD / NVMe");
    // Bytes divided by 1024³: 994662584320 gives about 926.35, shown as 926.4, and the free
    // 300647710720 gives exactly 280.0.
    storage.storageTotalGB = 994662584320.0 / (1024.0 * 1024.0 * 1024.0);
    storage.storageFreeGB = 300647710720.0 / (1024.0 * 1024.0 * 1024.0);

    struct Case {
        const char* what;
        InfoFigures figures;
        std::optional<ChipInfo> soc;
        MeasuredFigures measured;
        QStringList names;
        QStringList values;
    };
    const QStringList allNames = {"Model",  "Chip",         "E-Cores",     "P-Cores",
                                  "GPU Cores", "Memory", "Storage Type", "Storage Free"};
    const Case cases[] = {
        {"fresh window without a sample", InfoFigures{}, std::nullopt, {},
         {"Model", "Storage Type", "Storage Free"},
         {"…", "…", "0.0 / 0.0 GB"}},
        {"chip with frequency steps", storage, m1Pro(), {}, allNames,
         {"XPS 13 9310", "Apple M1 Pro", "2 × Icestorm  max 2064 MHz", "8 × Firestorm  max 3228 MHz",
          "16 cores  max 1296 MHz", "16 GB unified", "SSD / NVMe", "280.0 / 926.4 GB"}},
        // What the machine does not list is a dash, not another chip's figure; a machine
        // of one core kind has no E-Cores row.
        {"no steps, no efficiency cores", InfoFigures{}, bare, {},
         {"Model", "Chip", "P-Cores", "GPU Cores", "Memory", "Storage Type", "Storage Free"},
         {"…", "Apple M1 Pro", "8 × Firestorm  max — MHz", "16 cores  max — MHz", "16 GB unified", "…",
          "0.0 / 0.0 GB"}},
        // Our server knows neither a GPU core count nor the memory kind.
        {"no GPU known, memory kind unknown", InfoFigures{}, noGpu, unknownMemory,
         {"Model", "Chip", "P-Cores", "Memory", "Storage Type", "Storage Free"},
         {"…", "Apple M1 Pro", "8 × Firestorm  max — MHz", "16 GB", "…", "0.0 / 0.0 GB"}},
        {"GPU clock range without a core count", InfoFigures{}, gpuClocksOnly, unknownMemory,
         {"Model", "Chip", "E-Cores", "P-Cores", "GPU Cores", "Memory", "Storage Type", "Storage Free"},
         {"…", "Apple M1 Pro", "2 × Icestorm  max 2064 MHz", "8 × Firestorm  max 3228 MHz",
          "— cores  max 1296 MHz", "16 GB", "…", "0.0 / 0.0 GB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<InfoRow> rows = infoRows(c.figures, c.soc, c.measured);
        EXPECT_EQ(texts(rows, true), c.names);
        EXPECT_EQ(texts(rows, false), c.values);
    }
}

// The model and the home volume are the server's, as the latest sample has them: the
// window reads no file of its own.
TEST(InfoWindowView, ShowsTheLatestSamplesModelAndVolume)
{
    ChipInfo soc = m1Pro();
    soc.macModel = QStringLiteral("Linux x86_64");
    // The model is already in the chip description, yet the row shows the placeholder until a
    // volume has been set and the view shown.
    InfoWindowView view(soc);
    EXPECT_EQ(shown(&view, "Model"), QStringLiteral("…"));
    EXPECT_EQ(shown(&view, "Storage Type"), QStringLiteral("…"));

    constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;
    // Free space comes first and the total second, as the expected "70.0 / 252.0 GB" shows.
    view.setVolume(HomeVolume{70 * GiB, 252 * GiB, StorageMedium::SolidState});
    view.show();
    EXPECT_EQ(shown(&view, "Model"), QStringLiteral("Linux x86_64"));
    EXPECT_EQ(shown(&view, "Storage Free"), QStringLiteral("70.0 / 252.0 GB"));
    EXPECT_EQ(shown(&view, "Storage Type"), QStringLiteral("SSD / NVMe"));

    // While shown, a later sample's figures replace them at once; none is a dash.
    view.setVolume(HomeVolume{10 * GiB, 500 * GiB, StorageMedium::Rotational});
    EXPECT_EQ(shown(&view, "Storage Free"), QStringLiteral("10.0 / 500.0 GB"));
    EXPECT_EQ(shown(&view, "Storage Type"), QStringLiteral("Rotational"));
    view.setVolume(std::nullopt);
    EXPECT_EQ(shown(&view, "Storage Type"), QStringLiteral("\u2014"));

    // With no chip at all the model becomes a dash once shown, and just the model and the two
    // storage rows remain.
    InfoWindowView unknown(std::nullopt);
    unknown.show();
    EXPECT_EQ(shown(&unknown, "Model"), QStringLiteral("—"));
    EXPECT_EQ(rowWidgets(&unknown).size(), 3);
}

TEST(InfoWindowView, RowsAndButtonAreAccessible)
{
    ChipInfo soc = m1Pro();
    soc.macModel = QStringLiteral("LENOVO ThinkPad X1 Carbon 7th");
    InfoWindowView view(soc);
    // The ull suffix makes the shift 64 bits wide; 500 << 30 would not fit into 32.
    view.setVolume(HomeVolume{120ull << 30, 500ull << 30, StorageMedium::SolidState});
    view.show();

    QStringList names;
    for (InfoRowWidget* row : rowWidgets(&view)) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(a);
        names.append(row->name());
        // Each row is a focus stop: arriving there, the name with the figure is heard.
        EXPECT_EQ(a->text(QAccessible::Name), row->name() + QStringLiteral(", ") + row->value());
        EXPECT_EQ(a->text(QAccessible::Value), row->value());
        EXPECT_TRUE(a->state().focusable);
    }
    // Child order is compared as well as the names, because a screen reader meets the rows one
    // after another.
    EXPECT_EQ(names, (QStringList{"Model", "Chip", "E-Cores", "P-Cores", "GPU Cores", "Memory", "Storage Type",
                                  "Storage Free"}));
    // The lookup takes a non-const object, hence the cast in the next call; the widget is not
    // changed.
    const InfoRowWidget* model = rowWidgets(&view).first();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(const_cast<InfoRowWidget*>(model))->text(QAccessible::Value),
              QStringLiteral("LENOVO ThinkPad X1 Carbon 7th"));

    auto* button = view.findChild<QPushButton*>();
    ASSERT_TRUE(button);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
              QStringLiteral("Open System Information"));
    // The values can be selected and copied.
    for (QLabel* label : view.findChildren<QLabel*>())
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);

    view.resize(420, 300);
    saveShot(&view, QStringLiteral("info-window.png"));
}

TEST(InfoWindowView, OpenSystemInformationLaunchesTheFirstInstalledTool)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("sysinfo"));
    // Has to come before the view is built, so that the entry can already be found when the view
    // looks for a tool.
    ASSERT_TRUE(DesktopEntries::install({{QStringLiteral("brimlo-sysinfo.desktop"),
                                          QStringLiteral("Name=System Info\nNoDisplay=true\nExec=%1")
                                              .arg(DesktopEntries::recorderExec(marker, "--about"))}}));
    // Replaces the ids that are tried, so the click starts the recorder and not a tool that
    // happens to be on this machine. The first id is missing on purpose, to show that the search
    // moves on.
    InfoWindowView::Sources sources;
    sources.systemInformationIds = {QStringLiteral("brimlo-not-installed.desktop"),
                                    QStringLiteral("brimlo-sysinfo.desktop")};
    InfoWindowView view(std::nullopt, sources);
    view.show();
    ASSERT_TRUE(view.findChild<QPushButton*>()->isVisible());
    QTest::mouseClick(view.findChild<QPushButton*>(), Qt::LeftButton);
    const auto args = DesktopEntries::recordedArgs(marker);
    ASSERT_TRUE(args);
    // The recorder leaves its own marker path out, so just the extra argument is expected.
    EXPECT_EQ(*args, QStringList{QStringLiteral("--about")});

    // None installed: no button that would do nothing.
    sources.systemInformationIds = {QStringLiteral("brimlo-not-installed.desktop")};
    InfoWindowView nothing(std::nullopt, sources);
    // The window has to be shown for the next check to mean anything: a child of a hidden window
    // is never visible, whatever its own state.
    nothing.show();
    EXPECT_FALSE(nothing.findChild<QPushButton*>()->isVisible());
    // Called directly, past the hidden button. There is nothing to compare; it simply has to
    // return with no tool to launch.
    nothing.openSystemInformation();
}

TEST(InfoWindow, SecondOpeningKeepsTheChipRowsAndAppliesTheLevel)
{
    ServerSample sample;
    sample.soc = m1Pro();
    // The caller holds the window through this pointer: the first opening fills it and the next
    // one finds the window there. It turns null by itself if the window is deleted.
    QPointer<QWidget> window;
    openInfoWindow(window, &sample, true);
    ASSERT_TRUE(window);
    // Kept as a plain pointer, so that the second opening can be shown to reuse this window and
    // not build another.
    QWidget* const first = window.data();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Hardware Info"));
    EXPECT_EQ(window->size(), QSize(420, 300));
    // The last argument of the opening was true, which keeps the window above others; the later
    // opening passes false and must clear the flag again.
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(shown(window, "Chip"), QStringLiteral("Apple M1 Pro"));

    // Closing only hides it; the next opening brings back the same window with the
    // rows of its first opening and the level of this one.
    const QPoint place = window->pos() + QPoint(13, 7);
    // Moved away from where it opened, so that a kept position can be told from a newly chosen
    // one.
    window->move(place);
    window->close();
    EXPECT_FALSE(window->isVisible());
    ServerSample other = sample;
    // Changed only in the copy. The name must not appear below, because the chip rows belong to
    // the first opening.
    other.soc->chipName = QStringLiteral("Apple M4 Max");
    openInfoWindow(window, &other, false);
    EXPECT_EQ(window.data(), first);
    // Worth checking after a change of level, since Qt hides a widget when its window flags are
    // changed and it must be shown again.
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->pos(), place);
    EXPECT_EQ(shown(window, "Chip"), QStringLiteral("Apple M1 Pro"));

    // Opened without a sample, a window has no chip rows, also later; its model is
    // the server's from the first opening with a sample on, also while it is shown.
    QPointer<QWidget> bare;
    openInfoWindow(bare, nullptr, false);
    EXPECT_EQ(shown(bare, "Model"), QStringLiteral("—"));
    sample.soc->macModel = QStringLiteral("Linux x86_64");
    openInfoWindow(bare, &sample, false);
    // The sample does carry a chip, but this window was built without one, so it stays at three
    // rows while its model is filled in.
    EXPECT_EQ(rowWidgets(bare).size(), 3);
    EXPECT_EQ(shown(bare, "Model"), QStringLiteral("Linux x86_64"));
    // Closing merely hides these windows, so they are still alive here and the test has to delete
    // them.
    delete window.data();
    delete bare.data();
}
