#pragma once

#include "alerts/AlertRule.h"

#include <array>
#include <optional>
#include <vector>

struct AlertSettings;

// What one figure reads at one moment.
struct AlertReading {
    enum class State {
        Unmeasurable, // this machine cannot measure it: the rule never fires
        Absent,       // no figure right now (no sample): nothing builds up
        Clear,        // known to be fine without a number (the battery on mains)
        Value,
    };
    State state = State::Absent;
    double value = 0;

    static AlertReading unmeasurable() { return {State::Unmeasurable, 0}; }
    static AlertReading absent() { return {State::Absent, 0}; }
    static AlertReading clear() { return {State::Clear, 0}; }
    static AlertReading of(double value) { return {State::Value, value}; }
};

// Every figure at one moment. "Figures unavailable" reads the seconds since the last
// good sample, 0 while samples arrive.
struct AlertReadings {
    double timeS = 0; // a monotonic clock
    std::array<AlertReading, kAlertKindCount> figures;

    AlertReading& at(AlertKind kind) { return figures[AlertKinds::index(kind)]; }
    const AlertReading& at(AlertKind kind) const { return figures[AlertKinds::index(kind)]; }
};

// Where one rule stands between readings.
struct AlertRuleState {
    // Fires once, then waits for the figure to come back past the re-arm margin.
    bool armed = true;
    // When the figure last went past the threshold and has stayed there since.
    std::optional<double> pastSince;
    std::optional<double> lastFiredS;

    bool operator==(const AlertRuleState&) const = default;
};

struct AlertEngineState {
    std::array<AlertRuleState, kAlertKindCount> rules;

    bool operator==(const AlertEngineState&) const = default;
};

// One rule that fires, with the figure that made it.
struct AlertFiring {
    AlertKind kind;
    double value;
    AlertRule rule;

    bool operator==(const AlertFiring&) const = default;
};

struct AlertStep {
    AlertEngineState state;
    // In the settings' order; several at once are delivered as one summary.
    std::vector<AlertFiring> fired;
};

namespace AlertEngine {

// At most one alert per rule in this many seconds, however the figure moves.
inline constexpr double kMinGapS = 300;

// The rules applied to one set of readings: a pure function of its arguments.
AlertStep step(const AlertEngineState& state, const AlertSettings& settings, const AlertReadings& readings);

} // namespace AlertEngine
