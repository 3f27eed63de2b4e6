/*
 * Keeps the fixed facts and defaults of the alert kinds in one table and writes figures and rules
 * as text from it. Rows are found by the enum's numeric value, so they must stay in the order of
 * AlertKind: a row out of place would give a kind another's limits and unit.
 */
#include "alerts/AlertRule.h"

namespace {

// key, title, unit, below, threshold?, min, max, re-arm margin, critical, defaults
const std::array<AlertKindInfo, kAlertKindCount> kKindInfo = {{
    {"cpuTemp", "CPU Temperature", " \u00B0C", false, true, 40, 120, 5, true, {true, 90, 30}},
    {"gpuTemp", "GPU Temperature", " \u00B0C", false, true, 40, 120, 5, true, {false, 90, 30}},
    {"cpuUsage", "CPU Usage", "%", false, true, 10, 100, 10, false, {false, 95, 120}},
    {"gpuUsage", "GPU Usage", "%", false, true, 10, 100, 10, false, {false, 95, 120}},
    {"ramUsed", "RAM Used", "%", false, true, 10, 100, 5, false, {true, 90, 60}},
    {"swapUsed", "Swap Used", " GB", false, true, 1, 512, 0.5, false, {false, 2, 60}},
    {"systemPower", "System Power", " W", false, true, 1, 999, 10, false, {false, 100, 60}},
    {"batteryLevel", "Battery Level", "%", true, true, 1, 95, 5, true, {true, 10, 10}},
    {"figuresUnavailable", "Figures Unavailable", "", false, false, 0, 0, 0, false, {true, 0, 60}},
}};

} // namespace

namespace AlertKinds {

// The index is not range-checked, so the kind must be one of the enumerators.
const AlertKindInfo& info(AlertKind kind)
{
    return kKindInfo[index(kind)];
}

QString figureText(AlertKind kind, double value)
{
    const AlertKindInfo& k = info(kind);
    // The cast drops the fraction, so 59.9 reads "59 s".
    if (kind == AlertKind::FiguresUnavailable)
        return QStringLiteral("%1 s").arg(static_cast<qint64>(value));
    // Swap is small enough that a tenth matters; every other figure reads whole.
    const int decimals = kind == AlertKind::SwapUsed ? 1 : 0;
    // Rounds, where the seconds above are cut: a CPU at 89.6 reads 90 °C, and 2.46 GB of swap
    // reads 2.5 GB.
    return QString::number(value, 'f', decimals) + QString::fromUtf8(k.unit);
}

QString ruleText(AlertKind kind, const AlertRule& rule)
{
    const AlertKindInfo& k = info(kind);
    const QString duration = QStringLiteral("for %1 s").arg(rule.durationS);
    if (!k.hasThreshold)
        return duration;
    // 0x2264 is "≤" and 0x2265 is "≥", matching the engine's comparisons, which count the
    // threshold itself as past.
    const QString limit = QString(QChar(k.below ? 0x2264 : 0x2265)) + QLatin1Char(' ')
        + QString::number(rule.threshold) + QString::fromUtf8(k.unit);
    // With no duration there is no wait to mention. The battery defaults give "≤ 10% for 10 s"; a
    // duration of 0 would leave "≤ 10%".
    return rule.durationS > 0 ? limit + QLatin1Char(' ') + duration : limit;
}

} // namespace AlertKinds
