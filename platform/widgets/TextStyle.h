#pragma once

#include <QFont>
#include <QPalette>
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

// Dimmed text: the window text at half strength, for captions and explanations.
inline void makeSecondary(QWidget* widget)
{
    QPalette p = widget->palette();
    QColor c = p.color(QPalette::WindowText);
    c.setAlphaF(0.5f);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    widget->setPalette(p);
}

inline void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    widget->setPalette(p);
}

} // namespace TextStyle
