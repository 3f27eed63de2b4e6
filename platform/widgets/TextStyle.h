#pragma once

#include <QFont>
#include <QWidget>

// Text sizes and shades the windows share. Sizes are pixels, one per point.
namespace TextStyle {

// `base` at a pixel size and weight.
inline QFont font(const QFont& base, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

inline constexpr int caption = 10;
inline constexpr int body = 13;

// Dimmed text: the window text at two thirds strength, for captions and explanations.
// Follows the application's palette (light or dark) when it changes.
void makeSecondary(QWidget* widget);

void setTextColor(QWidget* widget, const QColor& color);

} // namespace TextStyle
