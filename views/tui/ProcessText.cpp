/*
 * Decides how many rows the process table may take and draws it. rowsFor() chooses the cards per
 * row by width, as layoutCards() does, and hands out what full-height cards leave over. draw()
 * works out the column positions in the same way for the headings and for the processes, so that
 * they line up.
 */
#include "views/tui/ProcessText.h"

#include "platform/terminal/TerminalText.h"
#include "views/tui/CardLayout.h"

#include <algorithm>

namespace {

// Must stay the same as the list in CardLayout.cpp: with other choices the table would be sized
// for a different number of card rows than is laid out.
constexpr int kTablePerRowChoices[] = {5, 3, 2, 1};

const CellStyle kTableCell{};
const CellStyle kTableSortedHead{0, false, true, false};
const CellStyle kTableHead{0, false, false, true};

// Right-aligned in `width` columns, with a space before it.
QString rightAligned(const QString& text, int width)
{
    // The last argument cuts text longer than `width`, so it can't run into the next column.
    return text.rightJustified(width, QLatin1Char(' '), true);
}

// A width of 0 takes the space left on the line. A column without an `order` can't be sorted by,
// and its heading is not shown as sorted.
struct Column {
    const char16_t* title;
    int width;
    bool right;
    std::optional<ProcessOrder> order;
};

} // namespace

namespace ProcessText {

int rowsFor(int columns, int rows, int cardCount)
{
    for (const int perRow : kTablePerRowChoices) {
        if (columns < CardLayout::widthFor(perRow))
            continue;
        const int cardRows = (cardCount + perRow - 1) / perRow;
        // At 110×40 with 15 cards, 2 + 3 * 8 = 26 rows are kept and 14 are free. At 28 rows just 2
        // are free, fewer than minRows, so there is no table.
        const int cards = CardLayout::headerRows + CardLayout::footerRows + cardRows * (CardLayout::maxCardHeight + 1);
        const int free = rows - cards;
        return free >= minRows ? free : 0;
    }
    return 0;
}

void draw(CellGrid& grid, const QRect& area, const ProcessList& list, ProcessOrder order)
{
    const bool gpu = list.gpuMeasured;
    const Column columns[] = {
        {u"PID", 7, true, ProcessOrder::Pid}, {u"USER", 10, false, {}},          {u"CPU", 7, true, ProcessOrder::Cpu},
        {u"MEMORY", 9, true, ProcessOrder::Memory}, {u"GPU", 6, true, {}},      {u"NAME", 0, false, {}},
    };
    const int left = CardLayout::margin;
    // QRect::right() is the last column inside, so + 1 makes this an exclusive end.
    const int right = area.right() + 1 - CardLayout::margin;
    int x = left;
    for (const Column& c : columns) {
        if (!gpu && QStringView(c.title) == u"GPU")
            continue;
        const int width = c.width > 0 ? c.width : std::max(0, right - x);
        const QString title = QString::fromUtf16(c.title);
        const QString text = c.right ? rightAligned(title, width) : title;
        // On a narrow terminal right - x can turn negative, which put() would read as no limit; by
        // then x is past the grid's last column and put() writes nothing.
        grid.put(x, area.y(), text, c.order == order ? kTableSortedHead : kTableHead, std::min(width, right - x));
        x += width + 1;
    }
    const QList<ProcessRow> rows = topProcesses(list, order, area.height() - 1);
    for (int i = 0; i < rows.size(); ++i) {
        const ProcessRow& row = rows[i];
        const int y = area.y() + 1 + i;
        // Same order as `columns`, since both are read with one index.
        const QString cells[] = {
            QString::number(row.pid),
            row.user.isEmpty() ? QStringLiteral("\u2014") : row.user,
            processCpuText(row.cpu),
            processMemoryText(row.rssBytes),
            row.gpu ? processCpuText(*row.gpu) : QStringLiteral("\u2014"),
            row.name,
        };
        x = left;
        for (int c = 0; c < static_cast<int>(std::size(columns)); ++c) {
            // Index 4 is the GPU column, which the headings skip by title; moving a column means
            // changing this number too.
            if (!gpu && c == 4)
                continue;
            const int width = columns[c].width > 0 ? columns[c].width : std::max(0, right - x);
            const QString text = TerminalText::fitted(TerminalText::sanitized(cells[c]), width);
            grid.put(x, y, columns[c].right ? rightAligned(text, width) : text, kTableCell, std::min(width, right - x));
            x += width + 1;
        }
    }
}

} // namespace ProcessText
