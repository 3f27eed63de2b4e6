// One sample's redraw of the terminal dashboard at 120×40: the model drawn into a cell
// grid, then either our diff against the previous grid or the same cells handed to
// ncursesw (whose refresh does its own diff) writing to a file. Bytes a frame are
// counted too: what the terminal has to parse.

#include "views/cards/CardsModel.h"
#include "support/FigureInputs.h"
#include "engine/SampleDecoder.h"
#include "engine/ServerSample.h"
#include "views/tui/ColorDepth.h"
#include "views/tui/DashboardText.h"
#include "views/tui/ScreenDiff.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include <ncursesw/curses.h>

namespace {

constexpr int kColumns = 120;
constexpr int kRows = 40;

// Sixty samples of history, then one more a frame: every card's chart moves by a column.
struct Frames {
    std::optional<ServerSample> sample;
    CardsFixture in;
    int step = 0;

    Frames()
    {
        QFile f(QStringLiteral(BRIMLO_SOURCE_DIR "/tests/engine/fixtures/sample.json"));
        if (f.open(QIODevice::ReadOnly))
            sample = decodeSample(f.readAll());
        in.sample = sample ? &*sample : nullptr;
        in.serverRunning = true;
        in.diskTotalGB = 500;
        in.diskFreeGB = 120;
        for (int i = 0; i < 60; ++i)
            advance();
    }

    void advance()
    {
        ++step;
        const double wave = 0.5 + 0.5 * std::sin(step / 5.0);
        for (QList<double>* h : {&in.cpuHistory, &in.ecpuHistory, &in.pcpuHistory, &in.gpuHistory, &in.cpuTempHistory,
                                 &in.gpuTempHistory, &in.cpuPowerHistory, &in.gpuPowerHistory, &in.anePowerHistory,
                                 &in.sysPowerHistory, &in.ramHistory, &in.netDownHistory}) {
            h->append(wave);
            if (h->size() > 60)
                h->removeFirst();
        }
        in.networkDownBps = 1000 + 5000 * wave;
        in.networkUpBps = 300 + 100 * wave;
    }

    CellGrid next()
    {
        advance();
        return drawDashboard(cardsModel(in), DashboardChrome{}, kColumns, kRows);
    }
};

// Argument 256: the palette ncursesw is given below; 24: 24-bit colour.
void ownDiff(benchmark::State& state)
{
    const ColorDepth depth = state.range(0) == 24 ? ColorDepth::TrueColor : ColorDepth::Palette256;
    Frames frames;
    CellGrid shown = frames.next();
    double bytes = 0;
    for (auto _ : state) {
        CellGrid next = frames.next();
        const QByteArray out = screenDiff(shown, next, depth);
        bytes += static_cast<double>(out.size());
        benchmark::DoNotOptimize(out.data());
        shown = std::move(next);
    }
    state.counters["bytes/frame"] = bytes / static_cast<double>(state.iterations());
}
BENCHMARK(ownDiff)->Arg(256)->Arg(24)->Unit(benchmark::kMicrosecond);

// The same grids through ncursesw: styles become colour pairs of the 256-colour palette.
void ncursesRefresh(benchmark::State& state)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    FILE* out = std::tmpfile();
    FILE* in = std::fopen("/dev/null", "r");
    SCREEN* screen = newterm("xterm-256color", out, in);
    if (!screen) {
        state.SkipWithError("no xterm-256color terminfo");
        return;
    }
    resizeterm(kRows, kColumns);
    start_color();
    use_default_colors();
    std::map<int, short> pairs;
    const auto pairFor = [&](const CellStyle& s) -> short {
        const int colour = s.colored ? palette256Index(s.color) : -1;
        auto [it, added] = pairs.emplace(colour, static_cast<short>(pairs.size() + 1));
        if (added)
            init_pair(it->second, static_cast<short>(colour), -1);
        return it->second;
    };
    const auto draw = [&](const CellGrid& grid) {
        for (int y = 0; y < grid.rows(); ++y) {
            for (int x = 0; x < grid.columns(); ++x) {
                const Cell& c = grid.at(x, y);
                if (c.width == 0)
                    continue;
                const wchar_t text[2] = {static_cast<wchar_t>(c.ch), 0};
                cchar_t cell;
                const attr_t attrs = (c.style.bold ? A_BOLD : 0) | (c.style.faint ? A_DIM : 0);
                setcchar(&cell, text, attrs, pairFor(c.style), nullptr);
                mvadd_wch(y, x, &cell);
            }
        }
        refresh();
    };
    Frames frames;
    draw(frames.next());
    long written = std::ftell(out);
    double bytes = 0;
    for (auto _ : state) {
        draw(frames.next());
        std::fflush(out);
        const long now = std::ftell(out);
        bytes += static_cast<double>(now - written);
        written = now;
    }
    state.counters["bytes/frame"] = bytes / static_cast<double>(state.iterations());
    endwin();
    delscreen(screen);
    std::fclose(out);
    std::fclose(in);
}
BENCHMARK(ncursesRefresh)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
