/*
 * Makes one message out of a batch of firings, keeping their order. The headlines and details are
 * built in step, so an index means the same firing in both lists, and the terminal line depends on
 * that to pair them. One critical kind makes the whole message critical.
 */
#include "alerts/AlertMessage.h"

#include <QStringList>

namespace {

QString headline(AlertKind kind)
{
    switch (kind) {
    case AlertKind::CpuTemp: return QStringLiteral("CPU is hot");
    case AlertKind::GpuTemp: return QStringLiteral("GPU is hot");
    case AlertKind::CpuUsage: return QStringLiteral("CPU is busy");
    case AlertKind::GpuUsage: return QStringLiteral("GPU is busy");
    case AlertKind::RamUsed: return QStringLiteral("Memory is nearly full");
    case AlertKind::SwapUsed: return QStringLiteral("Swap is filling");
    case AlertKind::SystemPower: return QStringLiteral("High power draw");
    case AlertKind::BatteryLevel: return QStringLiteral("Battery is low");
    case AlertKind::FiguresUnavailable: return QStringLiteral("Figures unavailable");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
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
    // Without this return, an empty batch would be announced as "0 alerts".
    if (fired.empty())
        return m;
    QStringList details;
    QStringList headlines;
    for (const AlertFiring& f : fired) {
        details << detail(f);
        headlines << headline(f.kind);
        m.critical = m.critical || AlertKinds::info(f.kind).critical;
    }
    // For a hot CPU and a low battery together the summary is "2 alerts", the body has two lines,
    // and the terminal line joins both with "; ".
    m.summary = fired.size() == 1 ? headlines.first() : QStringLiteral("%1 alerts").arg(fired.size());
    m.body = details.join(QLatin1Char('\n'));
    QStringList parts;
    for (qsizetype i = 0; i < details.size(); ++i)
        parts << headlines[i] + QStringLiteral(": ") + details[i];
    m.line = QStringLiteral("Brimlo alert: ") + parts.join(QStringLiteral("; "));
    return m;
}
