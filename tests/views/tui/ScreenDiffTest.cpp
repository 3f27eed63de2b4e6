/*
 * Checks the diff between two screen frames by replaying its bytes on a small in-memory terminal
 * and comparing the result with the frame that was meant to appear. Frames are built from
 * positioned texts, turned into escape sequences by screenDiff, fed to the model, and read back as
 * plain text. The model keeps its cells and cursor between feeds, so a diff that forgets a stale
 * cell shows up as a mismatch in that frame. Further tests pin the exact bytes for small changes
 * and for styles at different colour depths.
 */
#include "GridText.h"

#include "platform/terminal/TerminalText.h"
#include "views/tui/ScreenDiff.h"

#include <QPoint>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

#include <gtest/gtest.h>

namespace {

// A terminal as far as the diff needs one: cursor moves, clearing, SGR (ignored) and
// text of one or two columns a character.
class ScreenModel {
public:
    // Each row starts as an empty list; clear() then gives it its columns, so it has to run before
    // the first feed.
    ScreenModel(int columns, int rows) : columns_(columns), rows_(rows), cells_(rows, QStringList()) { clear(); }

    void feed(const QByteArray& bytes)
    {
        const QString text = QString::fromUtf8(bytes);
        // Anchored with ^ because it is matched against the rest of the text from i on; without
        // the anchor a later sequence would match and the characters before it would be skipped.
        static const QRegularExpression csi(QStringLiteral("^\\x1b\\[([0-9;?]*)([A-Za-z])"));
        qsizetype i = 0;
        while (i < text.size()) {
            const QRegularExpressionMatch m = csi.match(QStringView(text).mid(i));
            if (m.hasMatch()) {
                const QStringList args = m.captured(1).split(QLatin1Char(';'));
                if (m.captured(2) == QLatin1String("H")) {
                    // Positions arrive one-based, row first: "1;8" becomes y_ 0, x_ 7. A bare H
                    // has no numbers, toInt gives 0, y_ becomes -1, and the cursor goes home.
                    y_ = args.value(0).toInt() - 1;
                    x_ = args.value(1).toInt() - 1;
                    if (y_ < 0)
                        y_ = x_ = 0;
                } else if (m.captured(2) == QLatin1String("J")) {
                    clear();
                }
                // Other sequences, such as the SGR ones ending in m, are stepped over without
                // effect.
                i += m.capturedLength();
                continue;
            }
            const char32_t c = text.at(i).isHighSurrogate() ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                                             : char32_t(text.at(i).unicode());
            // Characters above 0xFFFF take two UTF-16 units, so the index moves by two for them.
            i += c > 0xFFFF ? 2 : 1;
            const int w = TerminalText::charWidth(c);
            // A failed ASSERT leaves feed() but not the calling test, which goes on to compare the
            // half-drawn screen.
            ASSERT_TRUE(x_ + w <= columns_ && y_ < rows_) << "wrote past the edge at " << x_ << "," << y_;
            // Writing over one half of a wide character does not repair the other half. A narrow
            // one put on the left half leaves the right cell empty and the row one character
            // short, unless the diff repaints that cell too.
            cells_[y_][x_] = QString::fromUcs4(&c, 1);
            // The covered cell becomes empty rather than blank, so joining the row gives the wide
            // character once, as rowText does.
            if (w == 2)
                cells_[y_][x_ + 1] = QString();
            x_ += w;
        }
    }

    QString text() const
    {
        QString out;
        for (const QStringList& row : cells_)
            out += row.join(QString()) + QLatin1Char('\n');
        return out;
    }

private:
    void clear()
    {
        // The cursor stays where it is; a move home has to come as its own sequence.
        for (QStringList& row : cells_)
            row = QStringList(columns_, QStringLiteral(" "));
    }

    int columns_;
    int rows_;
    std::vector<QStringList> cells_;
    int x_ = 0;
    int y_ = 0;
};

CellGrid frame(int columns, int rows, const std::vector<std::pair<QPoint, QString>>& texts)
{
    CellGrid grid(columns, rows);
    // One fixed style for all texts: red, neither bold nor dim, which is the 0;38;2;255;0;0
    // expected further down.
    for (const auto& [at, text] : texts)
        grid.put(at.x(), at.y(), text, CellStyle{qRgb(255, 0, 0), true, false, false});
    return grid;
}

TEST(ScreenDiff, ReplayingTheDiffsOfFramesShowsTheLastFrame)
{
    // Wide characters moving over narrow ones and back, a value shrinking, a chart column
    // changing: each frame drawn over the one before.
    const std::vector<CellGrid> frames = {
        frame(12, 3, {{{0, 0}, QStringLiteral("CPU 12.5%")}, {{0, 1}, QStringLiteral("\u2581\u2582\u2583")}}),
        frame(12, 3, {{{0, 0}, QStringLiteral("CPU 9.1%")}, {{0, 1}, QStringLiteral("\u2582\u2583\u2585")}}),
        frame(12, 3, {{{0, 0}, QStringLiteral("\U0001F50B\U0001F50Bx")}, {{3, 2}, QStringLiteral("\u26A1")}}),
        frame(12, 3, {{{1, 0}, QStringLiteral("ab\U0001F50C")}, {{2, 2}, QStringLiteral("q")}}),
        frame(12, 3, {{{0, 0}, QStringLiteral("\U0001F50C")}, {{11, 2}, QStringLiteral("z")}}),
    };
    ScreenModel screen(12, 3);
    // Starts as a default grid, so the first diff has to draw its frame without an earlier one of
    // that size to build on.
    CellGrid shown;
    for (const CellGrid& next : frames) {
        screen.feed(screenDiff(shown, next, ColorDepth::TrueColor));
        EXPECT_EQ(screen.text(), gridText(next));
        shown = next;
    }
}

TEST(ScreenDiff, WritesOnlyWhatChanged)
{
    // The digit that differs is at index 7 of "CPU 12.5%", hence column 8 in the expected cursor
    // move.
    const CellGrid a = frame(20, 4, {{{0, 0}, QStringLiteral("CPU 12.5%")}, {{0, 3}, QStringLiteral("footer")}});
    const CellGrid b = frame(20, 4, {{{0, 0}, QStringLiteral("CPU 12.7%")}, {{0, 3}, QStringLiteral("footer")}});
    EXPECT_EQ(screenDiff(a, a, ColorDepth::TrueColor), QByteArray());
    // One cursor move to the changed digit, the style, the digit.
    EXPECT_EQ(screenDiff(a, b, ColorDepth::TrueColor), QByteArray("\x1b[1;8H\x1b[0;38;2;255;0;0m7\x1b[0m"));
    // A new size starts from a cleared screen.
    EXPECT_TRUE(screenDiff(a, frame(21, 4, {}), ColorDepth::None).startsWith("\x1b[0m\x1b[H\x1b[2J"));
}

TEST(ScreenDiff, StylesFollowTheColourDepth)
{
    const CellStyle mint{qRgb(99, 230, 226), true, true, false};
    EXPECT_EQ(styleSequence(mint, ColorDepth::TrueColor), QByteArray("\x1b[0;1;38;2;99;230;226m"));
    // In the 256-colour cube the nearest levels to 99, 230, 226 are 95, 215, 215, with indexes 1,
    // 4, 4: 16 + 36 + 4 * 6 + 4 = 80.
    EXPECT_EQ(styleSequence(mint, ColorDepth::Palette256), QByteArray("\x1b[0;1;38;5;80m"));
    EXPECT_EQ(styleSequence(mint, ColorDepth::Basic16), QByteArray("\x1b[0;1;36m"));
    EXPECT_EQ(styleSequence(mint, ColorDepth::None), QByteArray("\x1b[0;1m"));
    // With the colour flag off, no colour is written even at full depth. The leading 0 resets
    // whatever style came before.
    EXPECT_EQ(styleSequence(CellStyle{0, false, false, true}, ColorDepth::TrueColor), QByteArray("\x1b[0;2m"));
}

} // namespace
