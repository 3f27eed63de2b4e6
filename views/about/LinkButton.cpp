/*
 * Turns a click on an underlined text into a checked request to open its address: the button keeps
 * the address and hands it to openWebAddress(), which passes on only http and https addresses with
 * a host.
 */
#include "views/about/LinkButton.h"

#include "platform/session/OpenAddress.h"
#include "platform/widgets/FocusRing.h"

#include <QEvent>
#include <QPainter>
#include <QUrl>

bool openWebAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return false;
    return openAddress(url);
}

LinkButton::LinkButton(const QString& title, const QString& address, QWidget* parent)
    : QAbstractButton(parent), address_(address)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    // Tab only: a mouse click does not take the focus, so no ring appears after one.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleDescription(address);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { openWebAddress(address_); });
}

QSize LinkButton::sizeHint() const
{
    // A text 40 px wide and 15 px high asks for 50 × 21.
    const QFontMetrics metrics(font());
    // Room around the text for the focus ring.
    return {metrics.horizontalAdvance(text()) + 10, metrics.height() + 6};
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont underlined = font();
    underlined.setUnderline(true);
    painter.setFont(underlined);
    painter.setPen(QColor::fromRgbF(0.302f, 0.651f, 1.0f));
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), 4, palette());
}

void LinkButton::changeEvent(QEvent* event)
{
    // The size hint depends on the font, so the layout has to ask again; AboutView sets fonts
    // after construction.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}
