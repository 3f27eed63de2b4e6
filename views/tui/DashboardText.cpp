/*
 * Draws one frame into a CellGrid from the model, the chrome and the terminal size, and keeps no
 * state between calls. drawDashboard() picks the cards, asks processRows() what the table takes,
 * and lays the cards out in the rows above it. Header, cards or key help, table and footer are
 * then put into the grid. Text from the model is sanitized and fitted to its width before it is
 * put there.
 */
#include "views/tui/DashboardText.h"

#include "views/cards/CardsModel.h"
#include "platform/terminal/TerminalText.h"
#include "views/tui/CardLayout.h"
#include "views/tui/ProcessText.h"
#include "views/tui/TextSparkline.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

CellStyle tinted(NamedColor color, bool bold = false)
{
    // Terminals are mostly dark: the dark palette's tints.
    return CellStyle{namedColor(color, true).rgb(), true, bold, false};
}

const CellStyle kPlainCell{};
const CellStyle kBoldCell{0, false, true, false};
const CellStyle kFaintCell{0, false, false, true};

// The first three rows hold caption, value and detail, and the rest is for the chart: a card of
// height 4 has one chart row, one of height 7 has four. A card without a detail leaves that row
// blank, so charts in one row of cards start level.
void drawCard(CellGrid& grid, const CardModel& card, const QRect& r)
{
    const int w = r.width();
    const auto fitted = [w](const QString& text) { return TerminalText::fitted(TerminalText::sanitized(text), w); };
    grid.put(r.x(), r.y(), fitted(card.label), kFaintCell, w);
    grid.put(r.x(), r.y() + 1, fitted(card.value), tinted(card.tint, true), w);
    if (card.detail)
        grid.put(r.x(), r.y() + 2, fitted(*card.detail), kFaintCell, w);
    const int chartTop = r.y() + 3;
    const int chartRows = r.height() - 3;
    // A chart needs at least two samples; until then, and for cards without a history, the
    // progress bar is drawn.
    if (card.history && card.history->size() >= 2) {
        const QStringList rows = TextSparkline::chart(*card.history, w, chartRows);
        for (int i = 0; i < rows.size(); ++i)
            grid.put(r.x(), chartTop + i, rows[i], tinted(card.tint), w);
    } else {
        // The bar sits at the bottom, as in the window.
        const TextSparkline::Bar bar = TextSparkline::bar(card.progress, w);
        const int y = r.y() + r.height() - 1;
        // put() returns the columns it wrote, so the rest of the bar starts right where the filled
        // part ends.
        const int filled = grid.put(r.x(), y, bar.filled, tinted(card.tint), w);
        grid.put(r.x() + filled, y, bar.rest, kFaintCell, w - filled);
    }
}

void drawHeader(CellGrid& grid, const HeaderModel& header)
{
    const int columns = grid.columns();
    const QString live = header.live ? QStringLiteral("Live") : QStringLiteral("Offline");
    // One column for the dot, one blank, then the word. For "Live" on 80 columns that is 6, so the
    // dot is in column 73, the word in 75 to 78, and column 79 is the margin.
    const int liveWidth = 2 + static_cast<int>(live.size());
    const int liveX = std::max(0, columns - CardLayout::margin - liveWidth);
    int x = CardLayout::margin;
    x += grid.put(x, 0, u"Brimlo", kBoldCell, liveX - x);
    x += grid.put(x, 0, u"  ", kPlainCell, liveX - x);
    // The extra -1 keeps a blank before the dot. put() takes a negative limit to mean none, so
    // these differences must not drop below zero: at 22 columns, the narrowest layout, "Offline"
    // puts liveX at 12 and x is 9 here, which leaves 2. A longer title or state word would use
    // that up.
    grid.put(x, 0, TerminalText::fitted(TerminalText::sanitized(header.subtitle), liveX - x - 1), kFaintCell,
             liveX - x - 1);
    grid.put(liveX, 0, u"\u25CF", tinted(header.live ? NamedColor::Mint : NamedColor::Red));
    grid.put(liveX + 2, 0, live, kFaintCell);
}

void drawFooter(CellGrid& grid, int y, qint64 intervalMs)
{
    int x = CardLayout::margin;
    x += grid.put(x, y, u"Refresh ", kFaintCell);
    // Brackets and spaces take the same two columns, so the choices stay in place when the mark
    // moves. On a narrow terminal put() writes nothing past the right edge and the end of the line
    // is lost.
    for (const RefreshChoice& choice : kRefreshChoices) {
        const QString text = QString::fromLatin1(choice.text);
        if (choice.ms == intervalMs)
            x += grid.put(x, y, QStringLiteral("[%1]").arg(text), kBoldCell);
        else
            x += grid.put(x, y, QStringLiteral(" %1 ").arg(text), kFaintCell);
    }
    grid.put(x, y, u"   1-4 + - refresh  ? keys  q leave", kFaintCell);
}

// Replaces the cards and starts at `top`; put() drops lines that fall below the grid.
void drawHelp(CellGrid& grid, int top)
{
    const char16_t* lines[] = {
        u"Keys",
        u"",
        u"1 2 3 4       refresh every 0.5, 1, 2 or 5 seconds",
        u"+ -           refresh more often, less often",
        u"c m p         sort the processes by CPU, memory or PID",
        u"t             show or hide the processes",
        u"?             show or hide these keys",
        u"d q Esc ^C    leave the dashboard",
    };
    for (int i = 0; i < static_cast<int>(std::size(lines)); ++i)
        grid.put(CardLayout::margin + 2, top + i, QStringView(lines[i]), i == 0 ? kBoldCell : kPlainCell);
}

} // namespace

namespace {

// The fourth row's cards only where the machine has their figures, and only where
// the terminal has room for them beside the fifteen.
std::vector<const CardModel*> shownCards(const CardsModel& model, int columns, int rows)
{
    // These point into model.cards, so the model must outlive the result and stay unchanged
    // meanwhile.
    std::vector<const CardModel*> cards;
    for (const CardModel& card : model.cards) {
        if (card.visible)
            cards.push_back(&card);
    }
    // Tested against the whole terminal, without the table, which gets rows from the cards'
    // leftovers. With 20 visible cards at 5 a row, 2 + 4 * 4 = 18 rows are needed, so at 110×17
    // the list is cut to its first fixedCards.
    if (!layoutCards(columns, rows, static_cast<int>(cards.size())).fits &&
        cards.size() > static_cast<std::size_t>(CardsModel::fixedCards))
        cards.resize(CardsModel::fixedCards);
    return cards;
}

} // namespace

// Uses the same shownCards() as drawDashboard(), so the table's height and the layout rest on one
// set of cards. TerminalDashboard also calls it to decide whether it needs the process list at
// all.
int processRows(const CardsModel& model, const DashboardChrome& chrome, int columns, int rows)
{
    if (!chrome.processes || chrome.help)
        return 0;
    return ProcessText::rowsFor(columns, rows, static_cast<int>(shownCards(model, columns, rows).size()));
}

CellGrid drawDashboard(const CardsModel& model, const DashboardChrome& chrome, int columns, int rows,
                       const ProcessList* processes)
{
    CellGrid grid(columns, rows);
    const std::vector<const CardModel*> cards = shownCards(model, columns, rows);
    // The table takes what the cards can spare; they are laid out above it as if the
    // terminal ended there, and the footer stays on the last row.
    const int tableRows = processRows(model, chrome, columns, rows);
    // Example: 110×40 with 15 cards gives a table of 14 rows, so the cards are laid out in 26.
    // They end on row 24, layout.footerRow is 25 and becomes the table's first row, and the table
    // ends on row 38, above the real footer on row 39.
    const CardLayout layout = layoutCards(columns, rows - tableRows, static_cast<int>(cards.size()));
    // When nothing fits, the message stands alone on the first row, cut to the width.
    if (!layout.fits) {
        const QString message = QStringLiteral("Terminal too small (%1×%2): the dashboard needs %3")
                                    .arg(columns)
                                    .arg(rows)
                                    .arg(CardLayout::neededSize());
        grid.put(0, 0, TerminalText::fitted(message, columns), kPlainCell);
        return grid;
    }
    drawHeader(grid, model.header);
    if (chrome.help) {
        drawHelp(grid, CardLayout::headerRows + 1);
    } else {
        for (size_t i = 0; i < cards.size(); ++i)
            drawCard(grid, *cards[i], layout.cards[i]);
    }
    // Nothing stands there until a list is known: no empty table.
    if (tableRows > 0 && processes)
        ProcessText::draw(grid, QRect(0, layout.footerRow, columns, tableRows), *processes, chrome.processOrder);
    // The real last row, not layout.footerRow, which is the table's top row when a table has room.
    drawFooter(grid, rows - 1, chrome.intervalMs);
    return grid;
}
