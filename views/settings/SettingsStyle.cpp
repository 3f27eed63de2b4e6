/*
 * Supplies the building blocks of a settings tab. A tab wraps each layout with group, puts a
 * groupHeader above it and passes the lot to tabPage, which stacks them in the order given. The
 * pieces are made without a parent and get one when a layout that belongs to a widget takes them.
 */
#include "views/settings/SettingsStyle.h"

#include "platform/widgets/NamedColor.h"
#include "platform/widgets/TextStyle.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kCardPadding = 10;
constexpr int kCardGap = 2;
constexpr qreal kCardRadius = 8;
} // namespace

namespace SettingsStyle {

QWidget* groupHeader(const QString& title)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 10, 0, 4);
    auto* label = new QLabel(title);
    label->setFont(TextStyle::font(label->font(), 11, QFont::DemiBold));
    TextStyle::makeSecondary(label);
    layout->addWidget(label);
    return box;
}

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFont(TextStyle::font(label->font(), TextStyle::caption));
    label->setWordWrap(true);
    return label;
}

QWidget* group(QLayout* content)
{
    // The card takes over the layout and the widgets in it, so content must not already belong to
    // another widget.
    return new SettingsCard(content);
}

QWidget* tabPage(const QList<QWidget*>& rows)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    // No spacing here, because headers and cards bring their own gaps.
    layout->setSpacing(0);
    for (QWidget* row : rows)
        layout->addWidget(row);
    // Takes up the spare height, which would otherwise be shared out among the rows.
    layout->addStretch(1);
    return page;
}

} // namespace SettingsStyle

SettingsCard::SettingsCard(QLayout* content, QWidget* parent) : QWidget(parent)
{
    // The extra 2 px at the bottom match the strip paintEvent leaves bare: 12 px below the
    // content, less 2 unpainted, gives the same 10 px inside the card as on the other sides.
    content->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding + kCardGap);
    setLayout(content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SettingsCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = namedColor(NamedColor::Gray);
    fill.setAlphaF(0.08f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // A widget 60 px high gets a card 58 px high; the rest is the gap to what follows.
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -kCardGap), kCardRadius, kCardRadius);
}
