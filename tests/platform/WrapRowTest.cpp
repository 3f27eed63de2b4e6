#include "platform/widgets/WrapRow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace {

// A control bar's parts: a label and a button on the left, two buttons and a checkbox
// on the right of a stretch.
struct Bar {
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    QList<QWidget*> parts;

    template <typename Layout>
    void fill(Layout* row)
    {
        row->setContentsMargins(16, 9, 16, 9);
        row->setSpacing(16);
        auto* left = new QHBoxLayout;
        left->setSpacing(6);
        parts << new QLabel(QStringLiteral("Refresh"), widget.get()) << new QPushButton(QStringLiteral("0.5s"), widget.get());
        left->addWidget(parts[0]);
        left->addWidget(parts[1]);
        row->addLayout(left);
        if constexpr (std::is_same_v<Layout, WrapRow>)
            row->addStretch();
        else
            row->addStretch(1);
        parts << new QPushButton(QStringLiteral("Hardware Info"), widget.get()) << new QPushButton(QStringLiteral("About"), widget.get())
              << new QCheckBox(QStringLiteral("Always on Top"), widget.get());
        for (qsizetype i = 2; i < parts.size(); ++i)
            row->addWidget(parts[i]);
    }

    void layOut(int width)
    {
        QLayout* row = widget->layout();
        const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
        widget->setMinimumSize(0, 0);
        widget->resize(width, height);
        row->setGeometry(widget->rect());
    }
};

} // namespace

TEST(WrapRow, WideEnoughItIsTheRowWithAStretchAndNarrowerItWrapsWithoutOverlap)
{
    Bar box, wrap;
    box.fill(new QHBoxLayout(box.widget.get()));
    wrap.fill(new WrapRow(wrap.widget.get()));
    const int oneLine = box.widget->sizeHint().width();
    EXPECT_EQ(wrap.widget->sizeHint(), box.widget->sizeHint());

    for (int width : {oneLine, oneLine + 1, oneLine + 37, 2 * oneLine}) {
        SCOPED_TRACE(width);
        box.layOut(width);
        wrap.layOut(width);
        EXPECT_EQ(wrap.widget->height(), box.widget->height());
        for (qsizetype i = 0; i < box.parts.size(); ++i)
            EXPECT_EQ(wrap.parts[i]->geometry(), box.parts[i]->geometry()) << i;
    }

    // The right group on one line of its own, and one pixel less.
    const int right = wrap.parts[2]->sizeHint().width() + wrap.parts[3]->sizeHint().width() +
                      wrap.parts[4]->sizeHint().width() + 2 * 16 + 2 * 16;
    const struct {
        int width;
        int lines;
    } narrow[] = {{oneLine - 1, 2}, {right, 2}, {right - 1, 3}, {180, 4}};
    for (const auto& c : narrow) {
        SCOPED_TRACE(c.width);
        wrap.layOut(c.width);
        QList<int> lines; // by the middles, as the items are centred in their line
        for (qsizetype i = 0; i < wrap.parts.size(); ++i) {
            const QRect r = wrap.parts[i]->geometry();
            if (!lines.contains(r.center().y()))
                lines << r.center().y();
            // Whole, inside the margins, and on a line of its own group: the first
            // group starts at the left, the second one ends at the right.
            EXPECT_GE(r.width(), wrap.parts[i]->sizeHint().width()) << i;
            EXPECT_GE(r.left(), 16) << i;
            EXPECT_LE(r.right(), c.width - 16 - 1) << i;
            for (qsizetype j = 0; j < i; ++j)
                EXPECT_FALSE(r.intersects(wrap.parts[j]->geometry())) << i << " " << j;
        }
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(wrap.parts[0]->x(), 16);
        EXPECT_EQ(wrap.parts[4]->geometry().right(), c.width - 16 - 1);
        EXPECT_GT(wrap.parts[2]->y(), wrap.parts[1]->y());
        EXPECT_EQ(wrap.widget->layout()->heightForWidth(c.width), wrap.widget->height());
    }
}
