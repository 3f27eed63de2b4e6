/*
 * Turns fractions into strings of block and line characters: chart() lays values out as columns
 * over several rows, bar() splits a single row into a filled part and a rest. Both clamp their
 * input, round it to the finest step a character can show, and keep no state.
 */
#include "views/tui/TextSparkline.h"

#include "views/dashboard/Fraction.h"

#include <algorithm>
#include <cmath>

namespace {

// Lower blocks in eighths: index 0 is empty, 8 is the full block.
constexpr char16_t kBlocks[] = u" \u2581\u2582\u2583\u2584\u2585\u2586\u2587\u2588";

} // namespace

namespace TextSparkline {

QStringList chart(const QList<double>& values, int width, int height)
{
    QStringList rows;
    if (width <= 0 || height <= 0)
        return rows;
    for (int r = 0; r < height; ++r)
        rows << QString(width, QLatin1Char(' '));
    const qsizetype shown = std::min<qsizetype>(values.size(), width);
    const qsizetype first = values.size() - shown;
    for (qsizetype i = 0; i < shown; ++i) {
        const double v = clamp01(values[first + i]);
        // Height is counted in eighths of a row: 0.4 at height 2 gives 6.4, so 6, which partly
        // fills the bottom row and leaves the upper one blank.
        const int eighths = std::max(1, static_cast<int>(std::lround(v * height * 8)));
        const qsizetype column = width - shown + i;
        for (int r = 0; r < height; ++r) {
            // r counts from the bottom row up.
            const int fill = std::clamp(eighths - r * 8, 0, 8);
            rows[height - 1 - r][column] = QChar(kBlocks[fill]);
        }
    }
    return rows;
}

Bar bar(double fraction, int width)
{
    if (width <= 0)
        return {};
    // 0.5 of 5 columns is 5 halves: two full characters, one half, and a rest of 2 columns.
    const int halves = static_cast<int>(std::lround(clamp01(fraction) * width * 2));
    Bar b;
    b.filled = QString(halves / 2, QChar(0x2501)); // ━
    if (halves % 2)
        b.filled += QChar(0x2578); // ╸ the left half
    b.rest = QString(width - static_cast<int>(b.filled.size()), QChar(0x2500)); // ─
    return b;
}

} // namespace TextSparkline
