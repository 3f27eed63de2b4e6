#include "menubar/StatusLabel.h"

#include "monitor/MacmonOutput.h"

namespace StatusLabel {

namespace {

const QString kDegree = QStringLiteral("\u00B0");
const QString kDown = QStringLiteral("\u2193");
const QString kUp = QStringLiteral("\u2191");
const QString kCharging = QStringLiteral("\u26A1");
const QString kBattery = QStringLiteral("\U0001F50B");
const QString kPlug = QStringLiteral("\U0001F50C");

constexpr double kKiB = 1024.0;
constexpr double kMiB = 1048576.0;

QString batteryPrefix(const StatusInputs& in)
{
    if (in.isCharging)
        return kCharging;
    if (in.isOnBattery)
        return kBattery;
    return {};
}

} // namespace

QString formatNetShort(double r, const QString& prefix)
{
    if (r >= kMiB)
        return prefix + QString::asprintf("%.1fM", r / kMiB);
    if (r >= kKiB)
        return prefix + QString::asprintf("%.0fK", r / kKiB);
    return prefix + QString::asprintf("%.0fB", r);
}

QString formatNet(double r)
{
    if (r >= kMiB)
        return QString::asprintf("%.1f MB/s", r / kMiB);
    if (r >= kKiB)
        return QString::asprintf("%.0f KB/s", r / kKiB);
    return QString::asprintf("%.0f B/s", r);
}

QString compose(const MenuBarSettings& s, const StatusInputs& in)
{
    QStringList parts;
    if (const MacmonOutput* m = in.sample) {
        if (s.showCPU)
            parts << QString::asprintf("CPU %.0f%%", m->cpuPct());
        if (s.showGPU)
            parts << QString::asprintf("GPU %.0f%%", m->gpuPct());
        if (s.showCPUTemp)
            parts << QString::asprintf("%.0f", m->temp.cpuTempAvg) + kDegree;
        if (s.showGPUTemp)
            parts << QString::asprintf("G%.0f", m->temp.gpuTempAvg) + kDegree;
        if (s.showRAM)
            parts << QString::asprintf("%.1fGB", m->ramUsedGB());
        if (s.showPower)
            parts << QString::asprintf("%.0fW", m->sysPower);
    }
    if (s.showBattery)
        parts << batteryPrefix(in) + QString::asprintf("%.0f%%", in.batteryLevel);
    if (s.showNetDown)
        parts << formatNetShort(in.networkDownBps, kDown);
    if (s.showNetUp)
        parts << formatNetShort(in.networkUpBps, kUp);
    if (parts.isEmpty())
        return emptyTitle;
    return parts.join(StatSeparators::rawValue(s.separator));
}

QString widest(const MenuBarSettings& s)
{
    // Eights are the widest digits in most panel fonts; the battery part takes the
    // wider of its two symbols.
    QStringList parts;
    if (s.showCPU)
        parts << QStringLiteral("CPU 100%");
    if (s.showGPU)
        parts << QStringLiteral("GPU 100%");
    if (s.showCPUTemp)
        parts << QStringLiteral("188") + kDegree;
    if (s.showGPUTemp)
        parts << QStringLiteral("G188") + kDegree;
    if (s.showRAM)
        parts << QStringLiteral("888.8GB");
    if (s.showPower)
        parts << QStringLiteral("888W");
    if (s.showBattery)
        parts << kBattery + QStringLiteral("100%");
    if (s.showNetDown)
        parts << kDown + QStringLiteral("888.8M");
    if (s.showNetUp)
        parts << kUp + QStringLiteral("888.8M");
    if (parts.isEmpty())
        return emptyTitle;
    return parts.join(StatSeparators::rawValue(s.separator));
}

QStringList quickStatsLines(const StatusInputs& in)
{
    QStringList lines;
    if (const MacmonOutput* m = in.sample) {
        lines << QString::asprintf("CPU  %.1f%%", m->cpuPct());
        lines << QString::asprintf("GPU  %.1f%%", m->gpuPct());
        lines << QString::asprintf("CPU %.0f", m->temp.cpuTempAvg) + kDegree
                + QString::asprintf("  GPU %.0f", m->temp.gpuTempAvg) + kDegree;
        lines << QString::asprintf("RAM  %.1f / %.0f GB", m->ramUsedGB(), m->ramTotalGB());
        lines << QString::asprintf("Power  %.0f W", m->sysPower);
    }
    if (in.networkUpBps > 0 || in.networkDownBps > 0) {
        lines << QStringLiteral("Net  ") + kDown + QLatin1Char(' ') + formatNet(in.networkDownBps)
                + QStringLiteral("  ") + kUp + QLatin1Char(' ') + formatNet(in.networkUpBps);
    }
    if (in.batteryLevel > 0) {
        const QString symbol = in.isCharging ? kCharging : in.isOnBattery ? kBattery : kPlug;
        lines << QStringLiteral("Battery  ") + symbol + QString::asprintf("%.0f%%", in.batteryLevel);
    }
    return lines;
}

} // namespace StatusLabel
