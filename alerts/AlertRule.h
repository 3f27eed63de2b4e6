#pragma once

#include <QString>

#include <array>
#include <cstddef>

// The figures an alert can watch, in the order the settings list them.
enum class AlertKind : int {
    CpuTemp,
    GpuTemp,
    CpuUsage,
    GpuUsage,
    RamUsed,
    SwapUsed,
    SystemPower,
    BatteryLevel,
    FiguresUnavailable,
};

inline constexpr std::size_t kAlertKindCount = 9;

namespace AlertKinds {
inline constexpr std::array<AlertKind, kAlertKindCount> all = {
    AlertKind::CpuTemp,  AlertKind::GpuTemp,     AlertKind::CpuUsage,
    AlertKind::GpuUsage, AlertKind::RamUsed,     AlertKind::SwapUsed,
    AlertKind::SystemPower, AlertKind::BatteryLevel, AlertKind::FiguresUnavailable,
};

constexpr std::size_t index(AlertKind kind) { return static_cast<std::size_t>(kind); }
} // namespace AlertKinds

// What the user sets for one figure: whether it is watched, the threshold, and how
// long the figure must stay past it before anyone is told.
struct AlertRule {
    bool on = false;
    int threshold = 0;
    int durationS = 0;

    bool operator==(const AlertRule&) const = default;
};

// What is fixed about one kind of alert.
struct AlertKindInfo {
    const char* key;      // the stored name
    const char* title;    // "CPU Temperature"
    const char* unit;     // appended to a figure: " °C", "%", " GB", " W"; empty for none
    bool below;           // past means at or below the threshold (battery)
    bool hasThreshold;    // "figures unavailable" has only a duration
    int minThreshold;
    int maxThreshold;
    // How far back past the threshold a figure must go before the rule fires again.
    double rearmMargin;
    // Temperature and battery are urgent: the desktop should not let them slip by.
    bool critical;
    AlertRule defaults;
};

namespace AlertKinds {
const AlertKindInfo& info(AlertKind kind);
// "96 °C", "91%", "2.5 GB", "120 W": a figure as an alert writes it.
QString figureText(AlertKind kind, double value);
// "≥ 90 °C for 30 s", "≤ 10 %", "for 60 s": the rule as a sentence fragment.
QString ruleText(AlertKind kind, const AlertRule& rule);
} // namespace AlertKinds

inline constexpr int kAlertMaxDurationS = 3600;
