/*
 * Runs the whole dashboard window, one poll at a time, and checks what reaches the labels, the
 * accessibility tree, the redraw counter and the pixels. Each test opens the window through
 * manager, brings in samples with pollOnce and finds child widgets below view() by type or object
 * name. Those names, and the expected texts, are therefore a contract with the dashboard code.
 * openMainWindow is a toggle: a second call hides the window and a third shows it again. Changes
 * can arrive through the event loop, so several checks run pending events or wait first.
 */
#include "DashboardFixture.h"

#include "dashboard/ContentView.h"
#include "dashboard/LiveDot.h"
#include "dashboard/MetricCard.h"
#include "platform/SegmentedControl.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QTest>

namespace {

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

using ContentViewTest = DashboardFixture;

TEST_F(ContentViewTest, ShowsTheMonitorLiveAndReadsOutEveryElement)
{
    manager->openMainWindow();
    ContentView* v = view();
    ASSERT_NE(v, nullptr);
    // No server program: the monitor reports it missing.
    EXPECT_EQ(labelText(v, "subtitle"), QStringLiteral("macmon offline"));
    EXPECT_EQ(labelText(v, "liveText"), QStringLiteral("Offline"));
    ASSERT_EQ(v->cards().size(), 15);
    EXPECT_EQ(v->cards()[0]->model().value, QStringLiteral("\u2014"));

    pollOnce();
    EXPECT_EQ(labelText(v, "subtitle"), QStringLiteral("Apple M3 Max - 4E+12P+40GPU - 24 GB"));
    EXPECT_EQ(labelText(v, "liveText"), QStringLiteral("Live"));
    auto* dot = v->findChild<LiveDot*>();
    EXPECT_TRUE(dot->isLive());
    EXPECT_TRUE(dot->isPulsing());
    EXPECT_EQ(accessible(dot), QStringLiteral("Live"));

    QStringList names, descriptions;
    // Gathered in card order, so the comparison below fixes the order as well as the wording;
    // index 3 is CPU TEMP and 5 is GPU.
    for (MetricCard* card : v->cards()) {
        names << accessible(card);
        descriptions << accessible(card, QAccessible::Description);
    }
    EXPECT_EQ(names, (QStringList{"CPU", "E-CORES", "P-CORES", "CPU TEMP", "CPU POWER", "GPU", "GPU TEMP",
                                  "GPU POWER", "ANE POWER", "SYS POWER", "RAM", "SWAP", "NETWORK", "BATTERY",
                                  "DISK FREE"}));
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

TEST_F(ContentViewTest, RefreshSelectorFollowsAndWritesTheInterval)
{
    manager->openMainWindow();
    auto* refresh = view()->findChild<SegmentedControl*>(QStringLiteral("refreshControl"));
    EXPECT_EQ(refresh->value(), std::optional<qint64>(1000));

    monitor->setIntervalMs(750); // set elsewhere: no segment matches
    // The control catches up through the event loop, so pending events must run before it is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(refresh->value(), std::nullopt);

    // Segments count from zero, so 2 is the 2s choice. The monitor must hold 2000 at once, before
    // any events run.
    refresh->segmentButton(2)->click();
    EXPECT_EQ(monitor->intervalMs(), 2000);
    QCoreApplication::processEvents();
    EXPECT_EQ(refresh->value(), std::optional<qint64>(2000));
}

TEST_F(ContentViewTest, AHiddenOrMinimisedDashboardDoesNoWork)
{
    manager->openMainWindow();
    pollOnce();
    ContentView* v = view();
    auto* dot = v->findChild<LiveDot*>();
    ASSERT_TRUE(dot->isPulsing());

    manager->openMainWindow(); // hide
    EXPECT_FALSE(dot->isPulsing());
    const int before = v->refreshCount();
    for (int i = 1; i <= 3; ++i)
        pollOnce(i);
    monitor->fetchBattery();
    // Gives a queued redraw time to run; an equal count then means that none was due, not that it
    // was late.
    QTest::qWait(20);
    EXPECT_EQ(v->refreshCount(), before);

    manager->openMainWindow(); // shown again: one catch-up redraw, pulse back on
    EXPECT_EQ(v->refreshCount(), before + 1);
    EXPECT_TRUE(dot->isPulsing());
    // One poll before hiding and three while hidden: the history keeps filling although nothing is
    // drawn.
    EXPECT_EQ(v->cards()[0]->model().history->size(), 4);

    // Opening brings the window forward 0.15 s later, which would undo a minimising
    // before it; and the platform reports each state change back later. Let both settle.
    QTest::qWait(250);
    // Masked to these two flags, so that others, such as the active flag, cannot upset the
    // comparison.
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
    // No events are run in between: pulse and redraw must come with showNormal itself.
    EXPECT_TRUE(dot->isPulsing());
    EXPECT_EQ(v->refreshCount(), minimised + 1);
    settle(Qt::WindowNoState);

    // A change queued just before the window goes away waits for the next showing.
    monitor->setIntervalMs(2000);
    // The interval change is still queued here. settle runs the queue with the window minimised,
    // so the redraw has to be held back until showNormal.
    window()->showMinimized();
    settle(Qt::WindowMinimized);
    EXPECT_EQ(v->refreshCount(), minimised + 1);
    window()->showNormal();
    EXPECT_EQ(v->refreshCount(), minimised + 2);
}

// Writes a light and a dark picture for a person to look at; the test itself only checks their
// size and that they were saved.
TEST_F(ContentViewTest, PicturesOfTheDashboard)
{
    manager->openMainWindow();
    for (int step = 1; step <= 60; ++step)
        pollOnce(step);
    const QString dirPath = QStringLiteral(BRIMLO_BINARY_DIR "/tests/dashboard/pictures");
    QDir().mkpath(dirPath);

    // The palette belongs to the whole application, so the original is put back at the end for the
    // tests that follow.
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
        QTest::qWait(400); // let the bars settle
        const QImage image = window()->grab().toImage();
        // The grab is in device pixels: a 400 by 300 window at ratio 2 gives 800 by 600.
        EXPECT_EQ(image.size(), window()->size() * window()->devicePixelRatio());
        EXPECT_TRUE(image.save(dirPath + QLatin1Char('/') + QLatin1String(look.name)));
    }
    QApplication::setPalette(original);
}
