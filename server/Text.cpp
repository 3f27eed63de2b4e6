/*
 * Cuts text into fields and turns fields into numbers, reporting malformed ones as none instead of
 * throwing. Trimming and splitting return views into the caller's text, which must outlive them.
 * splitFields repeats nextField, and the parsers trim first, then accept the whole remainder or
 * nothing.
 */
#include "server/Text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace macmon {

std::string_view trim(std::string_view s)
{
    constexpr std::string_view space = " \t\r\n\v\f";
    const auto first = s.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(space);
    return s.substr(first, last - first + 1);
}

std::vector<std::string_view> splitFields(std::string_view s, std::string_view separators)
{
    std::vector<std::string_view> out;
    // An empty field can only mean the end, as nextField skips runs of separators.
    for (std::string_view f = nextField(s, separators); !f.empty(); f = nextField(s, separators))
        out.push_back(f);
    return out;
}

std::string_view nextField(std::string_view& rest, std::string_view separators)
{
    const auto start = rest.find_first_not_of(separators);
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    auto end = rest.find_first_of(separators, start);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view field = rest.substr(start, end - start);
    // The separator after the field stays in rest for the next call to skip: " a  b" gives "a" and
    // leaves "  b".
    rest.remove_prefix(end);
    return field;
}

std::optional<std::uint64_t> parseU64(std::string_view s)
{
    s = trim(s);
    std::uint64_t v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Stopping early counts as failure, so "12 kB" gives none, and so do "-1" and a value past 64
    // bits.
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
    // from_chars reads "inf" and "nan" as numbers, so they are turned away here.
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

} // namespace macmon
