#include "platform/terminal/TerminalKeys.h"

#include <gtest/gtest.h>

namespace {

// The keys as letters, an Escape as "<esc>".
std::string keys(const char* bytes)
{
    std::string out;
    for (const TerminalKey& k : decodeTerminalKeys(QByteArrayView(bytes)))
        out += k.kind == TerminalKey::Kind::Escape ? std::string("<esc>") : std::string(1, k.character);
    return out;
}

} // namespace

// One read from the terminal: what the panel item and the dashboard take for keys.
TEST(TerminalKeys, SequencesAreSkippedWholeAndALoneEscapeIsTheKey)
{
    const struct {
        const char* bytes;
        const char* keys;
    } cases[] = {
        {"mq", "mq"},
        {"\x1b", "<esc>"},
        {"\x1b[A", ""},         // up arrow: its A is no command
        {"\x1b[1;5Dm", "m"},    // Ctrl+left, then m
        {"\x1bOP", ""},         // F1
        {"\x1b" "d", ""},       // Alt+d
        {"\x1b[15~q", "q"},     // F5, then q
        {"q\x1b", "q<esc>"},    // a key, then Escape on its own
        {"\x1b[", ""},          // cut short: nothing taken for a key
    };
    for (const auto& c : cases)
        EXPECT_EQ(keys(c.bytes), c.keys) << testing::PrintToString(std::string(c.bytes));
}
