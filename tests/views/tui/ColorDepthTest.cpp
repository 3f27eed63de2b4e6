/*
 * Checks how the terminal's environment strings choose a colour depth and how an RGB colour is
 * matched to the nearest entry of the 256 and 16 colour palettes.
 */
#include "views/tui/ColorDepth.h"

#include <gtest/gtest.h>

namespace {

struct DepthCase {
    const char* term;
    const char* colorTerm;
    const char* noColor;
    ColorDepth depth;
};

TEST(ColorDepth, FromTheEnvironment)
{
    // An empty or dumb terminal name gives no colour, and the empty name does so even beside
    // truecolor.
    const DepthCase cases[] = {
        {"xterm-256color", "truecolor", "", ColorDepth::TrueColor},
        {"xterm-256color", "24bit", "", ColorDepth::TrueColor},
        {"xterm-256color", "", "", ColorDepth::Palette256},
        {"tmux-256color", "", "", ColorDepth::Palette256},
        {"xterm", "", "", ColorDepth::Basic16},
        {"linux", "", "", ColorDepth::Basic16},
        {"vt100", "", "", ColorDepth::Basic16},
        // NO_COLOR set to anything at all wins; set but empty it does not count.
        {"xterm-256color", "truecolor", "1", ColorDepth::None},
        {"xterm", "", "0", ColorDepth::None},
        {"dumb", "", "", ColorDepth::None},
        {"", "truecolor", "", ColorDepth::None},
    };
    for (const DepthCase& c : cases)
        EXPECT_EQ(colorDepthFor(c.term, c.colorTerm, c.noColor), c.depth)
            << c.term << " / " << c.colorTerm << " / " << c.noColor;
}

TEST(ColorDepth, NearestPaletteColours)
{
    // The colour cube is 16 + 36r + 6g + b with levels 0 to 5, so pure red is 16 + 180 = 196 and
    // white 231. The grey ramp starts at 232 with 8 and rises by 10, so entry 244 is exactly 128.
    EXPECT_EQ(palette256Index(qRgb(255, 0, 0)), 196);
    EXPECT_EQ(palette256Index(qRgb(0, 0, 0)), 16);
    EXPECT_EQ(palette256Index(qRgb(255, 255, 255)), 231);
    EXPECT_EQ(palette256Index(qRgb(128, 128, 128)), 244); // the grey ramp, nearer than the cube's 102
    EXPECT_EQ(palette256Index(qRgb(255, 159, 10)), 214);  // orange
    EXPECT_EQ(basic16Index(qRgb(255, 69, 58)), 9);        // red
    EXPECT_EQ(basic16Index(qRgb(48, 209, 88)), 2);        // green
    EXPECT_EQ(basic16Index(qRgb(255, 214, 10)), 11);      // yellow
    EXPECT_TRUE(foregroundParameters(qRgb(1, 2, 3), ColorDepth::None).isEmpty());
}

} // namespace
