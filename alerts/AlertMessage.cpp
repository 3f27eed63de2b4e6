#include "alerts/AlertMessage.h"

#include <QStringList>

namespace {

// The figure a headline is about, as a sentence starts with it.
QString subject(AlertKind kind)
{
    switch (kind) {
    case AlertKind::CpuTemp: return QStringLiteral("CPU temperature");
    case AlertKind::GpuTemp: return QStringLiteral("GPU temperature");
    case AlertKind::CpuUsage: return QStringLiteral("CPU usage");
    case AlertKind::GpuUsage: return QStringLiteral("GPU usage");
    case AlertKind::RamUsed: return QStringLiteral("Memory use");
    case AlertKind::SwapUsed: return QStringLiteral("Swap use");
    case AlertKind::SystemPower: return QStringLiteral("Power draw");
    case AlertKind::BatteryLevel: return QStringLiteral("Battery");
    case AlertKind::FiguresUnavailable: break;
    }
    return {};
}

// What the rule said, whatever its threshold: "Memory use reached 10%", "Battery down
// to 10%". A word such as "nearly full" or "hot" would be false for a low threshold.
QString headline(const AlertFiring& f)
{
    const AlertKindInfo& k = AlertKinds::info(f.kind);
    if (!k.hasThreshold)
        return QStringLiteral("Figures unavailable");
    return subject(f.kind) + (k.below ? QStringLiteral(" down to ") : QStringLiteral(" reached "))
        + QString::number(f.rule.threshold) + QString::fromUtf8(k.unit);
}

// "CPU Temperature 96 °C (alert at ≥ 90 °C for 30 s)".
QString detail(const AlertFiring& f)
{
    // There is no threshold to quote here, so both numbers are times: a value of 61.7 with a 60 s
    // rule reads "for 61 s (alert after 60 s)".
    if (f.kind == AlertKind::FiguresUnavailable)
        return QStringLiteral("No figures from the metrics server for %1 (alert after %2 s)")
            .arg(AlertKinds::figureText(f.kind, f.value))
            .arg(f.rule.durationS);
    return QString::fromUtf8(AlertKinds::info(f.kind).title) + QLatin1Char(' ') + AlertKinds::figureText(f.kind, f.value)
        + QStringLiteral(" (alert at ") + AlertKinds::ruleText(f.kind, f.rule) + QLatin1Char(')');
}

} // namespace

AlertMessage AlertMessage::compose(const std::vector<AlertFiring>& fired)
{
    AlertMessage m;
    if (fired.empty())
        return m;
    QStringList details;
    QStringList headlines;
    for (const AlertFiring& f : fired) {
        details << detail(f);
        headlines << headline(f);
        m.critical = m.critical || AlertKinds::info(f.kind).critical;
    }
    m.summary = fired.size() == 1 ? headlines.first() : QStringLiteral("%1 alerts").arg(fired.size());
    m.body = details.join(QLatin1Char('\n'));
    QStringList parts;
    for (qsizetype i = 0; i < details.size(); ++i)
        parts << headlines[i] + QStringLiteral(": ") + details[i];
    m.line = QStringLiteral("Brimlo alert: ") + parts.join(QStringLiteral("; "));
    return m;
}
