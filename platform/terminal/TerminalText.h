#pragma once

#include <QString>

// Text as a terminal shows it: how many columns it takes, and how to make
// outside text safe and fit for one line.
namespace TerminalText {

// Columns one code point takes: 0 for marks and format characters, 2 for wide
// (East Asian and emoji) characters, 1 otherwise.
int charWidth(char32_t c);

// Columns the whole text takes.
int width(const QString& text);

// The text without control characters (C0, DEL, C1, line and paragraph
// separators), so nothing in it can move the cursor or start an escape
// sequence; a tab becomes a space.
QString sanitized(const QString& text);

// The text cut to at most `columns` columns, ending in "…" when cut.
// A negative or zero width means "unknown" and leaves the text whole.
QString fitted(const QString& text, int columns);

} // namespace TerminalText
