/*
 * Builds and paints a card laid out as a row: a badge, a wrapping text column, and a control
 * supplied by the caller. The layouts arrange the child widgets, while the two paintEvent()
 * overrides draw only backgrounds and the symbol. One tint colours both: the badge uses it for its
 * fill and symbol, the card for its border.
 */
#include "views/welcome/OnboardingCard.h"

#include "platform/widgets/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// A lightning bolt in a 20 × 20 box.
QPainterPath boltPath()
{
    QPainterPath path;
    path.moveTo(11.5, 1);
    path.lineTo(3.5, 11.5);
    path.lineTo(9.5, 11.5);
    path.lineTo(8.5, 19);
    path.lineTo(16.5, 8.5);
    path.lineTo(10.5, 8.5);
    path.closeSubpath();
    return path;
}

} // namespace

SymbolBadge::SymbolBadge(const QString& icon, const QColor& tint, QWidget* parent)
    : QWidget(parent), icon_(icon), tint_(tint)
{
    setFixedSize(32, 32);
}

void SymbolBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor back = tint_;
    // The tint is thinned on a copy, because tint_ is needed at full strength for the symbol
    // below.
    back.setAlphaF(0.12f);
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    // Any other icon name leaves the tinted square empty.
    if (icon_ == QLatin1String("bolt.fill")) {
        // Centres the 20-unit box of the path: in a 32-pixel badge it shifts by 6 each way.
        p.translate((width() - 20) / 2.0, (height() - 20) / 2.0);
        p.setBrush(tint_);
        p.drawPath(boltPath());
    }
}

OnboardingCard::OnboardingCard(const QString& icon, const QColor& tint, const QString& title,
                               const QString& description, QWidget* action, QWidget* parent)
    : QWidget(parent), tint_(tint)
{
    // The widgets are created without a parent; adding them to layouts installed on the card or on
    // actionFrame makes them its children, the caller's action included.
    auto* badge = new SymbolBadge(icon, tint);
    badge->setAccessibleName(title);

    auto* titleLabel = new QLabel(title);
    titleLabel->setFont(TextStyle::font(titleLabel->font(), 13, QFont::DemiBold));
    auto* descriptionLabel = new QLabel(description);
    descriptionLabel->setFont(TextStyle::font(descriptionLabel->font(), 11));
    descriptionLabel->setWordWrap(true);
    TextStyle::makeSecondary(descriptionLabel);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(titleLabel);
    texts->addWidget(descriptionLabel);

    auto* actionFrame = new QWidget;
    actionFrame->setMinimumWidth(80);
    auto* actionLayout = new QVBoxLayout(actionFrame);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    actionLayout->addWidget(action, 0, Qt::AlignRight | Qt::AlignTop);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);
    row->addWidget(badge, 0, Qt::AlignTop);
    // The stretch of 1 gives the texts the spare width, which pushes the action to the trailing
    // edge.
    row->addLayout(texts, 1);
    row->addSpacing(8);
    row->addWidget(actionFrame, 0, Qt::AlignTop);
}

void OnboardingCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The translucent material: the base colour a little see-through over the window.
    QColor material = palette().color(QPalette::Base);
    material.setAlphaF(0.7f);
    QColor border = tint_;
    border.setAlphaF(0.18f);
    p.setBrush(material);
    p.setPen(QPen(border, 1));
    // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the whole border inside
    // the widget and on whole pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
