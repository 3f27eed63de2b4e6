/*
 * Drives a MetricCard through setModel() and reads back what it shows, how it moves, what it says
 * to a screen reader and which pixels it repaints. The first tests use a bare card of fixed size,
 * hidden or shown. The two paint tests place it in a CardWindow under a PaintLog and keep one
 * order: bring the card to rest, settle, clear the log, change the model, wait for the drawing,
 * then read the log. Changing that order would count paints left from the setup.
 */
#include "PaintLog.h"

#include "views/dashboard/MetricCard.h"
#include "views/dashboard/SectionDivider.h"
#include "views/dashboard/Sparkline.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Label, value, detail and tint are fixed, so two models made here differ in history and progress
// alone. Without a history the card shows its bar.
CardModel gpuCard(std::optional<QList<double>> history = std::nullopt, double progress = 0.3)
{
    return {QStringLiteral("GPU"), QStringLiteral("13.3%"), QStringLiteral("388 MHz - 32 cores"), progress,
            NamedColor::Purple, std::move(history)};
}

QString accessibleText(QWidget* w, QAccessible::Text t)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    // The placeholder turns a missing interface into a failed text comparison instead of a null
    // dereference.
    return iface ? iface->text(t) : QStringLiteral("<no interface>");
}

// A card shown in a window of its own, with room around it for the paint log's probe.
struct CardWindow {
    QWidget window;
    // `window` is declared first because this initializer needs it already built. As the card's
    // parent, it also deletes the card.
    MetricCard* card = new MetricCard(&window);

    CardWindow()
    {
        auto* column = new QVBoxLayout(&window);
        // The margin keeps the card clear of the window's top left pixel, where PaintLog puts its
        // probe, so the probe's repaints stay out of the card's counts.
        column->setContentsMargins(6, 6, 6, 6);
        column->addWidget(card);
        window.resize(170, 150);
        window.show();
    }
};

} // namespace

TEST(MetricCard, BarBelowTwoHistoryValuesSparklineFromTwo)
{
    const struct {
        const char* name;
        std::optional<QList<double>> history;
        bool sparkline;
    } cases[] = {
        {"absent", std::nullopt, false},
        {"empty", QList<double>{}, false},
        {"one value", QList<double>{0.4}, false},
        {"two values", QList<double>{0.4, 0.5}, true},
        {"sixty values", QList<double>(60, 0.5), true},
    };
    // One card runs through the cases in order, so "two values" also checks the change from bar to
    // sparkline on a card already shown.
    MetricCard card;
    card.resize(150, 110);
    card.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        card.setModel(gpuCard(c.history));
        // The sparkline child exists even while the bar is shown. Its visibility, not its
        // presence, tells which of the two is in use.
        auto* spark = card.findChild<Sparkline*>();
        ASSERT_NE(spark, nullptr);
        EXPECT_EQ(spark->isVisible(), c.sparkline);
        if (c.sparkline) {
            EXPECT_EQ(spark->data(), *c.history);
            // Full width inside the padding, 24 high, at the bottom.
            EXPECT_EQ(spark->geometry(), QRect(10, 110 - 10 - 24, 130, 24));
        }
    }
}

TEST(MetricCard, ProgressIsClampedAndSlidesOnlyWhileSeen)
{
    // Never shown, this card must take each value within setModel() itself, with no event loop
    // running: -0.2 reads back as 0.0 and 1.5 as 1.0.
    MetricCard hidden;
    for (const auto& [progress, shown] : std::initializer_list<std::pair<double, double>>{{-0.2, 0.0}, {0.5, 0.5}, {1.5, 1.0}}) {
        hidden.setModel(gpuCard(std::nullopt, progress));
        EXPECT_EQ(hidden.shownProgress(), shown) << progress; // at once: nobody sees it
    }

    MetricCard card;
    card.resize(150, 110);
    card.show();
    // Gives the slide a known start. The second model then aims at 1, and with no events handled
    // in between the card still reads 0.0.
    card.setModel(gpuCard(std::nullopt, 0));
    card.setModel(gpuCard(std::nullopt, 1));
    // Seen, it slides from where it was rather than jumping (how far a tick gets
    // depends on the machine's load, so only the start and the end are certain).
    EXPECT_EQ(card.shownProgress(), 0.0);
    // qWaitFor() runs the event loop that the animation needs to advance. The exact comparison
    // requires the slide to land on its target, not just near it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.shownProgress() == 1.0; }, 2000));
}

TEST(MetricCard, HoverBrightensAndFades)
{
    MetricCard card;
    card.resize(150, 110);
    card.show();
    card.setModel(gpuCard());
    // Enter and leave are sent by hand, so the result doesn't hang on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&card, &enter);
    // Waiting for the full amount first makes the later wait for 0.0 a real fade; otherwise it
    // could pass before any brightening.
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.hoverAmount() == 1.0; }, 2000));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&card, &leave);
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.hoverAmount() == 0.0; }, 2000));
}

TEST(MetricCard, ScreenReadersHearCaptionValueAndDetail)
{
    MetricCard card;
    card.setModel(gpuCard());
    // A focus stop: the name says it all, the value is the figure alone.
    EXPECT_EQ(accessibleText(&card, QAccessible::Name), QStringLiteral("GPU, 13.3%, 388 MHz - 32 cores"));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&card)->state().focusable);
    EXPECT_EQ(accessibleText(&card, QAccessible::Value), QStringLiteral("13.3%"));
    EXPECT_EQ(accessibleText(&card, QAccessible::Description), QStringLiteral("13.3%, 388 MHz - 32 cores"));

    CardModel noDetail = gpuCard();
    // Without a detail its separator must go too: the name ends at "13.3%", with no trailing
    // comma.
    noDetail.detail.reset();
    card.setModel(noDetail);
    EXPECT_EQ(accessibleText(&card, QAccessible::Description), QStringLiteral("13.3%"));
    EXPECT_EQ(accessibleText(&card, QAccessible::Name), QStringLiteral("GPU, 13.3%"));

    SectionDivider divider(QStringLiteral("CPU"));
    EXPECT_EQ(accessibleText(&divider, QAccessible::Name), QStringLiteral("CPU"));
}

TEST(MetricCard, RepaintsOnlyWhatChangedAndRelayoutsOnlyForANewSize)
{
    CardWindow shown;
    // Until the window is exposed it may not paint, and settle() would time out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    QWidget& window = shown.window;
    MetricCard* card = shown.card;
    auto* spark = card->findChild<Sparkline*>();
    PaintLog log(&window);
    log.watch(card);
    log.watch(spark);
    // The window is watched for two reasons: its layout receives the request when the card's size
    // hint changes, and its own painted area shows whether anything under the card was redrawn.
    log.watch(&window);

    // Nothing means no paint event, Inside means paints that stay within the padding, Whole means
    // the painted union equals the card's full rectangle.
    enum Repaint { Nothing, Inside, Whole };
    // Three history values keep the sparkline up and the bar away, which is why a progress going
    // from 0.25 to 0.9 must repaint nothing.
    const CardModel base = gpuCard(QList<double>{0.2, 0.3, 0.25}, 0.25);
    const struct {
        const char* name;
        std::function<void(CardModel&)> change;
        Repaint card;
        bool sparkline;
        bool relayout;
    } cases[] = {
        {"the same model", [](CardModel&) {}, Nothing, false, false},
        {"a new value", [](CardModel& m) { m.value = QStringLiteral("14.0%"); }, Inside, false, false},
        {"a new detail", [](CardModel& m) { m.detail = QStringLiteral("420 MHz - 32 cores"); }, Inside, false, false},
        {"a new history", [](CardModel& m) { m.history->append(0.5); }, Inside, true, false},
        {"a new progress under the sparkline", [](CardModel& m) { m.progress = 0.9; }, Nothing, false, false},
        {"a new tint", [](CardModel& m) { m.tint = NamedColor::Red; }, Whole, true, false},
        {"the detail gone", [](CardModel& m) { m.detail.reset(); }, Whole, true, true},
    };
    // The card's rectangle less 10 on each side: a card 150 by 110 would leave x 10 to 139 and y
    // 10 to 99.
    const QRect inside = QRect(QPoint(), card->size()).adjusted(10, 10, -10, -10);
    // Outside its rounded corners the card shows the window's colour.
    card->setModel(base);
    ASSERT_TRUE(log.settle());
    // The grab sends paint events of its own; the clear() in each case drops them.
    const QImage shot = window.grab().toImage();
    const QRect box = card->geometry();
    for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
        EXPECT_EQ(shot.pixelColor(corner), window.palette().color(QPalette::Window)) << corner.x() << "," << corner.y();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the base model, so changes don't add up. Going back repaints
        // too, hence the settle and clear before the change under test.
        card->setModel(base);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !card->isAnimating(); }, 2000)); // the pointer's fade
        ASSERT_TRUE(log.settle());
        log.clear();

        CardModel changed = base;
        c.change(changed);
        card->setModel(changed);
        ASSERT_TRUE(log.settle());
        EXPECT_FALSE(card->isAnimating());
        EXPECT_EQ(log.paints(spark) > 0, c.sparkline);
        EXPECT_EQ(log.layoutRequests(&window) > 0, c.relayout);
        // The card paints all its pixels: nothing under it is painted again.
        EXPECT_FALSE(log.painted(&window).intersects(card->geometry()));
        const QRegion painted = log.painted(card);
        switch (c.card) {
        case Nothing:
            EXPECT_EQ(log.paints(card), 0);
            break;
        case Inside:
            EXPECT_GT(log.paints(card), 0);
            EXPECT_TRUE(inside.contains(painted.boundingRect())) << painted.boundingRect().x() << ","
                                                                   << painted.boundingRect().y();
            break;
        case Whole:
            EXPECT_EQ(painted, QRegion(card->rect()));
            break;
        }
    }
}

TEST(MetricCard, TheBarSlidesThroughItsOwnStripThenStops)
{
    CardWindow shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    QWidget& window = shown.window;
    MetricCard* card = shown.card;
    card->setModel(gpuCard(std::nullopt, 0.2));
    // Lets the slide to 0.2 end, so that the frames counted below belong to the move from 0.2 to
    // 0.6.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->isAnimating(); }, 2000));
    PaintLog log(&window);
    log.watch(card);
    ASSERT_TRUE(log.settle());
    log.clear();

    card->setModel(gpuCard(std::nullopt, 0.6));
    EXPECT_TRUE(card->isAnimating());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->isAnimating(); }, 2000));
    EXPECT_EQ(card->shownProgress(), 0.6);
    // The animation can end with its last frame asked for but not yet drawn.
    ASSERT_TRUE(log.settle());
    EXPECT_GT(log.paints(card), 1); // frames, not a jump
    // Frames touch only the bar: a strip at the bottom, inside the padding.
    const QRect strip = log.painted(card).boundingRect();
    // On a card 110 high, the strip's top is at 96 or lower down and its bottom no further than
    // 100.
    EXPECT_GE(strip.top(), card->height() - 10 - 4);
    EXPECT_LE(strip.bottom(), card->height() - 10);
    EXPECT_GE(strip.left(), 10);

    // At rest: nothing runs and nothing repaints, whatever the wait.
    log.clear();
    card->setModel(gpuCard(std::nullopt, 0.6));
    EXPECT_FALSE(card->isAnimating());
    // Gives a timer left running the time to ask for a repaint, which settle() would then bring
    // into the log.
    QTest::qWait(100);
    ASSERT_TRUE(log.settle());
    EXPECT_EQ(log.paints(card), 0);
}
