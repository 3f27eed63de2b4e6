// What one sample costs on this machine, piece by piece.

#include "server/HttpRequest.h"
#include "server/Sampler.h"

#include <benchmark/benchmark.h>

namespace {

// The clock is a plain number moved on by 1.0 per take, so samples run back to back without
// waiting. Priming happens once, outside the timed loop.
void SampleLive(benchmark::State& state)
{
    macmon::Sampler sampler(macmon::Roots {});
    double now = 0;
    sampler.prime(now);
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.take(now += 1.0));
}
BENCHMARK(SampleLive);

void DiscoverAndSampleLive(benchmark::State& state)
{
    macmon::Sampler sampler(macmon::Roots {}, 0.0); // rediscovers on every sample
    double now = 0;
    sampler.prime(now);
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.take(now += 1.0));
}
BENCHMARK(DiscoverAndSampleLive);

// Only encoding is timed: one sample is taken beforehand, then turned into JSON and wrapped in a
// response on each iteration.
void EncodeSample(benchmark::State& state)
{
    macmon::Sampler sampler(macmon::Roots {});
    sampler.prime(0);
    const macmon::Sample s = sampler.take(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(macmon::jsonResponse(200, macmon::toJson(s)));
}
BENCHMARK(EncodeSample);

} // namespace

BENCHMARK_MAIN();
