/*
 * Turns an engine snapshot into one reading per alert kind, for the alert engine to judge. The
 * order of the checks in readings() decides whether a figure ends up absent, unmeasurable, clear
 * or a value.
 */
#include "alerts/AlertInputs.h"

#include "engine/Snapshot.h"

namespace {

// The figure each rule reads.
constexpr Figure kFigures[] = {
    Figure::CpuTemp, Figure::GpuTemp, Figure::Cpu,      Figure::Gpu, Figure::Ram,
    Figure::Swap,    Figure::SysPower, Figure::Battery,
};

// The table follows the enum's order but has no entry for FiguresUnavailable, so callers must turn
// that kind away first.
Figure figureOf(AlertKind kind)
{
    return kFigures[AlertKinds::index(kind)];
}

} // namespace

namespace AlertInputsText {

std::optional<QString> unavailableReason(AlertKind kind, const Snapshot& snapshot)
{
    if (kind == AlertKind::FiguresUnavailable)
        return std::nullopt;
    // The same rule as the label's and the card's figure.
    const FigureValue& figure = snapshot.at(figureOf(kind));
    if (figure.state != FigureState::NotMeasurable || !figure.reason)
        return std::nullopt;
    return QString::fromUtf8(figure.reason);
}

} // namespace AlertInputsText

AlertReadings AlertInputs::readings() const
{
    static const Snapshot none = makeSnapshot(std::nullopt, {});
    const Snapshot& snap = snapshot ? *snapshot : none;
    // The sample is tested as well as the flag because the memory case below dereferences it.
    const bool sampled = figuresPresent && snap.sample;
    AlertReadings r;
    r.timeS = timeS;
    for (AlertKind kind : AlertKinds::all) {
        AlertReading& out = r.at(kind);
        if (kind == AlertKind::FiguresUnavailable) {
            out = AlertReading::of(secondsWithoutFigures);
            continue;
        }
        // Without figures only the battery, the engine's own reading, is known.
        if (!sampled && kind != AlertKind::BatteryLevel)
            continue; // absent
        // Comes before the battery branch, so a battery that cannot be measured reads as
        // unmeasurable and not as clear.
        if (AlertInputsText::unavailableReason(kind, snap)) {
            out = AlertReading::unmeasurable();
            continue;
        }
        if (kind == AlertKind::BatteryLevel) {
            out = snap.machine.isOnBattery ? AlertReading::of(snap.machine.batteryLevel) : AlertReading::clear();
            continue;
        }
        switch (kind) {
        case AlertKind::RamUsed:
            // A total of 0 gives no meaningful percentage, so the reading is absent.
            out = snap.sample->memory.ramTotal > 0 ? AlertReading::of(snap.ramPct()) : AlertReading::absent();
            break;
        default:
            // With no value to show, the reading keeps its initial state, absent.
            if (const auto value = snap.shown(figureOf(kind)))
                out = AlertReading::of(*value);
            break;
        }
    }
    return r;
}
