#include "alerts/AlertInputs.h"

#include "monitor/MacmonOutput.h"

namespace AlertInputsText {

std::optional<QString> unavailableReason(AlertKind kind, const MacmonOutput* sample, bool hasBattery)
{
    if (kind == AlertKind::BatteryLevel)
        return hasBattery ? std::nullopt : std::optional<QString>(QStringLiteral("No battery in this machine"));
    if (!sample)
        return std::nullopt;
    const MeasuredFigures& m = sample->measured;
    switch (kind) {
    case AlertKind::CpuTemp:
        if (!m.cpuTemp)
            return QStringLiteral("No CPU temperature sensor found");
        break;
    case AlertKind::GpuTemp:
        if (!m.gpuTemp)
            return QStringLiteral("No GPU temperature sensor found");
        break;
    case AlertKind::GpuUsage:
        if (!m.gpu)
            return QStringLiteral("No GPU found");
        break;
    case AlertKind::SystemPower:
        if (!m.power)
            return QStringLiteral("Power counters cannot be read");
        break;
    case AlertKind::SwapUsed:
        if (sample->memory.swapTotal == 0)
            return QStringLiteral("No swap space on this machine");
        break;
    default:
        break;
    }
    return std::nullopt;
}

} // namespace AlertInputsText

AlertReadings AlertInputs::readings() const
{
    AlertReadings r;
    r.timeS = timeS;
    for (AlertKind kind : AlertKinds::all) {
        AlertReading& out = r.at(kind);
        if (AlertInputsText::unavailableReason(kind, sample, hasBattery)) {
            out = AlertReading::unmeasurable();
            continue;
        }
        switch (kind) {
        case AlertKind::BatteryLevel:
            out = isOnBattery ? AlertReading::of(batteryLevel) : AlertReading::clear();
            continue;
        case AlertKind::FiguresUnavailable:
            out = AlertReading::of(secondsWithoutFigures);
            continue;
        default:
            break;
        }
        if (!sample)
            continue; // absent
        const MacmonOutput& s = *sample;
        switch (kind) {
        case AlertKind::CpuTemp: out = AlertReading::of(s.temp.cpuTempAvg); break;
        case AlertKind::GpuTemp: out = AlertReading::of(s.temp.gpuTempAvg); break;
        case AlertKind::CpuUsage: out = AlertReading::of(s.cpuPct()); break;
        case AlertKind::GpuUsage: out = AlertReading::of(s.gpuPct()); break;
        case AlertKind::RamUsed:
            out = s.memory.ramTotal > 0 ? AlertReading::of(s.ramPct()) : AlertReading::absent();
            break;
        case AlertKind::SwapUsed: out = AlertReading::of(s.swapUsedGB()); break;
        case AlertKind::SystemPower: out = AlertReading::of(s.sysPower); break;
        default: break;
        }
    }
    return r;
}
