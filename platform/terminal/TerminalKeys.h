#pragma once

#include <QByteArrayView>
#include <QList>

// One key of what a terminal sent: a character, or Escape pressed on its own.
struct TerminalKey {
    enum class Kind { Character, Escape };
    Kind kind = Kind::Character;
    char character = 0;

    bool operator==(const TerminalKey&) const = default;
};

// The keys of one read. The sequences that arrows, function keys and Alt+key send
// (ESC [ ... final, ESC O x, ESC x) are skipped whole, so their last letters are not
// taken for commands; an Escape that ends the read is the key itself (a sequence
// arrives in one read).
QList<TerminalKey> decodeTerminalKeys(QByteArrayView bytes);
