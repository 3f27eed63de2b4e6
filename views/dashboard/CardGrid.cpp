/*
 * Arranges cards under section titles in one column, with as many cards to a row as the caller
 * asks for, up to the limit given at construction. The column alternates divider and grid, and
 * place() rebuilds the grids when the row length or a card's visibility changes. The cards are
 * created once and only move between grids, so the pointers from cards() stay the same.
 */
#include "views/dashboard/CardGrid.h"

#include "views/dashboard/MetricCard.h"
#include "views/dashboard/SectionDivider.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSide = 16;
constexpr int kSpacing = 10;

} // namespace

CardGrid::CardGrid(const QList<Section>& sections, int perRow, QWidget* parent)
    : QWidget(parent), column_(new QVBoxLayout(this)), perSection_(perRow)
{
    column_->setContentsMargins(kSide, 0, kSide, 4);
    column_->setSpacing(kSpacing);
    for (const Section& section : sections) {
        auto* divider = new SectionDivider(section.title, this);
        column_->addWidget(divider);
        dividers_.append(divider);
        // Cards of all sections share one list: sections of 5, 5 and 3 cards give firstCard_ 0, 5,
        // 10, 13, so section s runs from firstCard_[s] up to, not including, firstCard_[s + 1].
        firstCard_.append(static_cast<int>(cards_.size()));
        for (int i = 0; i < section.cards; ++i)
            cards_.append(new MetricCard(this));
        sections_.append(nullptr);
        column_->addSpacing(0); // the section's grid goes here
    }
    firstCard_.append(static_cast<int>(cards_.size()));
    column_->addStretch(1);
    setCardsPerRow(perSection_);
}

int CardGrid::cardsPerRowFor(int width) const
{
    const int card = MetricCard::roomyWidth();
    const int inner = width - 2 * kSide;
    // A row of n cards needs n * card + (n - 1) * kSpacing, hence the one spacing added to
    // `inner`. With cards 100 wide and a width of 400, inner is 368 and 378 / 110 gives 3.
    return std::clamp((inner + kSpacing) / (card + kSpacing), 1, perSection_);
}

void CardGrid::setCardsPerRow(int perRow)
{
    perRow = std::clamp(perRow, 1, perSection_);
    if (perRow == perRow_)
        return;
    perRow_ = perRow;
    place();
}

void CardGrid::place()
{
    qDeleteAll(fillers_);
    fillers_.clear();
    for (qsizetype s = 0; s < sections_.size(); ++s) {
        // Divider, grid, divider, grid...: the grid of section s is item 2s + 1. A new
        // grid each time, since a grid keeps every column it once had.
        const int at = static_cast<int>(2 * s + 1);
        // Deleting the old item leaves the cards alive: they are children of this widget, not of
        // the grid.
        delete column_->takeAt(at);
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(kSpacing);
        column_->insertLayout(at, grid);
        int n = 0;
        for (int i = firstCard_[s]; i < firstCard_[s + 1]; ++i) {
            if (cards_[i]->isHidden())
                continue;
            grid->addWidget(cards_[i], n / perRow_, n % perRow_);
            ++n;
        }
        // A short row keeps the columns of a full one.
        for (int c = n; n > 0 && c < perRow_ && n < perRow_; ++c) {
            auto* filler = new QWidget(this);
            fillers_.append(filler);
            grid->addWidget(filler, 0, c);
        }
        for (int c = 0; c < perRow_; ++c)
            grid->setColumnStretch(c, 1);
        sections_[s] = grid;
    }
}

bool CardGrid::showsSectionsBeyond(int sections) const
{
    for (qsizetype s = sections; s < dividers_.size(); ++s) {
        if (!dividers_[s]->isHidden())
            return true;
    }
    return false;
}

void CardGrid::setCardVisible(int index, bool visible)
{
    // isHidden() reports the card's own state, so the comparison also holds before the window is
    // shown.
    if (index < 0 || index >= cards_.size() || !cards_[index]->isHidden() == visible)
        return;
    cards_[index]->setVisible(visible);
    for (qsizetype s = 0; s < sections_.size(); ++s) {
        if (index < firstCard_[s] || index >= firstCard_[s + 1])
            continue;
        bool any = false;
        for (int i = firstCard_[s]; i < firstCard_[s + 1]; ++i)
            any = any || !cards_[i]->isHidden();
        dividers_[s]->setVisible(any);
    }
    if (perRow_ > 0)
        place();
}
