#include "DashboardFixture.h"

#include "views/dashboard/DashboardView.h"
#include "views/dashboard/MetricCard.h"
#include "platform/widgets/SegmentedControl.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace {

// What a person reads or presses: texts, buttons, cards, dividers, the dot, scroll bars.
bool isControl(QWidget* w)
{
    return qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<MetricCard*>(w) ||
           qobject_cast<QScrollBar*>(w) || qobject_cast<QMenuBar*>(w) ||
           QByteArray(w->metaObject()->className()) == "SectionDivider" ||
           QByteArray(w->metaObject()->className()) == "LiveDot";
}

// The part of `w` on screen: its rectangle in window coordinates, cut by every parent.
QRect onScreen(QWidget* w)
{
    QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        r &= QRect(p->mapTo(p->window(), QPoint(0, 0)), p->size());
    return r;
}

// Why `w` does not show its whole text, or nothing.
QString cutText(QWidget* w)
{
    if (auto* card = qobject_cast<MetricCard*>(w))
        return card->showsWholeCaption() ? QString() : card->model().label;
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->wordWrap() || label->text().isEmpty())
            return {};
        return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width() ? QString()
                                                                                                     : label->text();
    }
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (!button || button->text().isEmpty())
        return {};
    // A segment's text only needs its own width; other buttons their whole size hint.
    const bool segment = qobject_cast<SegmentedControl*>(button->parentWidget());
    const int needed = segment ? button->fontMetrics().horizontalAdvance(button->text()) : button->sizeHint().width();
    return needed <= button->width() ? QString() : button->text();
}

} // namespace

using NarrowDashboardTest = DashboardFixture;

// A tiling window manager gives the window whatever size the tiles leave, below its
// least size too: the cards take more rows in a scrolling area and the control bar
// wraps, with nothing drawn over anything and every text whole.
TEST_F(NarrowDashboardTest, AnyWidthShowsEveryControlWholeAndApart)
{
    manager->openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    for (int step = 1; step <= 4; ++step)
        pollOnce(step);
    DashboardView* v = view();
    auto* scroll = v->findChild<QScrollArea*>(QStringLiteral("cardScroll"));
    ASSERT_NE(scroll, nullptr);

    const struct {
        QSize size;
        bool belowLeast;
    } sizes[] = {{{420, 600}, true}, {{560, 520}, true}, {{700, 520}, false}, {{820, 570}, false}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height()).toStdString());
        // The platform window, as a window manager sizes it; the widget's own resize
        // would keep to the minimum.
        window()->windowHandle()->resize(c.size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window()->size() == c.size; }, 5000));
        // The layouts follow in a few posted rounds: wait for the cards to lie in their
        // area, as many to a row as this width calls for (the wait ends without it when
        // they never do, and the checks below say why).
        const QList<MetricCard*>& cards = v->cards();
        const auto perRow = [&] {
            return static_cast<int>(
                std::count_if(cards.begin(), cards.begin() + 5, [&](MetricCard* card) { return card->y() == cards[0]->y(); }));
        };
        const auto inArea = [&](QWidget* w) {
            const QRect area = onScreen(scroll->viewport());
            const QRect whole(w->mapTo(window(), QPoint(0, 0)), w->size());
            return whole.left() >= area.left() && whole.right() <= area.right();
        };
        (void)QTest::qWaitFor(
            [&] {
                return std::all_of(cards.begin(), cards.end(), inArea) && (perRow() < 5) == c.belowLeast;
            },
            2000);

        QList<QWidget*> controls;
        for (QWidget* w : window()->findChildren<QWidget*>())
            if (w->isVisible() && isControl(w) && !onScreen(w).isEmpty())
                controls << w;
        const QRect windowRect = window()->rect();
        for (qsizetype i = 0; i < controls.size(); ++i) {
            QWidget* w = controls[i];
            const std::string name =
                std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() + " " +
                (qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text().toStdString() : "");
            EXPECT_EQ(cutText(w), QString()) << name;
            // Only the card area scrolls; anything else lies wholly in the window, and
            // the cards across the width of their area.
            const QRect whole(w->mapTo(window(), QPoint(0, 0)), w->size());
            if (scroll->viewport()->isAncestorOf(w)) {
                EXPECT_TRUE(inArea(w)) << name;
            } else {
                EXPECT_TRUE(windowRect.contains(whole)) << name;
            }
            for (qsizetype j = 0; j < i; ++j) {
                if (controls[j]->isAncestorOf(w) || w->isAncestorOf(controls[j]))
                    continue;
                EXPECT_FALSE(onScreen(w).intersects(onScreen(controls[j])))
                    << name << " over " << controls[j]->metaObject()->className() << " "
                    << controls[j]->objectName().toStdString();
            }
        }

        if (c.belowLeast) {
            EXPECT_LT(perRow(), 5);
            // The rest is reached by scrolling, with a bar to show it and move it.
            EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
            EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
            scroll->ensureWidgetVisible(cards.last());
            EXPECT_EQ(onScreen(cards.last()).size(), cards.last()->size());
            scroll->verticalScrollBar()->setValue(0);
        } else {
            EXPECT_EQ(perRow(), 5);
            // Three rows fit; the served disks' fourth row is reached by scrolling.
            EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), cards.size() > 15);
        }
        // Every card as wide as the first (give or take the rounding): a grid, not a squeeze.
        for (MetricCard* card : cards)
            EXPECT_LE(std::abs(card->width() - cards[0]->width()), 1);
    }

    // A picture of the narrowest for people to look at.
    window()->windowHandle()->resize(420, 600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window()->width() == 420; }, 5000));
    QTest::qWait(400); // let the bars settle
    const QString dirPath = QStringLiteral(BRIMLO_BINARY_DIR "/tests/views/dashboard/pictures");
    QDir().mkpath(dirPath);
    EXPECT_TRUE(window()->grab().save(dirPath + QStringLiteral("/dashboard-420.png")));
}
