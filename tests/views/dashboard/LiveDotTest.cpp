#include "PaintLog.h"

#include "views/dashboard/LiveDot.h"
#include "platform/widgets/NamedColor.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

TEST(LiveDot, PulseStepsEvenlyThroughItsCycleWithOneFramePerStep)
{
    for (const int levels : {3, 4, 8}) {
        SCOPED_TRACE(levels);
        // Follow the frames as the timer would through two cycles.
        qint64 at = 0;
        double shown = pulseFrame(0, levels).opacity;
        EXPECT_EQ(shown, 1.0);
        int frames = 0;
        double deepest = 1;
        while (at + pulseFrame(at, levels).nextInMs <= 2 * 2400) {
            at += pulseFrame(at, levels).nextInMs;
            const double now = pulseFrame(at, levels).opacity;
            // Every wake-up changes the shade by exactly one step: no idle wake-ups, no jumps.
            EXPECT_NEAR(std::abs(now - shown), 0.7 / levels, 1e-9) << "at " << at;
            shown = now;
            ++frames;
            deepest = std::min(deepest, now);
        }
        EXPECT_EQ(frames, 2 * 2 * levels);
        EXPECT_NEAR(deepest, 0.3, 1e-9);
        // Deepest at 1.2 s, full again at 2.4 s, and the way back mirrors the way out.
        EXPECT_NEAR(pulseFrame(1200, levels).opacity, 0.3, 1e-9);
        EXPECT_EQ(pulseFrame(2400, levels).opacity, 1.0);
        for (qint64 t = 13; t < 1200; t += 37)
            EXPECT_NEAR(pulseFrame(t, levels).opacity, pulseFrame(2400 - t, levels).opacity, 1e-9) << t;
    }
}

TEST(LiveDot, PulsesOnlyWhileLiveAndWanted)
{
    const struct {
        bool live, wanted, pulsing;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "live " << c.live << ", wanted " << c.wanted);
        LiveDot dot;
        dot.setLive(c.live);
        dot.setPulsing(c.wanted);
        EXPECT_EQ(dot.isPulsing(), c.pulsing);
        if (c.pulsing) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return dot.opacity() < 1; }, 2000));
            dot.setPulsing(false); // stops at full strength
            EXPECT_FALSE(dot.isPulsing());
        }
        EXPECT_EQ(dot.opacity(), 1.0);
    }
}

namespace {

// A dot at (10, 10) in a small shown window.
class DotInAWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(40, 30);
        dot = new LiveDot(&window);
        dot->move(10, 10);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    LiveDot* dot = nullptr;
};

} // namespace

// A frame of the pulse paints the dot's own square and nothing under it, and the square
// shows the window round the circle as before.
TEST_F(DotInAWindow, AFrameOfThePulsePaintsOnlyTheDot)
{
    PaintLog log(&window);
    log.watch(&window);
    log.watch(dot);
    ASSERT_TRUE(log.settle());
    log.clear();

    dot->setLive(true);
    dot->setPulsing(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.paints(dot) >= 3; }, 3000));
    EXPECT_EQ(log.paints(&window), 0);
    EXPECT_EQ(log.painted(dot), QRegion(dot->rect()));

    const QImage shot = window.grab().toImage();
    const QColor background = window.palette().color(QPalette::Window);
    for (const QPoint corner : {QPoint(10, 10), QPoint(16, 10), QPoint(10, 16), QPoint(16, 16)})
        EXPECT_EQ(shot.pixelColor(corner), background) << corner.x() << "," << corner.y();
    EXPECT_NE(shot.pixelColor(13, 13), background);
}

// The shades are drawn once and kept: a new state or palette draws them again.
TEST_F(DotInAWindow, ShowsItsStateInThePalettesColours)
{
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    const struct {
        const char* name;
        bool live;
        bool darkPalette;
    } cases[] = {{"offline", false, false}, {"live", true, false}, {"live in the dark", true, true},
                 {"offline in the dark", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setPalette(c.darkPalette ? dark : original);
        QCoreApplication::processEvents();
        dot->setLive(c.live);
        const QImage shot = window.grab().toImage();
        EXPECT_EQ(shot.pixelColor(10, 10), window.palette().color(QPalette::Window));
        EXPECT_EQ(shot.pixelColor(13, 13), namedColor(c.live ? NamedColor::Mint : NamedColor::Red, c.darkPalette));
    }
    QApplication::setPalette(original);
}

// A step taken early for a repaint of the window is the pulse's next shade, and the
// timer then goes on from there, no shade skipped.
TEST_F(DotInAWindow, AStepTakenWithARepaintKeepsThePulsesOrder)
{
    QList<double> shown;
    struct Recorder : QObject {
        LiveDot* dot;
        QList<double>* shown;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && (shown->isEmpty() || shown->constLast() != dot->opacity()))
                shown->append(dot->opacity());
            return false;
        }
    } recorder;
    recorder.dot = dot;
    recorder.shown = &shown;
    dot->installEventFilter(&recorder);
    dot->setLive(true);
    dot->setPulsing(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() >= 2; }, 3000));

    dot->stepWithRepaint(0); // nothing due this instant
    const double before = dot->opacity();
    dot->stepWithRepaint(2400); // whatever comes next, now
    EXPECT_NEAR(std::abs(dot->opacity() - before), 0.7 / 3, 1e-9);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() >= 6; }, 4000));
    for (qsizetype i = 1; i < shown.size(); ++i)
        EXPECT_NEAR(std::abs(shown[i] - shown[i - 1]), 0.7 / 3, 1e-9) << i;

    dot->setPulsing(false);
    const double resting = dot->opacity();
    dot->stepWithRepaint(2400); // not pulsing: nothing to take
    EXPECT_EQ(dot->opacity(), resting);
}
