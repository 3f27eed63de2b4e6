// Draws the maker's logo, resources/harrowfen.png (480 × 220, shown at 240 × 110).
// Build with `cmake --build --preset dev --target draw_harrowfen`, then run it with the
// output path: draw_harrowfen resources/harrowfen.png
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

// Paints back to front on a transparent image: the tile, then sun, water and reeds clipped to it,
// then the lettering. Exits with 0 once saved, 1 if saving fails and 2 without an output path.
int main(int argc, char* argv[])
{
    // Qt's font handling needs the application object, so it comes before the text is laid out.
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QImage image(480, 220, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The mark: a low sun over reeds and still water, in a round tile.
    const QRectF tile(16, 30, 160, 160);
    QLinearGradient sky(tile.topLeft(), tile.bottomLeft());
    sky.setColorAt(0, QColor(0x2f, 0xb8, 0xa9));
    sky.setColorAt(1, QColor(0x1d, 0x5f, 0x8c));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawEllipse(tile);

    // Brackets the clip set below. Without the matching restore() after the reeds, the lettering,
    // which starts at x = 192, would be cut away, since the tile ends at 176.
    p.save();
    QPainterPath clip;
    clip.addEllipse(tile);
    p.setClipPath(clip);
    p.setBrush(QColor(0xff, 0xd5, 0x80));
    p.drawEllipse(QPointF(122, 100), 22, 22);
    // Water: three thin lines below the horizon.
    p.setBrush(QColor(0x0f, 0x2a, 0x3d));
    // Reaches down to y = 288 although the tile ends at 190; the clip trims it to the circle.
    p.drawRect(QRectF(tile.left(), 128, tile.width(), tile.height()));
    p.setPen(QPen(QColor(255, 255, 255, 110), 3, Qt::SolidLine, Qt::RoundCap));
    // The first entry names std::tuple to fix the element type, and the other two convert to it.
    for (const auto& [y, x0, x1] : {std::tuple{142.0, 60.0, 150.0}, {154.0, 44.0, 120.0}, {166.0, 70.0, 140.0}})
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
    // Reeds: curved stalks with seed heads.
    p.setPen(QPen(QColor(0xf2, 0xf5, 0xf7), 4, Qt::SolidLine, Qt::RoundCap));
    const struct {
        qreal x, top, lean;
    } reeds[] = {{62, 62, -6}, {78, 50, 4}, {94, 72, 10}};
    for (const auto& r : reeds) {
        QPainterPath stalk(QPointF(r.x, 130));
        // The control point is at half height with a fifth of the lean, so a stalk starts nearly
        // upright and bends towards its tip. The third runs from (94, 130) by way of (96, 101) to
        // (104, 72).
        stalk.quadTo(QPointF(r.x + r.lean * 0.2, (130 + r.top) / 2), QPointF(r.x + r.lean, r.top));
        p.setBrush(Qt::NoBrush);
        p.drawPath(stalk);
        // Keeps the pen, shift and rotation of one seed head from carrying over to the next stalk.
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xc9, 0x8a, 0x4b));
        // Moves the origin to ten below the tip so that rotate() turns the head about that point:
        // a lean of 10 tilts it 20 degrees clockwise, -6 tilts it 12 the other way.
        p.translate(r.x + r.lean, r.top + 10);
        p.rotate(r.lean * 2);
        p.drawRoundedRect(QRectF(-5, -14, 10, 26), 5, 5);
        p.restore();
    }
    p.restore();

    // The word mark.
    QFont heavy(QStringLiteral("DejaVu Sans"));
    heavy.setPixelSize(50);
    heavy.setWeight(QFont::Black);
    heavy.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    QPainterPath word;
    word.addText(QPointF(192, 118), heavy, QStringLiteral("HARROW"));
    QPainterPath fen;
    fen.addText(QPointF(192, 170), heavy, QStringLiteral("FEN"));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(word);
    p.setBrush(QColor(0x2f, 0xb8, 0xa9));
    p.drawPath(fen);
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(17);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    QPainterPath tag;
    tag.addText(QPointF(318, 166), small, QStringLiteral("SOFTWARE"));
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawPath(tag);
    p.end();
    return image.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
