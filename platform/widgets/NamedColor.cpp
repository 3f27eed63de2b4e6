/*
 * Looks up an accent colour in a table of light and dark variants. The overload without a flag
 * picks the variant by asking paletteIsDark() at each call, so a returned colour does not follow a
 * later palette change.
 */
#include "platform/widgets/NamedColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

struct Pair {
    QRgb light;
    QRgb dark;
};

// Indexed by NamedColor.
constexpr Pair kColors[] = {
    {qRgb(0, 199, 190), qRgb(99, 230, 226)},   // mint
    {qRgb(50, 173, 230), qRgb(100, 210, 255)}, // cyan
    {qRgb(0, 122, 255), qRgb(10, 132, 255)},   // blue
    {qRgb(175, 82, 222), qRgb(191, 90, 242)},  // purple
    {qRgb(52, 199, 89), qRgb(48, 209, 88)},    // green
    {qRgb(48, 176, 199), qRgb(64, 200, 224)},  // teal
    {qRgb(88, 86, 214), qRgb(94, 92, 230)},    // indigo
    {qRgb(255, 149, 0), qRgb(255, 159, 10)},   // orange
    {qRgb(255, 204, 0), qRgb(255, 214, 10)},   // yellow
    {qRgb(255, 59, 48), qRgb(255, 69, 58)},    // red
    {qRgb(142, 142, 147), qRgb(152, 152, 157)}, // gray
};

} // namespace

QColor namedColor(NamedColor color, bool dark)
{
    // The enumerator's value is the index, unchecked: a new colour needs its row at the same
    // position in the table.
    const Pair& pair = kColors[static_cast<int>(color)];
    return QColor(dark ? pair.dark : pair.light);
}

QColor namedColor(NamedColor color)
{
    return namedColor(color, paletteIsDark());
}

bool paletteIsDark()
{
    // Lightness runs from 0 to 255, split at the middle; a window of (40, 40, 42) has 41 and
    // counts as dark.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}
