#include "views/dashboard/BarSlide.h"

#include <gtest/gtest.h>

#include <cmath>

// Followed as the card's timer would: every frame moves the drawn fill, the frames never
// come faster than a screen shows them, and the slide ends exactly on its target.
TEST(BarSlide, FramesOnlyWhereTheDrawnFillMovesAndEndOnTheTarget)
{
    const struct {
        const char* what;
        double from, to;
        int width;
        int frames; // at least this many (0: none at all)
    } cases[] = {
        {"across the whole bar", 0, 1, 200, 15},
        {"down the whole bar", 1, 0, 200, 15},
        {"a few pixels", 0.50, 0.52, 200, 4},
        {"one quarter pixel", 0.5, 0.5 + 1.0 / 800, 200, 1},
        {"less than a quarter pixel", 0.5, 0.5004, 200, 0},
        {"on a bar not laid out yet", 0.1, 0.9, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qint64 at = 0;
        SlideFrame f = slideFrame(c.from, c.to, at, c.width);
        int shown = fillQuarters(c.width, c.from);
        int frames = 0;
        while (!f.done) {
            ASSERT_GE(f.nextInMs, 16);
            at += f.nextInMs;
            ASSERT_LE(at, 350 + 16) << "the slide overran its time";
            f = slideFrame(c.from, c.to, at, c.width);
            const int now = fillQuarters(c.width, f.progress);
            EXPECT_NE(now, shown) << "a frame that draws nothing new, at " << at;
            EXPECT_EQ((now - shown > 0), (c.to > c.from)) << "backwards at " << at;
            shown = now;
            ++frames;
        }
        EXPECT_EQ(f.progress, c.to);
        if (c.frames == 0)
            EXPECT_EQ(frames, 0);
        else
            EXPECT_GE(frames, c.frames);
        EXPECT_LE(frames, 350 / 16 + 1);
    }
}
