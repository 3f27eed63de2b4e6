/*
 * Paints the application's mark in code and serves it through a custom icon engine. icon() returns
 * a QIcon that holds just the engine. The first request for a picture or for sizes makes drawn()
 * call image() once per listed size and keep the pixmaps in an inner QIcon, which answers this
 * request and later ones.
 */
#include "panel/AppIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <optional>

namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Draws the sizes the first time anything asks the icon for a picture: Brimlo in the
// panel shows no window, so it never holds them.
class AppIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return drawn().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().availableSizes(mode, state);
    }
    QString key() const override { return QStringLiteral("brimlo-app-icon"); }
    // The copy starts without pixmaps and draws its own set when first asked.
    QIconEngine* clone() const override { return new AppIconEngine; }
    // False even before anything is drawn, so the icon does not pass for an empty one.
    bool isNull() override { return false; }

private:
    const QIcon& drawn()
    {
        if (!icon_) {
            icon_.emplace();
            for (int size : kIconSizes)
                icon_->addPixmap(QPixmap::fromImage(AppIcon::image(size)));
        }
        return *icon_;
    }

    std::optional<QIcon> icon_;
};

} // namespace

namespace AppIcon {

QImage image(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, which would show in the corners outside the rounded
    // tile.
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
    // At size 100 the margins take 40 and the gaps 16, which leaves 44 / 3, about 14.7, for each
    // bar.
    const qreal barWidth = (s - 2 * margin - 2 * gap) / 3;
    const qreal heights[3] = {0.35, 0.6, 0.85};
    const QColor colors[3] = {QColor(0x3d, 0xd6, 0xc4), QColor(0x4f, 0xc3, 0xf7), QColor(0xa5, 0xe6, 0x5a)};
    const qreal base = s - margin;
    const qreal span = s - 2 * margin;
    for (int i = 0; i < 3; ++i) {
        const qreal h = span * heights[i];
        // y grows downwards, so a bar starts its own height above the base: at size 100 the first
        // is 60 * 0.35 = 21 high and runs from y 59 to 80.
        const QRectF bar(margin + i * (barWidth + gap), base - h, barWidth, h);
        p.setPen(Qt::NoPen);
        p.setBrush(colors[i]);
        p.drawRoundedRect(bar, barWidth * 0.25, barWidth * 0.25);
    }
    // Ended by hand because img is returned while the painter is still in scope.
    p.end();
    return img;
}

QIcon icon()
{
    return QIcon(new AppIconEngine);
}

} // namespace AppIcon
