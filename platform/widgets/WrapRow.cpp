/*
 * Lays items out on one line when they fit and otherwise on wrapped lines, group by group.
 * arrange() both measures and places, so heightForWidth() and setGeometry() agree on where lines
 * break. The items sit in one list with an index marking where the second group starts, which
 * takeAt() keeps in step. Empty items, such as hidden widgets, count for nothing.
 */
#include "platform/widgets/WrapRow.h"

#include <QWidget>

#include <algorithm>

namespace {

struct Line {
    QList<QLayoutItem*> items;
    int width = 0;
    int height = 0;
    bool right = false;
};

// The gap counts from the second item on: widths 40 and 60 with spacing 6 give 106.
void append(Line& line, QLayoutItem* item, int spacing)
{
    const QSize hint = item->sizeHint();
    line.width += (line.items.isEmpty() ? 0 : spacing) + hint.width();
    line.height = std::max(line.height, hint.height());
    line.items << item;
}

} // namespace

WrapRow::WrapRow(QWidget* parent) : QLayout(parent) {}

WrapRow::~WrapRow()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrapRow::addItem(QLayoutItem* item)
{
    items_ << item;
    invalidate();
}

void WrapRow::addLayout(QLayout* layout)
{
    // Gives the nested layout its parent, which addItem() does not do.
    addChildLayout(layout);
    addItem(layout);
}

void WrapRow::addStretch()
{
    // The index the next added item will get, so later items form the second group.
    secondGroup_ = items_.size();
    invalidate();
}

QLayoutItem* WrapRow::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* WrapRow::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    // With the split at 3, taking item 1 moves it to 2, while taking item 3 leaves it. The -1 of a
    // row without a split is never above a valid index.
    if (secondGroup_ > index)
        --secondGroup_;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

QSize WrapRow::sizeHint() const
{
    Line line;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty())
            append(line, item, spacing());
    const QMargins m = contentsMargins();
    return {line.width + m.left() + m.right(), line.height + m.top() + m.bottom()};
}

QSize WrapRow::minimumSize() const
{
    QSize widest;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty())
            widest = widest.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return {widest.width() + m.left() + m.right(), heightForWidth(widest.width() + m.left() + m.right())};
}

int WrapRow::heightForWidth(int width) const
{
    // Height 0 will do, as arrange() reads only the position and width.
    return arrange(QRect(0, 0, width, 0), false);
}

void WrapRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapRow::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int gap = spacing();
    const auto isSecond = [this](QLayoutItem* item) {
        return secondGroup_ >= 0 && items_.indexOf(item) >= secondGroup_;
    };

    QList<Line> lines;
    Line all;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty())
            append(all, item, gap);
    if (all.width <= area.width() || all.items.size() <= 1) {
        lines << all;
    } else {
        // Each group on lines of its own, wrapped where its next item would not fit.
        for (int group = 0; group < 2; ++group) {
            Line line;
            line.right = group == 1;
            for (QLayoutItem* item : items_) {
                if (item->isEmpty() || isSecond(item) != (group == 1))
                    continue;
                // In a width of 200 with gap 6, a line of 150 takes an item of 44 but not one of
                // 45. An item too wide for any line still gets one, hence the check for an empty
                // line.
                if (!line.items.isEmpty() && line.width + gap + item->sizeHint().width() > area.width()) {
                    lines << line;
                    line = Line{};
                    line.right = group == 1;
                }
                append(line, item, gap);
            }
            if (!line.items.isEmpty())
                lines << line;
        }
    }

    int y = area.y();
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        if (l > 0)
            y += lineSpacing_;
        if (apply) {
            // The second group's items end at the right edge; on a line shared with the
            // first group the free space lies between the two.
            int secondWidth = -gap;
            // Starting at minus one gap makes n items count n-1 gaps: -6 + 46 + 66 = 106.
            for (QLayoutItem* item : line.items)
                if (line.right || isSecond(item))
                    secondWidth += gap + item->sizeHint().width();
            int x = area.x();
            bool inSecond = false;
            for (QLayoutItem* item : line.items) {
                if ((line.right || isSecond(item)) && !inSecond) {
                    inSecond = true;
                    // A group 106 wide in an area of 300 starts at 194; the maximum keeps it from
                    // moving left over the first group.
                    x = std::max(x, area.x() + area.width() - secondWidth);
                }
                const int w = std::min(item->sizeHint().width(), area.width());
                item->setGeometry(QRect(x, y, w, line.height));
                x += w + gap;
            }
        }
        y += line.height;
    }
    return y - area.y() + m.top() + m.bottom();
}
