#include "platform/terminal/TerminalText.h"

#include <gtest/gtest.h>

namespace {

struct WidthCase {
    const char* text;
    int columns;
};

TEST(TerminalText, WidthCountsColumnsNotCharacters)
{
    const WidthCase cases[] = {
        {"CPU 12%", 7},
        {"Net  \u2193 1.2 MB/s", 15},   // arrows are narrow
        {"CPU 48\u00b0", 7},            // degree sign
        {"\u26a1 81%", 6},              // high voltage sign is wide
        {"\U0001F50B\U0001F50C", 4},    // battery, plug
        {"e\u0301", 1},                 // combining accent takes no column
        {"\u5185\u5b58", 4},            // CJK
        {"a\u200db", 2},                // zero-width joiner
        {"", 0},
    };
    for (const WidthCase& c : cases)
        EXPECT_EQ(TerminalText::width(QString::fromUtf8(c.text)), c.columns) << c.text;
}

TEST(TerminalText, SanitizedDropsEveryControlCharacter)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"CPU\x1b[2J 5%", "CPU[2J 5%"},            // ESC cannot start a sequence
        {"a\x1b]0;title\x07z", "a]0;titlez"},       // nor an OSC with its BEL
        {"line\r\nbreak", "linebreak"},
        {"tab\there", "tab here"},
        {"c1\xc2\x9b" "31m", "c131m"},              // C1 CSI (U+009B)
        {"del\x7f!", "del!"},
        {"sep\u2028ar\u2029", "separ"},
        {"\u2193 \u00b0 \u2026 \U0001F50B", "\u2193 \u00b0 \u2026 \U0001F50B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalText::sanitized(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TerminalText, FittedCutsToColumnsWithEllipsis)
{
    const struct {
        const char* in;
        int columns;
        const char* out;
    } cases[] = {
        {"CPU 12%  GPU 3%", 15, "CPU 12%  GPU 3%"},
        {"CPU 12%  GPU 3%", 8, "CPU 12%\u2026"},
        {"ab\u26a1cd", 4, "ab\u2026"},       // a wide character never straddles the edge
        {"ab\u26a1cd", 5, "ab\u26a1\u2026"},
        {"abc", 1, "\u2026"},
        {"anything", 0, "anything"},         // width unknown
        {"anything", -1, "anything"},
    };
    for (const auto& c : cases) {
        const QString fitted = TerminalText::fitted(QString::fromUtf8(c.in), c.columns);
        EXPECT_EQ(fitted, QString::fromUtf8(c.out)) << c.in << " in " << c.columns;
        if (c.columns > 0) {
            EXPECT_LE(TerminalText::width(fitted), c.columns);
        }
    }
}

} // namespace
