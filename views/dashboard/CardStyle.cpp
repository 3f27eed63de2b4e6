/*
 * Supplies the fonts and palette-based colours the dashboard draws with. The card fonts and their
 * metrics are made at the first CardFonts::get() and shared from then on, while colours are
 * computed from the given palette at each call.
 */
#include "views/dashboard/CardStyle.h"

#include <QApplication>
#include <QFontDatabase>

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

namespace {

QFont monoFont(int pixelSize, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

CardFonts makeFonts()
{
    const QFont caption = systemFont(9, QFont::Bold);
    const QFont value = monoFont(19, QFont::DemiBold);
    const QFont detail = systemFont(9);
    return {caption, value, detail, QFontMetrics(caption), QFontMetrics(value), QFontMetrics(detail)};
}

} // namespace

const CardFonts& CardFonts::get()
{
    static const CardFonts fonts = makeFonts();
    return fonts;
}

QColor secondaryText(const QPalette& palette)
{
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(0.6f);
    return c;
}

QColor cardBackground(const QPalette& palette, double hover)
{
    const QColor window = palette.color(QPalette::Window);
    const bool dark = window.lightness() < 128;
    // Lighter than the window on a dark palette, a touch lighter (towards white) on a light one.
    const double lift = (dark ? 0.06 : 0.55) + 0.05 * hover;
    // Moves a channel by the share `lift` of its way to 255: on a dark grey window of 40, 40 + 215
    // * 0.06 gives 52 without hover, and 63 at full hover.
    const auto mix = [&](int c) { return static_cast<int>(c + (255 - c) * lift); };
    return QColor(mix(window.red()), mix(window.green()), mix(window.blue()));
}
