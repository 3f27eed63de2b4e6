#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPalette>

// The dashboard's type sizes, in pixels, built once.
struct CardFonts {
    QFont caption; // 9, bold
    QFont value;   // 19, semibold, monospaced
    QFont detail;  // 9, regular
    QFontMetrics captionMetrics;
    QFontMetrics valueMetrics;
    QFontMetrics detailMetrics;

    static const CardFonts& get();
};

// A font of the system family at a pixel size and weight.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// The dimmed text colour of the palette.
QColor secondaryText(const QPalette& palette);
// A card's backdrop: slightly set off from the window, brightened by `hover` (0-1) x 0.05.
QColor cardBackground(const QPalette& palette, double hover);
