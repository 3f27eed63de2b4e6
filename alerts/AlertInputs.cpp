#include "alerts/AlertInputs.h"

#include "monitor/MacmonOutput.h"

namespace {

// The figures our server reports it could not measure.
struct MeasuredCheck {
    AlertKind kind;
    bool MeasuredFigures::*measured;
    const char* reason;
};

constexpr MeasuredCheck kMeasuredChecks[] = {
    {AlertKind::CpuTemp, &MeasuredFigures::cpuTemp, "No CPU temperature sensor found"},
    {AlertKind::GpuTemp, &MeasuredFigures::gpuTemp, "No GPU temperature sensor found"},
    {AlertKind::GpuUsage, &MeasuredFigures::gpu, "No GPU found"},
    {AlertKind::SystemPower, &MeasuredFigures::power, "Power counters cannot be read"},
};

} // namespace

namespace AlertInputsText {

std::optional<QString> unavailableReason(AlertKind kind, const MacmonOutput* sample, bool hasBattery)
{
    if (kind == AlertKind::BatteryLevel)
        return hasBattery ? std::nullopt : std::optional<QString>(QStringLiteral("No battery in this machine"));
    if (!sample)
        return std::nullopt;
    if (kind == AlertKind::SwapUsed && sample->memory.swapTotal == 0)
        return QStringLiteral("No swap space on this machine");
    for (const MeasuredCheck& check : kMeasuredChecks) {
        if (check.kind == kind && !(sample->measured.*check.measured))
            return QString::fromUtf8(check.reason);
    }
    // The same rule as the label's and the card's figure: RAPL counters without a
    // platform counter or a battery give no system power.
    if (kind == AlertKind::SystemPower && !sample->sysPowerShown())
        return QStringLiteral("No system power counter or battery found");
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
        case AlertKind::SystemPower: out = AlertReading::of(*s.sysPowerShown()); break;
        default: break;
        }
    }
    return r;
}
