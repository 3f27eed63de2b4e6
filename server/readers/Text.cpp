/*
 * Cuts kernel text into pieces and turns them into numbers. The pieces are views into the caller's
 * text, so that text must outlive them. nextField does the cutting and splitFields repeats it
 * until it yields an empty view. The parsers trim first, then accept only a number that fills the
 * whole of what is left.
 */
#include "server/readers/Text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace server {
namespace {

// string_view's find_first_of looks each byte up with memchr; these run over
// every field of /proc/stat on every sample, so a plain loop.
bool isOneOf(char c, std::string_view set)
{
    for (char s : set)
        if (c == s) return true;
    return false;
}

} // namespace

std::string_view trim(std::string_view s)
{
    std::size_t first = 0;
    std::size_t last = s.size();
    while (first < last && isSpace(s[first]))
        ++first;
    while (last > first && isSpace(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

std::vector<std::string_view> splitFields(std::string_view s, std::string_view separators)
{
    std::vector<std::string_view> out;
    for (std::string_view f = nextField(s, separators); !f.empty(); f = nextField(s, separators))
        out.push_back(f);
    return out;
}

std::string_view nextField(std::string_view& rest, std::string_view separators)
{
    std::size_t start = 0;
    while (start < rest.size() && isOneOf(rest[start], separators))
        ++start;
    if (start == rest.size()) {
        rest = {};
        return {};
    }
    // The byte at start is known to belong to the field, so a returned field is never empty and an
    // empty one can mean the end. "cpu  12" gives "cpu" and leaves "  12".
    std::size_t end = start + 1;
    while (end < rest.size() && !isOneOf(rest[end], separators))
        ++end;
    const std::string_view field = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return field;
}

std::optional<std::uint64_t> parseU64(std::string_view s)
{
    s = trim(s);
    std::uint64_t v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The ptr test turns down trailing text such as "12 kB"; a number too large for 64 bits fails
    // through ec.
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<std::int64_t> parseI64(std::string_view s)
{
    s = trim(s);
    std::int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<double> parseDouble(std::string_view s)
{
    s = trim(s);
    double v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads "inf" and "nan", which isfinite keeps out.
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

std::size_t utf8SequenceLength(std::string_view s, std::size_t i)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n = 0;
    // Bounds of the second byte, narrowed below to shut out overlong forms (E0, F0), surrogates
    // (ED) and values past U+10FFFF (F4).
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else
        return 0;
    // Must come before the reads below, which would otherwise run past a sequence cut off by the
    // end.
    if (i + n > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

} // namespace server
