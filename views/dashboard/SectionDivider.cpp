/*
 * Paints a title and fills the rest of the row with a thin line. The size hint and the painting
 * measure the text with the same font, so the hinted width fits what is drawn.
 */
#include "views/dashboard/SectionDivider.h"

#include "views/dashboard/CardStyle.h"

#include <QPainter>

namespace {

const QFont& titleFont()
{
    // Built at first use, not during static initialisation, when no application object exists yet.
    static const QFont f = systemFont(9, QFont::Black);
    return f;
}

} // namespace

SectionDivider::SectionDivider(const QString& title, QWidget* parent) : QWidget(parent), title_(title)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
}

QSize SectionDivider::sizeHint() const
{
    const QFontMetrics fm(titleFont());
    // At this width the line, which starts 8 after the text, is 32 long.
    return {fm.horizontalAdvance(title_) + 40, fm.height()};
}

void SectionDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetrics fm(titleFont());
    p.setFont(titleFont());
    p.setPen(secondaryText(palette()));
    const int textWidth = fm.horizontalAdvance(title_);
    p.drawText(QRect(0, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.6f * 0.25f);
    const int x = textWidth + 8;
    p.fillRect(QRect(x, height() / 2, width() - x, 1), line);
}
