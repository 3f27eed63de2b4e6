/*
 * Chooses a colour depth from environment strings and turns an RGB colour into SGR foreground
 * parameters for it. colorDepthFor() depends on its arguments alone; colorDepthFromEnvironment()
 * hands it the real variables. Below 24-bit depth, candidates from the palette are compared by
 * squared distance.
 */
#include "views/tui/ColorDepth.h"

#include <QtGlobal>


namespace {

// xterm's defaults for the sixteen colours.
constexpr QRgb kBasic16[] = {
    qRgb(0, 0, 0),       qRgb(205, 0, 0),   qRgb(0, 205, 0),   qRgb(205, 205, 0),
    qRgb(0, 0, 238),     qRgb(205, 0, 205), qRgb(0, 205, 205), qRgb(229, 229, 229),
    qRgb(127, 127, 127), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(92, 92, 255),   qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

// Distances are just compared, so no square root is needed; the largest, 3 * 255 * 255, fits an
// int.
int distance2(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b);
    const int dg = qGreen(a) - qGreen(b);
    const int db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

// The cube's six levels per channel: 0, 95, 135, 175, 215, 255.
int cubeLevel(int v)
{
    // The cuts lie midway between levels: 154 gives level 2 (135) and 155 gives level 3 (175).
    return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40;
}

int cubeValue(int level)
{
    return level == 0 ? 0 : 55 + 40 * level;
}

} // namespace

ColorDepth colorDepthFor(const QByteArray& term, const QByteArray& colorTerm, const QByteArray& noColor)
{
    // Tested first, so NO_COLOR or a dumb terminal wins over COLORTERM.
    if (!noColor.isEmpty() || term.isEmpty() || term == "dumb")
        return ColorDepth::None;
    if (colorTerm == "truecolor" || colorTerm == "24bit")
        return ColorDepth::TrueColor;
    if (term.contains("256color") || term.contains("direct"))
        return ColorDepth::Palette256;
    return ColorDepth::Basic16;
}

ColorDepth colorDepthFromEnvironment()
{
    return colorDepthFor(qgetenv("TERM"), qgetenv("COLORTERM"), qgetenv("NO_COLOR"));
}

int palette256Index(QRgb rgb)
{
    const int r = cubeLevel(qRed(rgb));
    const int g = cubeLevel(qGreen(rgb));
    const int b = cubeLevel(qBlue(rgb));
    const int cube = 16 + 36 * r + 6 * g + b;
    const QRgb cubeRgb = qRgb(cubeValue(r), cubeValue(g), cubeValue(b));
    // The grey ramp 232-255 runs 8, 18, … 238.
    const int mean = (qRed(rgb) + qGreen(rgb) + qBlue(rgb)) / 3;
    // Adding 5 rounds to the nearest step. For (128, 128, 128) the step is 125 / 10 = 12 and the
    // grey 8 + 120 = 128, an exact match, so index 244 beats the cube's 135 grey.
    const int step = mean < 8 ? 0 : mean > 238 ? 23 : (mean - 8 + 5) / 10;
    const int grey = 8 + 10 * step;
    return distance2(rgb, qRgb(grey, grey, grey)) < distance2(rgb, cubeRgb) ? 232 + step : cube;
}

int basic16Index(QRgb rgb)
{
    int best = 0;
    for (int i = 1; i < 16; ++i) {
        // On a tie the lower index stays.
        if (distance2(rgb, kBasic16[i]) < distance2(rgb, kBasic16[best]))
            best = i;
    }
    return best;
}

QByteArray foregroundParameters(QRgb rgb, ColorDepth depth)
{
    switch (depth) {
    case ColorDepth::None:
        return {};
    case ColorDepth::Basic16: {
        const int i = basic16Index(rgb);
        // Colours 0-7 use codes 30-37 and 8-15 use 90-97, so index 9 gives ";91".
        return ";" + QByteArray::number(i < 8 ? 30 + i : 90 + i - 8);
    }
    case ColorDepth::Palette256:
        return ";38;5;" + QByteArray::number(palette256Index(rgb));
    case ColorDepth::TrueColor:
        return ";38;2;" + QByteArray::number(qRed(rgb)) + ';' + QByteArray::number(qGreen(rgb)) + ';' +
               QByteArray::number(qBlue(rgb));
    }
    return {};
}
