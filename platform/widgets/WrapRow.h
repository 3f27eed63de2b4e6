#pragma once

#include <QLayout>
#include <QList>

// A row of controls in two groups, the first at the left and the second at the right
// with the free space between them, as a horizontal box with a stretch in the middle
// lays them out. When the row is too narrow for that, each group takes lines of its
// own (the second still aligned right) and a group too wide for a line wraps between
// its items, so that no control is squeezed below its size or drawn over another.
class WrapRow : public QLayout {
public:
    explicit WrapRow(QWidget* parent = nullptr);
    ~WrapRow() override;

    // Adds to the current group; a nested layout counts as one item.
    void addItem(QLayoutItem* item) override;
    void addLayout(QLayout* layout);
    // Starts the second group.
    void addStretch();
    // Between wrapped lines; the spacing between items is spacing().
    void setLineSpacing(int spacing) { lineSpacing_ = spacing; }
    int lineSpacing() const { return lineSpacing_; }

    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only measures unless `apply`); returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    qsizetype secondGroup_ = -1; // index of the first item after the stretch
    int lineSpacing_ = 6;
};
