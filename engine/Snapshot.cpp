#include "engine/Snapshot.h"

#include "figures/Catalogue.h"

namespace {

FigureValue measured(double value)
{
    return {FigureState::Measured, value, nullptr};
}

FigureValue notMeasurable(const char* reason = nullptr)
{
    return {FigureState::NotMeasurable, 0, reason};
}

FigureValue measuredIf(bool is, double value, const char* reason = nullptr)
{
    return is ? measured(value) : notMeasurable(reason);
}

void sampleFigures(const ServerSample& s, std::array<FigureValue, kFigureCount>& f)
{
    using enum Figure;
    const MeasuredFigures& m = s.measured;
    const auto at = [&f](Figure x) -> FigureValue& { return f[figureIndex(x)]; };
    at(Cpu) = measured(s.cpuPct());
    // One kind of core: the machine has no efficiency cluster to show.
    const bool eCores = !s.soc || s.soc->ecpuCores > 0;
    at(Ecpu) = measuredIf(eCores, s.ecpuPct());
    at(EcpuFreq) = measuredIf(eCores, s.ecpuFreqMHz());
    at(Pcpu) = measured(s.pcpuPct());
    at(PcpuFreq) = measured(s.pcpuFreqMHz());
    at(Gpu) = measuredIf(m.gpu, s.gpuPct(), "No GPU found");
    // A GPU left asleep is not woken for its figures: none now, and no rule greyed for it.
    if (const GpuInfo* shown = s.shownGpu(); shown && shown->asleep)
        at(Gpu) = at(GpuFreq) = notMeasurable();
    // A known clock range tells the clock even where the load cannot be read.
    at(GpuFreq) = measuredIf(m.gpu || (s.soc && s.soc->gpuMaxMHz()), s.gpuFreqMHz());
    at(CpuTemp) = measuredIf(m.cpuTemp, s.temp.cpuTempAvg, "No CPU temperature sensor found");
    at(GpuTemp) = measuredIf(m.gpuTemp, s.temp.gpuTempAvg, "No GPU temperature sensor found");
    constexpr const char* kNoPower = "Power counters cannot be read";
    at(CpuPower) = measuredIf(m.power, s.cpuPower, kNoPower);
    at(GpuPower) = measuredIf(m.power, s.gpuPower, kNoPower);
    at(AnePower) = measuredIf(m.power && m.ane, s.anePower, kNoPower);
    at(ChipPower) = measuredIf(m.power, s.allPower, kNoPower);
    // RAPL counters alone (no platform counter, no battery) give no system power.
    at(SysPower) = !m.power      ? notMeasurable(kNoPower)
                   : m.sysPower ? measured(s.sysPower)
                                : notMeasurable("No system power counter or battery found");
    at(Ram) = measured(s.ramUsedGB());
    at(Swap) = measuredIf(s.memory.swapTotal > 0, s.swapUsedGB(), "No swap space on this machine");
    // Only some machines have them; a sample says so by carrying them.
    for (const FigureSpec& row : Catalogue::all()) {
        if (!row.wireObject.empty()) {
            const auto& value = s.byName[figureIndex(row.id)];
            at(row.id) = value ? measured(*value * row.wireScale) : notMeasurable();
        }
    }
}

} // namespace

MachineReadings machineReadingsOf(const ServerSample* sample)
{
    MachineReadings m;
    m.known = sample != nullptr;
    if (!sample)
        return m;
    if (const auto& battery = sample->battery) {
        m.hasBattery = true;
        m.batteryLevel = battery->level;
        m.isOnBattery = battery->onBattery;
        m.isCharging = battery->charging;
    }
    if (const auto& disk = sample->disk) {
        m.diskFreeGB = static_cast<double>(disk->freeBytes) / bytesPerGiB;
        m.diskTotalGB = static_cast<double>(disk->totalBytes) / bytesPerGiB;
    }
    if (const auto& net = sample->network) {
        m.networkDownBps = net->downBps;
        m.networkUpBps = net->upBps;
    }
    return m;
}

std::optional<double> Snapshot::shown(Figure f) const
{
    const FigureValue& v = at(f);
    return v.state == FigureState::Measured ? std::optional<double>(v.value) : std::nullopt;
}

double Snapshot::valueOr0(Figure f) const
{
    return shown(f).value_or(0);
}

Snapshot makeSnapshot(std::optional<ServerSample> sample, const MachineReadings& machine)
{
    using enum Figure;
    Snapshot snap;
    snap.machine = machine;
    const auto at = [&snap](Figure x) -> FigureValue& { return snap.figures[figureIndex(x)]; };
    if (sample)
        sampleFigures(*sample, snap.figures);
    if (machine.known) {
        at(Battery) = machine.hasBattery ? measured(machine.batteryLevel) : notMeasurable("No battery in this machine");
        if (machine.diskTotalGB > 0)
            at(DiskFree) = measured(machine.diskFreeGB);
    } else {
        // Without a sample the battery reads as a dash, and no rule is greyed for it.
        at(Battery) = notMeasurable();
    }
    // Nothing moved that anyone saw: the label's rates read 0 until a sample says more.
    at(NetDown) = measured(machine.networkDownBps);
    at(NetUp) = measured(machine.networkUpBps);
    snap.sample = std::move(sample);
    return snap;
}
