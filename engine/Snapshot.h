#pragma once

#include "figures/Figure.h"
#include "engine/ServerSample.h"

#include <QString>

#include <array>
#include <optional>

// Where a figure stands at one moment.
enum class FigureState : std::uint8_t {
    Unknown,       // nothing to tell yet: no sample, or no reading of it so far
    Measured,
    NotMeasurable, // this machine cannot tell it (no sensor, no GPU, no battery)
};

struct FigureValue {
    FigureState state = FigureState::Unknown;
    double value = 0;
    // Why this machine cannot measure it, where a user is told ("No GPU found").
    const char* reason = nullptr;

    bool operator==(const FigureValue&) const = default;
};

// The machine's battery, home volume and network as the figures read them.
struct MachineReadings {
    // False while nothing tells them (no sample): they are then unknown, not missing.
    bool known = true;
    bool hasBattery = false;
    double batteryLevel = 0; // percent
    bool isOnBattery = false;
    bool isCharging = false;
    double diskFreeGB = 0;
    double diskTotalGB = 0;
    double networkDownBps = 0;
    double networkUpBps = 0;
};

// Every figure at one moment, each with its state: the one place that decides what a
// view shows as a number and what as "—". Views read figures from here and nothing
// else; the sample stays reachable for the machine's description.
struct Snapshot {
    std::array<FigureValue, kFigureCount> figures{};
    // The sample the figures come from; none before the first one and while offline.
    std::optional<ServerSample> sample;
    MachineReadings machine;

    const FigureValue& at(Figure f) const { return figures[figureIndex(f)]; }
    FigureState state(Figure f) const { return at(f).state; }
    // The value where measured, else none: the number or the dash.
    std::optional<double> shown(Figure f) const;
    // The value where measured, else 0 (for bars and tints).
    double valueOr0(Figure f) const;
    // RAM used as a percentage of the total; 0 without a total.
    double ramPct() const { return sample ? sample->ramPct() : 0; }
    const ServerSample* sampleOrNull() const { return sample ? &*sample : nullptr; }
    const ChipInfo* soc() const { return sample && sample->soc ? &*sample->soc : nullptr; }
};

// The battery, volume and network a sample carries; none of them known without one.
MachineReadings machineReadingsOf(const ServerSample* sample);

// The figures of one sample (or none) with those readings.
Snapshot makeSnapshot(std::optional<ServerSample> sample, const MachineReadings& machine);
