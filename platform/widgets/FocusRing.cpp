#include "platform/widgets/FocusRing.h"

#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <cstdlib>

QColor focusRingColor(const QPalette& palette)
{
    QColor ring = palette.color(QPalette::Highlight);
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    // Highlight colours are made for filled selections: a thin line of one needs more
    // lightness apart from the window to be seen.
    for (int i = 0; i < 4 && std::abs(ring.lightness() - palette.color(QPalette::Window).lightness()) < 110; ++i)
        ring = dark ? ring.lighter(130) : ring.darker(130);
    return ring;
}

void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(focusRingColor(palette), 2));
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}
