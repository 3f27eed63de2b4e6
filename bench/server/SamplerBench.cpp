// What one sample costs on this machine, piece by piece.

#include "server/Exposition.h"
#include "server/http/HttpRequest.h"
#include "server/readers/Network.h"
#include "server/readers/VolumeSpace.h"
#include "server/Sampler.h"

#include <benchmark/benchmark.h>

namespace {

void SampleLive(benchmark::State& state)
{
    server::Sampler sampler(server::Roots{});
    double now = 0;
    sampler.prime(now);
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.take(now += 1.0));
}
BENCHMARK(SampleLive);

void DiscoverAndSampleLive(benchmark::State& state)
{
    server::Sampler sampler(server::Roots{}, 0.0); // rediscovers on every sample
    double now = 0;
    sampler.prime(now);
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.take(now += 1.0));
}
BENCHMARK(DiscoverAndSampleLive);

// The network's part of every sample: /proc/net/dev, kept open, read and parsed.
void ReadNetDevLive(benchmark::State& state)
{
    server::OpenFiles files;
    for (auto _ : state)
        benchmark::DoNotOptimize(server::readNetDev(files, "/proc/net/dev"));
}
BENCHMARK(ReadNetDevLive);

// The home volume's part, every fifth sample.
void HomeVolumeLive(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(server::volumeSpace("/"));
}
BENCHMARK(HomeVolumeLive);

// A recorded laptop with its hwmon sensors, RAPL counters and clock policies: the
// files this machine (a VM) has none of.
server::Roots recordedLaptop()
{
    const std::string root = BRIMLO_SOURCE_DIR "/tests/server/fixtures/intel-hybrid/root";
    return server::Roots{root + "/proc", root + "/sys"};
}

void SampleRecorded(benchmark::State& state)
{
    server::Sampler sampler(recordedLaptop());
    double now = 0;
    sampler.prime(now);
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.take(now += 1.0));
}
BENCHMARK(SampleRecorded);

void RenderMetricsRecorded(benchmark::State& state)
{
    server::Sampler sampler(recordedLaptop());
    server::Exposition exposition;
    sampler.prime(0);
    const server::Reading r = sampler.read(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(exposition.render(r, sampler.sources()));
}
BENCHMARK(RenderMetricsRecorded);

void EncodeSample(benchmark::State& state)
{
    server::Sampler sampler(server::Roots{});
    sampler.prime(0);
    const server::Sample s = sampler.take(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(server::jsonResponse(200, server::toJson(s)));
}
BENCHMARK(EncodeSample);

} // namespace

BENCHMARK_MAIN();
