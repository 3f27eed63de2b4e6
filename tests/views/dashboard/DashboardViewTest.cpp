/*
 * Drives the real dashboard window through the fixture and checks what it shows, what it reads out
 * to assistive tools and how little it redraws. Data goes from pollOnce() through the monitor to
 * the cards, partly by queued updates, so checks often come after the event loop has run. Opening
 * the main window is a toggle: a second call hides it. Redraws are counted at two levels,
 * refreshCount() for the whole view and PaintLog for single widgets.
 */
#include "DashboardFixture.h"
#include "PaintLog.h"

#include "views/dashboard/DashboardView.h"
#include "views/dashboard/LiveDot.h"
#include "views/dashboard/MetricCard.h"
#include "platform/widgets/SegmentedControl.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QTest>

#include <algorithm>

namespace {

// A missing widget or interface gives a marker text, so the comparison fails readably instead of
// crashing on a null pointer.
QString accessible(QWidget* w, QAccessible::Text t = QAccessible::Name)
{
    QAccessibleInterface* iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return iface ? iface->text(t) : QStringLiteral("<none>");
}

QString labelText(QWidget* root, const char* name)
{
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

using DashboardViewTest = DashboardFixture;

TEST_F(DashboardViewTest, ShowsTheMonitorLiveAndReadsOutEveryElement)
{
    manager->openMainWindow();
    DashboardView* v = view();
    ASSERT_NE(v, nullptr);
    // No server program: the monitor reports it missing.
    EXPECT_EQ(labelText(v, "subtitle"), QStringLiteral("brimlo-server offline"));
    EXPECT_EQ(labelText(v, "liveText"), QStringLiteral("Offline"));
    // Before a sample there are just the fifteen basic cards; the disk traffic cards join once a
    // reply reports disks. It asserts because the next line indexes the list.
    ASSERT_EQ(v->cards().size(), 15);
    EXPECT_EQ(v->cards()[0]->model().value, QStringLiteral("\u2014%"));

    // Step 0, the recorded figures, which the exact texts below depend on.
    pollOnce();
    EXPECT_EQ(labelText(v, "subtitle"), QStringLiteral("Apple M3 Max - 4E+12P+40GPU - 24 GB"));
    EXPECT_EQ(labelText(v, "liveText"), QStringLiteral("Live"));
    auto* dot = v->findChild<LiveDot*>();
    EXPECT_TRUE(dot->isLive());
    EXPECT_TRUE(dot->isPulsing());
    EXPECT_EQ(accessible(dot), QStringLiteral("Live"));

    QStringList names, descriptions;
    for (MetricCard* card : v->cards()) {
        names << card->model().label;
        // The spoken name holds label and description together, as in CPU, 36.5%, E+P weighted.
        EXPECT_EQ(accessible(card), card->model().label + QStringLiteral(", ") + accessible(card, QAccessible::Description));
        descriptions << accessible(card, QAccessible::Description);
    }
    EXPECT_EQ(names, (QStringList{"CPU", "E-CORES", "P-CORES", "CPU TEMP", "CPU POWER", "GPU", "GPU TEMP",
                                  "GPU POWER", "ANE POWER", "SYS POWER", "RAM", "SWAP", "NETWORK", "BATTERY",
                                  "DISK FREE", "DISK READ", "DISK WRITE"}))
        << "the sample's disks, and no fan: the fourth row holds the disks alone";
    EXPECT_EQ(descriptions[0], QStringLiteral("36.5%, E+P weighted"));
    EXPECT_EQ(descriptions[5], QStringLiteral("7.4%, 444 MHz - 40 cores"));
    EXPECT_EQ(descriptions[3], QStringLiteral("47 °C"));

    auto* settings = v->findChild<QAbstractButton*>(QStringLiteral("settingsButton"));
    EXPECT_EQ(accessible(settings), QStringLiteral("Settings"));
    EXPECT_EQ(accessible(v->findChild<QAbstractButton*>(QStringLiteral("hardwareInfoButton"))),
              QStringLiteral("Hardware Info"));
    EXPECT_EQ(accessible(v->findChild<QAbstractButton*>(QStringLiteral("aboutButton"))), QStringLiteral("About"));
    EXPECT_EQ(accessible(v->findChild<QCheckBox*>(QStringLiteral("alwaysOnTop"))), QStringLiteral("Always on Top"));
    auto* refresh = v->findChild<SegmentedControl*>(QStringLiteral("refreshControl"));
    EXPECT_EQ(accessible(refresh), QStringLiteral("Refresh interval"));
    QStringList choices;
    for (int i = 0; i < refresh->count(); ++i)
        choices << accessible(refresh->segmentButton(i));
    EXPECT_EQ(choices, (QStringList{"0.5s", "1s", "2s", "5s"}));
}

TEST_F(DashboardViewTest, RefreshSelectorFollowsAndWritesTheInterval)
{
    manager->openMainWindow();
    auto* refresh = view()->findChild<SegmentedControl*>(QStringLiteral("refreshControl"));
    // One second is the interval in force when none is stored, and SetUp() removed the stored one.
    EXPECT_EQ(refresh->value(), std::optional<qint64>(1000));

    monitor->setIntervalMs(750); // set elsewhere: no segment matches
    QCoreApplication::processEvents();
    EXPECT_EQ(refresh->value(), std::nullopt);

    // The third segment, 2s. The monitor has the new interval as soon as the click returns, while
    // the control is checked after the queued change has come back to it.
    refresh->segmentButton(2)->click();
    EXPECT_EQ(monitor->intervalMs(), 2000);
    QCoreApplication::processEvents();
    EXPECT_EQ(refresh->value(), std::optional<qint64>(2000));
}

TEST_F(DashboardViewTest, AHiddenOrMinimisedDashboardDoesNoWork)
{
    manager->openMainWindow();
    pollOnce();
    DashboardView* v = view();
    auto* dot = v->findChild<LiveDot*>();
    ASSERT_TRUE(dot->isPulsing());

    manager->openMainWindow(); // hide
    EXPECT_FALSE(dot->isPulsing());
    // The count is taken after hiding, so any refresh from here on would be work for a window
    // nobody sees.
    const int before = v->refreshCount();
    for (int i = 1; i <= 3; ++i)
        pollOnce(i);
    // Announces a change directly as well, and the short wait gives a queued refresh the chance to
    // show itself.
    Q_EMIT monitor->snapshotChanged();
    QTest::qWait(20);
    EXPECT_EQ(v->refreshCount(), before);

    manager->openMainWindow(); // shown again: one catch-up redraw, pulse back on
    EXPECT_EQ(v->refreshCount(), before + 1);
    EXPECT_TRUE(dot->isPulsing());
    // One poll while visible and three while hidden: the monitor went on collecting, and only the
    // drawing paused.
    EXPECT_EQ(v->cards()[0]->model().history->size(), 4);

    // Opening brings the window forward 0.15 s later, which would undo a minimising
    // before it; and the platform reports each state change back later. Let both settle.
    QTest::qWait(250);
    // Runs the pending events, then compares just the minimised and maximised bits, so whether the
    // window is active makes no difference.
    const auto settle = [this](Qt::WindowState state) {
        QCoreApplication::processEvents();
        ASSERT_EQ(window()->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), state);
    };
    settle(Qt::WindowNoState);
    window()->showMinimized();
    settle(Qt::WindowMinimized);
    EXPECT_FALSE(dot->isPulsing());
    const int minimised = v->refreshCount();
    pollOnce(4);
    EXPECT_EQ(v->refreshCount(), minimised);
    window()->showNormal();
    EXPECT_TRUE(dot->isPulsing());
    // Exactly one more: however many changes came in while minimised, they are caught up by a
    // single redraw.
    EXPECT_EQ(v->refreshCount(), minimised + 1);
    settle(Qt::WindowNoState);

    // A change queued just before the window goes away waits for the next showing.
    monitor->setIntervalMs(2000);
    // Follows the interval change with no event processing in between, so the refresh is still
    // pending when the window is minimised. settle() then delivers it, and the count must not
    // move.
    window()->showMinimized();
    settle(Qt::WindowMinimized);
    EXPECT_EQ(v->refreshCount(), minimised + 1);
    window()->showNormal();
    EXPECT_EQ(v->refreshCount(), minimised + 2);
}

TEST_F(DashboardViewTest, ANewSampleRepaintsOnlyTheCardsItChanges)
{
    manager->openMainWindow();
    // A window that is not exposed gets no paint events, and the counts below would then prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    // The network's rate needs two readings, its sparkline two rates: four polls.
    for (int step = 1; step <= 4; ++step)
        pollOnce(step);
    DashboardView* v = view();
    const auto cards = v->cards();
    // True when no card's bar is sliding. Slide frames are paints too, so the log is read only at
    // rest.
    const auto resting = [&] {
        return std::none_of(cards.begin(), cards.end(), [](MetricCard* c) { return c->isAnimating(); });
    };
    ASSERT_TRUE(QTest::qWaitFor(resting, 2000));
    PaintLog log(window());
    QWidget* grid = cards[0]->parentWidget();
    log.watch(grid);
    for (MetricCard* card : cards)
        log.watch(card);
    // The header and the control bar show nothing new: neither the texts nor the widgets
    // under the pulsing dot are painted again.
    QList<QWidget*> unchanged = {v->findChild<QLabel*>(QStringLiteral("subtitle")),
                                 v->findChild<QLabel*>(QStringLiteral("liveText")),
                                 v->findChild<SegmentedControl*>(QStringLiteral("refreshControl")), v};
    // The dot's parent lies under the pulse, so it shows whether the animation drags its
    // surroundings into a repaint.
    unchanged << v->findChild<LiveDot*>()->parentWidget();
    for (QWidget* w : unchanged)
        log.watch(w);
    ASSERT_TRUE(log.settle());

    // Nothing new: a redraw repaints nothing.
    log.clear();
    // Refreshes with the same snapshot, which must end without a paint on any card.
    v->refresh();
    ASSERT_TRUE(log.settle());
    for (MetricCard* card : cards)
        EXPECT_EQ(log.paints(card), 0) << card->model().label.toStdString();

    // A new sample: the cards it leaves alone stay untouched, the others repaint their
    // changed parts, and the grid keeps its layout although details change their text.
    QList<CardModel> before;
    // Keeps copies, since the poll replaces the models held by the cards.
    for (MetricCard* card : cards)
        before << card->model();
    log.clear();
    pollOnce(5);
    ASSERT_TRUE(QTest::qWaitFor(resting, 2000));
    ASSERT_TRUE(log.settle());
    int untouched = 0;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(cards[i]->model().label.toStdString());
        // A card that switched between bar and sparkline would rightly repaint as a whole, so that
        // case is ruled out before judging the paints.
        ASSERT_EQ(cards[i]->showsSparkline(), before[i].history && before[i].history->size() >= 2);
        if (cards[i]->model() == before[i]) {
            ++untouched;
            EXPECT_EQ(log.paints(cards[i]), 0);
        } else if (cards[i]->model().tint == before[i].tint
                   && cards[i]->visibleRegion().boundingRect() == cards[i]->rect()) {
            // A card scrolled (partly) out of view may wait until it is seen.
            EXPECT_GT(log.paints(cards[i]), 0);
            // Painted, but not over its full area. Cards whose tint changed are left out of this
            // check by the condition above.
            EXPECT_NE(log.painted(cards[i]), QRegion(cards[i]->rect()));
        }
    }
    // Guards the loop itself: if every card had changed, the check for untouched ones would never
    // have run.
    EXPECT_GT(untouched, 0);
    for (QWidget* w : unchanged)
        EXPECT_EQ(log.paints(w), 0) << w->metaObject()->className() << " " << w->objectName().toStdString();
    // A text must really have changed, or the absence of layout requests on the next line would
    // say nothing.
    ASSERT_NE(cards[5]->model().detail, before[5].detail); // the GPU's clock moved
    EXPECT_EQ(log.layoutRequests(grid), 0);
}

// Writes a light and a dark picture for people to look at. The test itself checks only their size
// and that they were saved, not their content.
TEST_F(DashboardViewTest, PicturesOfTheDashboard)
{
    manager->openMainWindow();
    // Enough polls for long sparklines, covering more than one full turn of both waves in
    // sampleReply().
    for (int step = 1; step <= 60; ++step)
        pollOnce(step);
    const QString dirPath = QStringLiteral(BRIMLO_BINARY_DIR "/tests/views/dashboard/pictures");
    QDir().mkpath(dirPath);

    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    dark.setColor(QPalette::Base, QColor(40, 40, 44));
    dark.setColor(QPalette::Text, QColor(235, 235, 240));
    dark.setColor(QPalette::Button, QColor(52, 52, 56));
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    const struct {
        const char* name;
        QPalette palette;
    } looks[] = {{"dashboard-light.png", original}, {"dashboard-dark.png", dark}};
    for (const auto& look : looks) {
        QApplication::setPalette(look.palette);
        QCoreApplication::processEvents();
        view()->refresh();
        // Longer than the 350 ms a bar takes to slide to its target.
        QTest::qWait(400); // let the bars settle
        const QImage image = window()->grab().toImage();
        // The grabbed image is in device pixels: at a ratio of 2, a window 800 wide gives an image
        // 1600 wide.
        EXPECT_EQ(image.size(), window()->size() * window()->devicePixelRatio());
        EXPECT_TRUE(image.save(dirPath + QLatin1Char('/') + QLatin1String(look.name)));
    }
    QApplication::setPalette(original);
}
