/*
 * Checks a MetricCard alone, without a monitor or window around it: what it shows for a given
 * CardModel, how its bar and hover animations run, and what it tells a screen reader. gpuCard
 * builds the model, setModel hands it over, and the tests read the result from child widgets,
 * accessors or the accessibility interface. Whether the card has been shown matters, because
 * progress slides on a shown card and jumps on a hidden one. Animations are awaited with a limit
 * of two seconds, since their pace depends on the machine.
 */
#include "dashboard/MetricCard.h"
#include "dashboard/SectionDivider.h"
#include "dashboard/Sparkline.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

CardModel gpuCard(std::optional<QList<double>> history = std::nullopt, double progress = 0.3)
{
    return {QStringLiteral("GPU"), QStringLiteral("13.3%"), QStringLiteral("388 MHz - 32 cores"), progress,
            NamedColor::Purple, std::move(history)};
}

QString accessibleText(QWidget* w, QAccessible::Text t)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(t) : QStringLiteral("<no interface>");
}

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
    MetricCard card;
    card.resize(150, 110);
    // isVisible also needs a visible parent; without this the sparkline would count as hidden in
    // each case.
    card.show();
    // One card goes through the cases in turn, so the sparkline has to appear on a model change,
    // not only on construction.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        card.setModel(gpuCard(c.history));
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
    MetricCard hidden;
    for (const auto& [progress, shown] : std::initializer_list<std::pair<double, double>>{{-0.2, 0.0}, {0.5, 0.5}, {1.5, 1.0}}) {
        hidden.setModel(gpuCard(std::nullopt, progress));
        EXPECT_EQ(hidden.shownProgress(), shown) << progress; // at once: nobody sees it
    }

    MetricCard card;
    card.resize(150, 110);
    card.show();
    // Sets a known start at the left end; the next call then has the full way to slide.
    card.setModel(gpuCard(std::nullopt, 0));
    card.setModel(gpuCard(std::nullopt, 1));
    // Seen, it slides from where it was rather than jumping (how far a tick gets
    // depends on the machine's load, so only the start and the end are certain).
    EXPECT_EQ(card.shownProgress(), 0.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.shownProgress() == 1.0; }, 2000));
}

TEST(MetricCard, HoverBrightensAndFades)
{
    MetricCard card;
    card.resize(150, 110);
    card.show();
    card.setModel(gpuCard());
    // Sent straight to the card, so the test does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&card, &enter);
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.hoverAmount() == 1.0; }, 2000));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&card, &leave);
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.hoverAmount() == 0.0; }, 2000));
}

TEST(MetricCard, ScreenReadersHearCaptionValueAndDetail)
{
    MetricCard card;
    card.setModel(gpuCard());
    EXPECT_EQ(accessibleText(&card, QAccessible::Name), QStringLiteral("GPU"));
    EXPECT_EQ(accessibleText(&card, QAccessible::Value), QStringLiteral("13.3%"));
    EXPECT_EQ(accessibleText(&card, QAccessible::Description), QStringLiteral("13.3%, 388 MHz - 32 cores"));

    CardModel noDetail = gpuCard();
    // Without a detail the separating comma must go too.
    noDetail.detail.reset();
    card.setModel(noDetail);
    EXPECT_EQ(accessibleText(&card, QAccessible::Description), QStringLiteral("13.3%"));

    SectionDivider divider(QStringLiteral("CPU"));
    EXPECT_EQ(accessibleText(&divider, QAccessible::Name), QStringLiteral("CPU"));
}
