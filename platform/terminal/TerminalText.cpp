/*
 * Measures and trims text by terminal columns, working on whole code points so that a character
 * stored as a surrogate pair is counted and copied as one. Every width comes from charWidth(),
 * which combines the control test, Qt's character category and a search of the wide table; width()
 * sums it and fitted() uses it to find the cut. sanitized() shares the control test, but fitted()
 * removes no controls, so outside text needs sanitized() first. Nothing here keeps state between
 * calls.
 */
#include "platform/terminal/TerminalText.h"

#include <QList>
#include <QStringView>

#include <algorithm>
#include <iterator>

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Wide code points (East Asian Width W or F), the ranges terminals agree on.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18AFF}, {0x1B000, 0x1B2FF},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251},
    {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
    {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440},
    {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A},
    {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC},
    {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB},
    {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

// Binary search, so kWide must stay sorted by first with no overlaps. upper_bound finds the first
// range starting after c, and the range before it is the sole candidate. For 0x231B that candidate
// is 0x231A to 0x231B, a hit; for 0x2330 it is 0x2329 to 0x232A, which ends too early, so the
// answer is narrow.
bool isWide(char32_t c)
{
    const auto* it = std::upper_bound(std::begin(kWide), std::end(kWide), c,
                                      [](char32_t v, const Range& r) { return v < r.first; });
    return it != std::begin(kWide) && c <= std::prev(it)->last;
}

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

} // namespace

namespace TerminalText {

int charWidth(char32_t c)
{
    // Controls are tested first because their categories are not among those below, and they would
    // fall through to a width of 1.
    if (isControl(c))
        return 0;
    // The category is checked before the wide table because some marks lie inside wide ranges:
    // U+3099, a combining mark within 0x3041 to 0x33FF, must give 0 and not 2.
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return 0;
    default:
        break;
    }
    return isWide(c) ? 2 : 1;
}

int width(const QString& text)
{
    // A plain sum with no grouping of joined sequences: "e" followed by U+0301 gives 1 + 0 = 1,
    // while two emoji linked by a zero-width joiner give 2 + 0 + 2 = 4.
    int columns = 0;
    for (const uint c : QStringView(text).toUcs4())
        columns += charWidth(c);
    return columns;
}

namespace {

// One code point onto a string, without building a string for it (this runs for
// every character of every label).
void appendCodePoint(QString& out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(static_cast<char16_t>(c));
    }
}

} // namespace

QString sanitized(const QString& text)
{
    QString out;
    // Each code point is copied, replaced by a single space or dropped, so the result never
    // outgrows the input.
    out.reserve(text.size());
    for (const uint u : QStringView(text).toUcs4()) {
        const char32_t c = u;
        // Tab is itself a control below 0x20, so it has to be caught before the test that drops
        // controls. A line feed is dropped with no space in its place: "a\nb" becomes "ab".
        if (c == U'\t')
            out += QLatin1Char(' ');
        else if (!isControl(c))
            appendCodePoint(out, c);
    }
    return out;
}

QString fitted(const QString& text, int columns)
{
    if (columns <= 0 || width(text) <= columns)
        return text;
    // With columns = 5, "terminal" leaves room for 4 and becomes "term" plus the ellipsis. With
    // columns = 1 the room is 0, so text that starts with a visible character shrinks to the
    // ellipsis alone.
    const int room = columns - 1; // one column for the ellipsis
    QString out;
    int used = 0;
    for (const uint u : QStringView(text).toUcs4()) {
        const char32_t c = u;
        const int w = charWidth(c);
        // A wide character that would straddle the limit is left out whole, so the result can be a
        // column short: three wide characters at columns = 4 keep one, 2 + 1 = 3 columns.
        // Zero-width marks still pass when the room is used up, which keeps an accent with its
        // letter.
        if (used + w > room)
            break;
        used += w;
        appendCodePoint(out, c);
    }
    return out + QStringLiteral("\u2026");
}

} // namespace TerminalText
