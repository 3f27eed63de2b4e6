/*
 * Times how long composing the panel's label takes, from the default settings up to many figures
 * plus the width guide. The benchmarks share one fixed sample, and each prepares its settings and
 * inputs before the timed loop, so only the calls to StatusLabel are measured.
 */
#include "panel/StatusLabel.h"
#include "support/FigureInputs.h"
#include "engine/ServerSample.h"

#include <benchmark/benchmark.h>

namespace {

ServerSample sample()
{
    ServerSample m;
    m.cpuUsagePct = 0.123;
    m.gpuUsage = {1398.0, 0.034};
    m.temp.cpuTempAvg = 45.2;
    m.temp.gpuTempAvg = 40.6;
    // Exactly 16 GiB, of which the next line has about 9.3 GiB in use, or some 58 percent.
    m.memory.ramTotal = 17179869184ULL;
    m.memory.ramUsage = 9985798963ULL;
    m.sysPower = 7.4;
    return m;
}

// The default label: only the CPU figure.
void BM_ComposeDefault(benchmark::State& state)
{
    const ServerSample m = sample();
    const LabelSettings settings;
    // Takes the address of the sample, so m has to live as long as the inputs are used.
    const StatusInputs inputs{&m, 87, true, false, 1572864, 12288};
    for (auto _ : state)
        benchmark::DoNotOptimize(StatusLabel::compose(settings, inputs));
}

// Every figure on: the most work one rebuild can do.
void BM_ComposeAllFigures(benchmark::State& state)
{
    const ServerSample m = sample();
    LabelSettings settings;
    // The assignments run from right to left, carrying the one true into each figure named.
    settings.show(Figure::Gpu) = settings.show(Figure::CpuTemp) = settings.show(Figure::GpuTemp) = settings.show(Figure::Ram) = settings.show(Figure::SysPower) =
        settings.show(Figure::Battery) = settings.show(Figure::NetDown) = settings.show(Figure::NetUp) = true;
    settings.separator = StatSeparator::pipe;
    const StatusInputs inputs{&m, 87, true, false, 1572864, 12288};
    for (auto _ : state)
        benchmark::DoNotOptimize(StatusLabel::compose(settings, inputs));
}

// A whole rebuild's text work: the label and its width guide.
void BM_ComposeAllFiguresWithGuide(benchmark::State& state)
{
    const ServerSample m = sample();
    LabelSettings settings;
    settings.show(Figure::Gpu) = settings.show(Figure::CpuTemp) = settings.show(Figure::GpuTemp) = settings.show(Figure::Ram) = settings.show(Figure::SysPower) =
        settings.show(Figure::Battery) = settings.show(Figure::NetDown) = settings.show(Figure::NetUp) = true;
    // The separator keeps its default here, unlike in BM_ComposeAllFigures, so the gap between the
    // two results is not purely the cost of the guide.
    const StatusInputs inputs{&m, 87, true, false, 1572864, 12288};
    for (auto _ : state) {
        benchmark::DoNotOptimize(StatusLabel::compose(settings, inputs));
        // The guide is worked out from the settings alone, without the sample. DoNotOptimize keeps
        // the compiler from dropping a result nobody reads.
        benchmark::DoNotOptimize(StatusLabel::widest(settings));
    }
}

} // namespace

// Ten repetitions with only their aggregates reported, since a single short run is easily
// disturbed by other load.
BENCHMARK(BM_ComposeDefault)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_ComposeAllFigures)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_ComposeAllFiguresWithGuide)->Repetitions(10)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
