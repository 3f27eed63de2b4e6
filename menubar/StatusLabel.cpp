/*
 * Turns the chosen settings and one reading of the monitor into the status item's text and the
 * lines of the quick-stats menu. A label is built as an array with one slot per figure, where an
 * empty slot is not shown, and then joined with the separator. Three such arrays share the slot
 * order: the real figures, the fixed guide, and the padding widths derived from the guide.
 * composeAll() pairs the figures with the padding widths slot by slot, so a new figure needs an
 * entry in both. Nothing is kept between calls.
 */
#include "menubar/StatusLabel.h"

#include "monitor/CFormat.h"
#include "monitor/FigureText.h"
#include "monitor/MacmonOutput.h"

#include <algorithm>
#include <array>
#include <optional>

namespace StatusLabel {

namespace {

const QString kDegree = QStringLiteral("\u00B0");
const QString kDown = QStringLiteral("\u2193");
const QString kUp = QStringLiteral("\u2191");
const QString kCharging = QStringLiteral("\u26A1");
const QString kBattery = QStringLiteral("\U0001F50B");
const QString kPlug = QStringLiteral("\U0001F50C");
constexpr QChar kFigureSpace(0x2007);
constexpr QChar kPunctuationSpace(0x2008);

constexpr double kKiB = 1024.0;
constexpr double kMiB = 1048576.0;

// The label's parts in their fixed order; a part's place in this list pairs it
// with its counterpart in the guide.
enum Kind { Cpu, Gpu, CpuTemp, GpuTemp, Ram, Power, Battery, NetDown, NetUp, KindCount };

using Parts = std::array<QString, KindCount>; // empty: the part is not shown

// Gives no value without a battery, so that figureNumber() writes the dash; the level alone could
// not be told from a real 0 percent.
std::optional<double> batteryLevel(const StatusInputs& in)
{
    return in.hasBattery ? std::optional<double>(in.batteryLevel) : std::nullopt;
}

// Charging wins when both flags are set. With neither set there is no symbol and the figure stands
// alone.
QString batteryPrefix(const StatusInputs& in)
{
    if (in.isCharging)
        return kCharging;
    if (in.isOnBattery)
        return kBattery;
    return {};
}

QString temperatureText(const char* prefix, std::optional<double> celsius)
{
    return QLatin1String(prefix) + figureNumber(celsius, "%.0f") + kDegree;
}

Parts labelParts(const MenuBarSettings& s, const StatusInputs& in)
{
    Parts p;
    // These figures stay empty until the first sample. Battery and network rates come from the
    // inputs themselves, so they can show before it.
    if (const MacmonOutput* m = in.sample) {
        if (s.showCPU)
            p[Cpu] = cformat("CPU %.0f%%", m->cpuPct());
        if (s.showGPU)
            p[Gpu] = QStringLiteral("GPU ") + figureNumber(m->gpuPctShown(), "%.0f") + QLatin1Char('%');
        if (s.showCPUTemp)
            p[CpuTemp] = temperatureText("", m->cpuTempShown());
        if (s.showGPUTemp)
            p[GpuTemp] = temperatureText("G", m->gpuTempShown());
        if (s.showRAM)
            p[Ram] = cformat("%.1fGB", m->ramUsedGB());
        if (s.showPower)
            p[Power] = figureNumber(m->sysPowerShown(), "%.0f") + QLatin1Char('W');
    }
    if (s.showBattery)
        p[Battery] = batteryPrefix(in) + figureNumber(batteryLevel(in), "%.0f") + QLatin1Char('%');
    if (s.showNetDown)
        p[NetDown] = formatNetShort(in.networkDownBps, kDown);
    if (s.showNetUp)
        p[NetUp] = formatNetShort(in.networkUpBps, kUp);
    return p;
}

// Takes no inputs, so the guide changes only with the settings. It also holds parts the label
// cannot fill yet, which reserves their room before the first sample.
Parts guideParts(const MenuBarSettings& s)
{
    // Eights are the widest digits in most panel fonts; the battery part takes the
    // wider of its two symbols.
    Parts p;
    if (s.showCPU)
        p[Cpu] = QStringLiteral("CPU 100%");
    if (s.showGPU)
        p[Gpu] = QStringLiteral("GPU 100%");
    if (s.showCPUTemp)
        p[CpuTemp] = QStringLiteral("188") + kDegree;
    if (s.showGPUTemp)
        p[GpuTemp] = QStringLiteral("G188") + kDegree;
    if (s.showRAM)
        p[Ram] = QStringLiteral("888.8GB");
    if (s.showPower)
        p[Power] = QStringLiteral("888W");
    if (s.showBattery)
        p[Battery] = kBattery + QStringLiteral("100%");
    if (s.showNetDown)
        p[NetDown] = kDown + QStringLiteral("888.8M");
    if (s.showNetUp)
        p[NetUp] = kUp + QStringLiteral("888.8M");
    return p;
}

// The widths the host title is padded to: what each figure realistically takes, not
// the most it ever could (GNOME's top bar has no room to spare and ignores the guide).
// Temperatures and power keep two digits, rates three, RAM the digits of the total.
Parts padParts(const MenuBarSettings& s, const StatusInputs& in)
{
    Parts p = guideParts(s);
    if (s.showCPUTemp)
        p[CpuTemp] = QStringLiteral("88") + kDegree;
    if (s.showGPUTemp)
        p[GpuTemp] = QStringLiteral("G88") + kDegree;
    if (s.showPower)
        p[Power] = QStringLiteral("88W");
    // A total of 16 has two digits and gives "88.8GB", a total of 128 gives "888.8GB". Without a
    // sample the guide's own RAM text stays, but the label's RAM part is then empty and is not
    // padded.
    if (s.showRAM && in.sample) {
        const int digits = std::max(1, int(QString::number(static_cast<qint64>(in.sample->ramTotalGB())).size()));
        p[Ram] = QString(digits, QLatin1Char('8')) + QStringLiteral(".8GB");
    }
    if (s.showNetDown)
        p[NetDown] = kDown + QStringLiteral("888K");
    if (s.showNetUp)
        p[NetUp] = kUp + QStringLiteral("888K");
    return p;
}

QString joined(const Parts& parts, StatSeparator separator)
{
    QStringList shown;
    for (const QString& part : parts) {
        // Leaving out empty parts keeps separators from doubling up where a figure is hidden or
        // has no sample yet.
        if (!part.isEmpty())
            shown << part;
    }
    if (shown.isEmpty())
        return emptyTitle;
    return shown.join(StatSeparators::rawValue(separator));
}

struct Number {
    qsizetype start = -1; // -1: no number
    int integerDigits = 0;
    int fractionDigits = 0;
    bool hasPoint = false;
};

// The first run of digits, with a decimal point and the digits after it.
Number firstNumber(const QString& text)
{
    Number n;
    qsizetype i = 0;
    while (i < text.size() && !text[i].isDigit())
        ++i;
    if (i == text.size())
        return n;
    n.start = i;
    for (; i < text.size() && text[i].isDigit(); ++i)
        ++n.integerDigits;
    // A point counts only with a digit after it. "12.5GB" gives two integer digits and one
    // fraction digit, while "12." gives two integer digits and no point.
    if (i + 1 < text.size() && text[i] == QLatin1Char('.') && text[i + 1].isDigit()) {
        n.hasPoint = true;
        for (++i; i < text.size() && text[i].isDigit(); ++i)
            ++n.fractionDigits;
    }
    return n;
}

} // namespace

// The unit is chosen before rounding: 1048575 is still below the megabyte step and reads "1024K",
// while 1048576 reads "1.0M".
QString formatNetShort(double r, const QString& prefix)
{
    if (r >= kMiB)
        return prefix + cformat("%.1fM", r / kMiB);
    if (r >= kKiB)
        return prefix + cformat("%.0fK", r / kKiB);
    return prefix + cformat("%.0fB", r);
}

QString formatNet(double r)
{
    if (r >= kMiB)
        return cformat("%.1f MB/s", r / kMiB);
    if (r >= kKiB)
        return cformat("%.0f KB/s", r / kKiB);
    return cformat("%.0f B/s", r);
}

QString compose(const MenuBarSettings& s, const StatusInputs& in)
{
    return joined(labelParts(s, in), s.separator);
}

QString widest(const MenuBarSettings& s)
{
    return joined(guideParts(s), s.separator);
}

QString composeForHost(const MenuBarSettings& s, const StatusInputs& in)
{
    return composeAll(s, in).hostTitle;
}

Texts composeAll(const MenuBarSettings& s, const StatusInputs& in)
{
    Parts parts = labelParts(s, in);
    const Parts pads = padParts(s, in);
    Texts out;
    // Must be joined before the loop below, which overwrites the parts with their padded form.
    out.title = joined(parts, s.separator);
    for (int k = 0; k < KindCount; ++k) {
        if (!parts[k].isEmpty())
            parts[k] = padToGuide(parts[k], pads[k]);
    }
    out.hostTitle = joined(parts, s.separator);
    out.guide = joined(guideParts(s), s.separator);
    return out;
}

QString padToGuide(const QString& part, const QString& guidePart)
{
    const Number have = firstNumber(part);
    const Number want = firstNumber(guidePart);
    // A figure that was not measured is only a dash, so there is no digit to pad in front of.
    if (have.start < 0 || want.start < 0)
        return part;
    // Fraction digits count as well: "1.5M" against "888K" lacks 3 - 2 = 1 digit. "1024K" against
    // it gives -1 and stays wider than its guide.
    const int digits = want.integerDigits + want.fractionDigits - have.integerDigits - have.fractionDigits;
    if (digits <= 0)
        return part;
    QString padding(digits, kFigureSpace);
    // "5K" against "888.8M" lacks three digits and the point, so it gets three figure spaces and
    // one punctuation space.
    if (want.hasPoint && !have.hasPoint)
        padding += kPunctuationSpace;
    QString out = part;
    // The padding goes right before the number, so "CPU 7%" against "CPU 100%" keeps "CPU " in
    // place and gets two spaces before the 7.
    out.insert(have.start, padding);
    return out;
}

QStringList quickStatsLines(const StatusInputs& in)
{
    QStringList lines;
    if (const MacmonOutput* m = in.sample) {
        lines << cformat("CPU  %.1f%%", m->cpuPct());
        lines << QStringLiteral("GPU  ") + figureNumber(m->gpuPctShown(), "%.1f") + QLatin1Char('%');
        // Both temperatures share one line; the second prefix carries the gap between them.
        lines << temperatureText("CPU ", m->cpuTempShown()) + temperatureText("  GPU ", m->gpuTempShown());
        lines << cformat("RAM  %.1f / %.0f GB", m->ramUsedGB(), m->ramTotalGB());
        lines << QStringLiteral("Power  ") + figureNumber(m->sysPowerShown(), "%.0f") + QStringLiteral(" W");
    }
    // One rate above zero is enough to show both; with neither, the line is left out.
    if (in.networkUpBps > 0 || in.networkDownBps > 0) {
        lines << QStringLiteral("Net  ") + kDown + QLatin1Char(' ') + formatNet(in.networkDownBps)
                + QStringLiteral("  ") + kUp + QLatin1Char(' ') + formatNet(in.networkUpBps);
    }
    if (in.batteryLevel > 0) {
        // Charging is tested first here too, but where the label shows no symbol the menu shows a
        // plug.
        const QString symbol = in.isCharging ? kCharging : in.isOnBattery ? kBattery : kPlug;
        lines << QStringLiteral("Battery  ") + symbol + cformat("%.0f%%", in.batteryLevel);
    }
    return lines;
}

} // namespace StatusLabel
