#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Small helpers for the text the kernel writes into /proc and /sys.
namespace server {

// ASCII white space, as trim takes it off.
inline bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
std::string_view trim(std::string_view s);
// Splits at any run of the given separators; empty pieces are dropped.
std::vector<std::string_view> splitFields(std::string_view s, std::string_view separators = " \t\n");
// The next piece of `rest` between runs of separators, and `rest` moved past it;
// empty once nothing is left. The same pieces as splitFields, without a vector.
std::string_view nextField(std::string_view& rest, std::string_view separators = " \t\n");
std::optional<std::uint64_t> parseU64(std::string_view s);
std::optional<std::int64_t> parseI64(std::string_view s);
std::optional<double> parseDouble(std::string_view s);
bool startsWith(std::string_view s, std::string_view prefix);
// Length of the valid UTF-8 sequence at s[i], or 0.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i);

// Copies text to out for a quoted form: each ASCII byte goes through
// escape(out, c), other characters are copied, and bytes that are not UTF-8
// become U+FFFD, so firmware strings cannot break the document.
template <class Escape> void appendUtf8(std::string& out, std::string_view text, Escape&& escape)
{
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            escape(out, static_cast<char>(c));
            ++i;
        } else if (const std::size_t n = utf8SequenceLength(text, i); n > 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
}

// Calls fn with each line of text, line feed removed; a last line without one counts too.
// An fn that returns bool ends the walk by returning false.
template <class Fn> void forEachLine(std::string_view text, Fn&& fn)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if constexpr (std::is_same_v<std::invoke_result_t<Fn&, std::string_view>, bool>) {
            if (!fn(line)) return;
        } else {
            fn(line);
        }
    }
}

} // namespace server
