// What the rules cost per poll: the figures read from a sample and every rule
// stepped, all rules on.

#include "alerts/AlertEngine.h"
#include "alerts/AlertInputs.h"
#include "engine/Snapshot.h"
#include "alerts/AlertMessage.h"
#include "alerts/AlertSettings.h"
#include "engine/SampleDecoder.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace {

ServerSample fixtureSample()
{
    QFile f(QStringLiteral(MONITOR_FIXTURES "/sample.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return decodeSample(f.readAll()).value_or(ServerSample{});
}

void BM_EvaluateAllRules(benchmark::State& state)
{
    const ServerSample sample = fixtureSample();
    AlertSettings settings;
    for (AlertRule& rule : settings.rules)
        rule.on = true;
    AlertEngineState engine;
    double t = 0;
    MachineReadings machine;
    machine.hasBattery = true;
    machine.isOnBattery = true;
    machine.batteryLevel = 57;
    const Snapshot snap = makeSnapshot(sample, machine);
    for (auto _ : state) {
        AlertInputs in;
        in.timeS = t += 1;
        in.snapshot = &snap;
        AlertStep step = AlertEngine::step(engine, settings, in.readings());
        engine = step.state;
        benchmark::DoNotOptimize(step.fired);
    }
}
BENCHMARK(BM_EvaluateAllRules);

// The rare case: several rules fire and their message is composed.
void BM_ComposeSummary(benchmark::State& state)
{
    const std::vector<AlertFiring> fired = {{AlertKind::CpuTemp, 96, {true, 90, 30}},
                                            {AlertKind::RamUsed, 93, {true, 90, 60}}};
    for (auto _ : state)
        benchmark::DoNotOptimize(AlertMessage::compose(fired));
}
BENCHMARK(BM_ComposeSummary);

} // namespace

BENCHMARK_MAIN();
