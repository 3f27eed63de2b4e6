/*
 * Walks the bytes once, with no state kept between calls.
 */
#include "platform/terminal/TerminalKeys.h"

QList<TerminalKey> decodeTerminalKeys(QByteArrayView bytes)
{
    QList<TerminalKey> keys;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\x1b') {
            keys.append({TerminalKey::Kind::Character, c});
            continue;
        }
        if (i + 1 == bytes.size()) {
            keys.append({TerminalKey::Kind::Escape, c});
            break;
        }
        ++i;
        if (bytes[i] == '[' || bytes[i] == 'O') {
            // For ESC [ 1 ; 5 C this stops before the C, the first byte in 0x40 to 0x7E; a
            // truncated sequence just runs to the end.
            while (i + 1 < bytes.size() && !(bytes[i + 1] >= 0x40 && bytes[i + 1] <= 0x7E))
                ++i;
            ++i; // the final byte
        }
    }
    return keys;
}
