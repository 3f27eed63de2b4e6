#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class MetricCard;
class QGridLayout;
class QVBoxLayout;

// The dashboard's cards under their section titles: five to a row, and fewer, on more
// rows, when the width does not leave every card room for its caption and figure.
class CardGrid : public QWidget {
    Q_OBJECT

public:
    struct Section {
        QString title;
        int cards = 0;
    };
    // The sections in order; `perRow` is the most cards a row holds.
    CardGrid(const QList<Section>& sections, int perRow, QWidget* parent = nullptr);

    const QList<MetricCard*>& cards() const { return cards_; }
    int cardsPerRow() const { return perRow_; }
    // Regroups the cards `perRow` to a row (1 to the cards of a section).
    void setCardsPerRow(int perRow);
    // How many cards fit side by side in `width` (the grid's width, margins included).
    int cardsPerRowFor(int width) const;
    // A card of a figure the machine lacks takes no room; a section with no card left
    // is hidden with its title.
    void setCardVisible(int index, bool visible);
    // A section beyond the first `sections` is shown (its figures are there).
    bool showsSectionsBeyond(int sections) const;

private:
    // Lays each section's shown cards out `perRow_` to a row.
    void place();

    QVBoxLayout* column_;
    QList<QWidget*> fillers_; // hold the empty places of a short row, so every column is as wide
    QList<QGridLayout*> sections_;
    QList<QWidget*> dividers_;
    QList<int> firstCard_; // of each section, and the end
    QList<MetricCard*> cards_;
    int perSection_;
    int perRow_ = 0;
};
