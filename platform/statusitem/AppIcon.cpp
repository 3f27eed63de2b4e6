/*
 * Draws the icon with QPainter as a dark rounded tile carrying three coloured bars. Each length is
 * a fraction of the requested size, so icon() has every resolution painted afresh rather than
 * scaled from one bitmap.
 */
#include "platform/statusitem/AppIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace AppIcon {

QImage image(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    const qreal s = size;
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, s, s), s * 0.22, s * 0.22);
    QLinearGradient bg(0, 0, 0, s);
    bg.setColorAt(0, QColor(0x2b, 0x35, 0x45));
    bg.setColorAt(1, QColor(0x16, 0x1c, 0x26));
    p.fillPath(tile, bg);

    // Three bars rising left to right.
    const qreal margin = s * 0.2;
    const qreal gap = s * 0.08;
    // For s = 100 the margin is 20 and the gap 8, so a bar is (100 - 40 - 16) / 3, about 14.7
    // wide, and the third ends at 80.
    const qreal barWidth = (s - 2 * margin - 2 * gap) / 3;
    const qreal heights[3] = {0.35, 0.6, 0.85};
    const QColor colors[3] = {QColor(0x3d, 0xd6, 0xc4), QColor(0x4f, 0xc3, 0xf7), QColor(0xa5, 0xe6, 0x5a)};
    const qreal base = s - margin;
    const qreal span = s - 2 * margin;
    for (int i = 0; i < 3; ++i) {
        const qreal h = span * heights[i];
        const QRectF bar(margin + i * (barWidth + gap), base - h, barWidth, h);
        p.setPen(Qt::NoPen);
        p.setBrush(colors[i]);
        p.drawRoundedRect(bar, barWidth * 0.25, barWidth * 0.25);
    }
    p.end();
    return img;
}

// QPixmap needs a QGuiApplication to exist first; image() gets by with QImage.
QIcon icon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(image(size)));
    return icon;
}

} // namespace AppIcon
