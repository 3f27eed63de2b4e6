/*
 * Times turning a sample's JSON into a decoded sample, alone and as part of a whole poll over a
 * loopback socket. The decode benchmarks share one timed loop and differ in the text or the
 * decoder they pass to it. The poll has its own loop, with a server replying with the same
 * fixture.
 */
#include "LoopbackServer.h"

#include "engine/SampleDecoder.h"
#include "engine/SampleFetch.h"

#ifdef BRIMLO_REFERENCE_DECODER
#include "ReferenceDecoder.h"
#endif

#include <QFile>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

QByteArray typicalSample()
{
    QFile file(QStringLiteral(MONITOR_FIXTURES "/sample.json"));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The JSON arrives ready made, so reading the fixture or compacting it stays outside the timed
// loop.
template <class Decode>
void decodeRepeatedly(benchmark::State& state, const QByteArray& json, Decode decode)
{
    for (auto _ : state) {
        auto sample = decode(json);
        // A sample that decodes but lacks its soc part counts as a failure too.
        if (!sample || !sample->soc)
            state.SkipWithError("sample did not decode");
        benchmark::DoNotOptimize(sample);
    }
    // 1,000 iterations over 2,000 bytes report 2,000,000 bytes processed. Compact text has fewer
    // bytes for the same sample, so compare time per iteration there, not throughput.
    state.SetBytesProcessed(state.iterations() * json.size());
    state.counters["sample_bytes"] = static_cast<double>(json.size());
}

void BM_DecodeSample(benchmark::State& state)
{
    decodeRepeatedly(state, typicalSample(), decodeSample);
}
BENCHMARK(BM_DecodeSample)->Unit(benchmark::kMicrosecond);

// The same sample without indentation, as our server writes it.
void BM_DecodeCompactSample(benchmark::State& state)
{
    decodeRepeatedly(state, QJsonDocument::fromJson(typicalSample()).toJson(QJsonDocument::Compact),
                     decodeSample);
}
BENCHMARK(BM_DecodeCompactSample)->Unit(benchmark::kMicrosecond);

#ifdef BRIMLO_REFERENCE_DECODER
// The same sample through QJsonDocument, as the decoder worked before.
void BM_DecodeSampleWithQJsonDocument(benchmark::State& state)
{
    decodeRepeatedly(state, typicalSample(), referenceDecodeSample);
}
BENCHMARK(BM_DecodeSampleWithQJsonDocument)->Unit(benchmark::kMicrosecond);
#endif

// Connect, request, read until close, split, decode: one poll minus the hand-over.
void BM_PollOnLoopback(benchmark::State& state)
{
    LoopbackServer server;
    // Without a Content-Length, only the closing connection marks the body's end.
    server.setReply("HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + typicalSample());
    for (auto _ : state) {
        const auto body = fetchViaSocket(server.port());
        auto sample = body ? decodeSample(*body) : std::nullopt;
        if (!sample)
            state.SkipWithError("poll failed");
        benchmark::DoNotOptimize(sample);
    }
}
BENCHMARK(BM_PollOnLoopback)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
