/*
 * Shows the logo image or, without one, the button's text, and sends a click to openWebAddress().
 */
#include "views/about/LogoButton.h"

#include "views/about/LinkButton.h"
#include "platform/widgets/FocusRing.h"

#include <QPainter>

LogoButton::LogoButton(const QImage& logo, const QString& address, QWidget* parent)
    : QAbstractButton(parent), logo_(logo)
{
    setFixedSize(240, 110);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setText(QStringLiteral("HARROWFEN"));
    setAccessibleName(QStringLiteral("Harrowfen"));
    setAccessibleDescription(address);
    // The address is captured by value, as the reference parameter may not outlive the constructor
    // call.
    connect(this, &QAbstractButton::clicked, this, [address] { openWebAddress(address); });
}

void LogoButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!logo_.isNull()) {
        // Aspect kept, the whole image visible, centred.
        const QSizeF fitted = QSizeF(logo_.size()).scaled(size(), Qt::KeepAspectRatio);
        // Floating point keeps the centre exact, at (120, 55). A 300 × 300 logo is fitted to 110 ×
        // 110, which leaves 65 px at the left and right; a smaller logo is enlarged the same way.
        QRectF target(QPointF(), fitted);
        target.moveCenter(QRectF(rect()).center());
        painter.drawImage(target, logo_);
    } else {
        QFont heavy = font();
        heavy.setPixelSize(28);
        heavy.setWeight(QFont::Black);
        painter.setFont(heavy);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), 8, palette());
}
