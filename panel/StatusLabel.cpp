/*
 * Builds the panel label and the quick-stats menu lines from one snapshot of figures. A label
 * starts as an array with one slot per figure, filled from the catalogue rows that have a label
 * form and are switched on; joined() then drops the empty slots and puts the separator between the
 * rest. For the host title each number is first padded against a reference part in the same slot,
 * so the arrays must share figureIndex(). The menu lines ignore the label settings and read the
 * snapshot directly.
 */
#include "panel/StatusLabel.h"

#include "engine/CFormat.h"
#include "engine/FigureText.h"
#include "figures/Catalogue.h"
#include "engine/ServerSample.h"
#include "engine/Snapshot.h"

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

using Parts = std::array<QString, kFigureCount>; // empty: the part is not shown

QString temperatureText(const char* prefix, std::optional<double> celsius)
{
    return QLatin1String(prefix) + figureNumber(celsius, "%.0f") + kDegree;
}

QString batteryPrefix(const Snapshot& snap)
{
    // Charging is tested first and wins if both flags are set; with neither, the level stands
    // without a symbol.
    if (snap.machine.isCharging)
        return kCharging;
    if (snap.machine.isOnBattery)
        return kBattery;
    return {};
}

QString labelPart(const FigureSpec& row, const Snapshot& snap)
{
    // Dereferenced unchecked: callers must have tested row.label. In the Rate style a missing
    // value counts as 0 and prints as 0B.
    const LabelForm& form = *row.label;
    const std::optional<double> value = snap.shown(row.id);
    if (form.style == LabelStyle::Rate)
        return formatNetShort(value.value_or(0), catalogueText(form.prefix));
    const QString prefix = row.id == Figure::Battery ? batteryPrefix(snap) : catalogueText(form.prefix);
    return prefix + figureNumber(value, form.format) + catalogueText(form.suffix);
}

// A figure that is not known yet (no sample so far) has no part at all.
Parts labelParts(const LabelSettings& s, const Snapshot& snap)
{
    Parts p;
    for (const FigureSpec& row : Catalogue::all()) {
        if (row.label && s.show(row.id) && snap.state(row.id) != FigureState::Unknown)
            p[figureIndex(row.id)] = labelPart(row, snap);
    }
    return p;
}

Parts guideParts(const LabelSettings& s)
{
    // Eights are the widest digits in most panel fonts; the battery part takes the
    // wider of its two symbols.
    Parts p;
    // No snapshot is consulted, so a figure that has no reading yet still reserves its width.
    for (const FigureSpec& row : Catalogue::all()) {
        if (row.label && s.show(row.id))
            p[figureIndex(row.id)] = catalogueText(row.label->guide);
    }
    return p;
}

// The widths the host title is padded to: what each figure realistically takes, not
// the most it ever could (GNOME's top bar has no room to spare and ignores the guide).
// RAM takes the digits of the total.
Parts padParts(const LabelSettings& s, const Snapshot& snap)
{
    Parts p;
    for (const FigureSpec& row : Catalogue::all()) {
        if (!row.label || !s.show(row.id))
            continue;
        QString& part = p[figureIndex(row.id)];
        // A catalogue row without a pad text of its own is padded to its guide text.
        part = catalogueText(row.label->pad.empty() ? row.label->guide : row.label->pad);
        if (row.id == Figure::Ram && snap.sample) {
            // The cast drops the fraction: a total of 31.9 becomes 31, two digits, and the part is
            // 88.8GB; 128 gives 888.8GB. Without a sample the catalogue's text stays.
            const qint64 total = static_cast<qint64>(snap.sample->ramTotalGB());
            const int digits = std::max(1, int(QString::number(total).size()));
            part = QString(digits, QLatin1Char('8')) + QStringLiteral(".8GB");
        }
    }
    return p;
}

QString joined(const Parts& parts, StatSeparator separator)
{
    QStringList shown;
    for (const QString& part : parts) {
        if (!part.isEmpty())
            shown << part;
    }
    // With no part to show the fallback title is used, so the item does not end up without text.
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
    // For 12.5GB this gives start 0, two integer digits and one fraction digit. A point counts
    // only when a digit follows it, and a sign before the digits is not part of the number.
    Number n;
    qsizetype i = 0;
    while (i < text.size() && !text[i].isDigit())
        ++i;
    if (i == text.size())
        return n;
    n.start = i;
    for (; i < text.size() && text[i].isDigit(); ++i)
        ++n.integerDigits;
    if (i + 1 < text.size() && text[i] == QLatin1Char('.') && text[i + 1].isDigit()) {
        n.hasPoint = true;
        for (++i; i < text.size() && text[i].isDigit(); ++i)
            ++n.fractionDigits;
    }
    return n;
}

} // namespace

QString formatNetShort(double r, const QString& prefix)
{
    // The unit is chosen before rounding: 1572864 prints as 1.5M, but 1048575, just under the
    // limit, as 1024K.
    if (r >= kMiB)
        return prefix + cformat("%.1fM", r / kMiB);
    if (r >= kKiB)
        return prefix + cformat("%.0fK", r / kKiB);
    return prefix + cformat("%.0fB", r);
}

QString compose(const LabelSettings& s, const Snapshot& snap)
{
    return joined(labelParts(s, snap), s.separator);
}

QString widest(const LabelSettings& s)
{
    return joined(guideParts(s), s.separator);
}

QString composeForHost(const LabelSettings& s, const Snapshot& snap)
{
    return composeAll(s, snap).hostTitle;
}

Texts composeAll(const LabelSettings& s, const Snapshot& snap)
{
    Parts parts = labelParts(s, snap);
    const Parts pads = padParts(s, snap);
    Texts out;
    // The plain title has to be joined before the loop, which overwrites the parts with their
    // padded forms.
    out.title = joined(parts, s.separator);
    for (std::size_t k = 0; k < parts.size(); ++k) {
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
    if (have.start < 0 || want.start < 0)
        return part;
    // Digits on both sides of the point count alike. For 5K against 88.8M that is 3 wanted and 1
    // present, so two figure spaces are added, plus a punctuation space for the missing point.
    const int digits = want.integerDigits + want.fractionDigits - have.integerDigits - have.fractionDigits;
    if (digits <= 0)
        return part;
    QString padding(digits, kFigureSpace);
    if (want.hasPoint && !have.hasPoint)
        padding += kPunctuationSpace;
    QString out = part;
    // The padding goes directly before the number, so a prefix such as an arrow keeps its place at
    // the left edge.
    out.insert(have.start, padding);
    return out;
}

namespace {

// A figure's own menu line, as the catalogue writes it.
QString menuLine(const FigureSpec& row, const Snapshot& snap)
{
    // Also dereferenced unchecked: the rows that quickStatsLines() asks for by name must have a
    // menu line in the catalogue.
    const MenuLine& line = *row.menu;
    const std::optional<double> value = snap.shown(row.id);
    if (line.style == LabelStyle::Rate)
        return catalogueText(line.prefix) + formatNet(value.value_or(0));
    return catalogueText(line.prefix) + figureNumber(value, line.format) + catalogueText(line.suffix);
}

} // namespace

QStringList quickStatsLines(const Snapshot& snap)
{
    using enum Figure;
    const auto line = [&snap](Figure f) { return menuLine(Catalogue::spec(f), snap); };
    QStringList lines;
    // Until there is a sample, only the network and battery lines further down can appear.
    if (const ServerSample* m = snap.sampleOrNull()) {
        lines << line(Cpu) << line(Gpu);
        lines << temperatureText("CPU ", snap.shown(CpuTemp)) + temperatureText("  GPU ", snap.shown(GpuTemp));
        lines << cformat("RAM  %.1f / %.0f GB", m->ramUsedGB(), m->ramTotalGB());
        lines << line(SysPower);
        // The figures of the fourth row, on the machines that have them.
        for (const FigureSpec& row : Catalogue::all()) {
            // Stricter than the label, which takes any state but Unknown: here a figure needs an
            // actual measurement to get a line.
            if (row.card && row.menu && snap.state(row.id) == FigureState::Measured)
                lines << menuLine(row, snap);
        }
    }
    const double down = snap.valueOr0(NetDown);
    const double up = snap.valueOr0(NetUp);
    // One direction with traffic is enough for the line, and the idle one is then shown as zero.
    if (up > 0 || down > 0)
        lines << QStringLiteral("Net  ") + kDown + QLatin1Char(' ') + formatNet(down) + QStringLiteral("  ") + kUp
                     + QLatin1Char(' ') + formatNet(up);
    // A level of 0 gives no battery line. The plug stands for a battery that is neither charging
    // nor in use.
    if (const double level = snap.machine.batteryLevel; level > 0) {
        const QString symbol = snap.machine.isCharging ? kCharging : snap.machine.isOnBattery ? kBattery : kPlug;
        lines << QStringLiteral("Battery  ") + symbol + cformat("%.0f%%", level);
    }
    return lines;
}

} // namespace StatusLabel
