#include "engine/JsonNumber.h"

#include <charconv>
#include <cstddef>

namespace {

bool isAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// A number's parts as written: "-12.50e+3" has sign, digits "12" and "50", exponent "+3".
struct NumberText {
    const unsigned char* end = nullptr; // nullptr: not a number
    bool negative = false;
    const unsigned char* intDigits = nullptr;
    std::ptrdiff_t intCount = 0;
    const unsigned char* fracDigits = nullptr;
    std::ptrdiff_t fracCount = 0;
    bool hasExponent = false;
    bool exponentNegative = false;
    const unsigned char* expDigits = nullptr;
    std::ptrdiff_t expCount = 0;
};

// Qt's number grammar: an optional minus, "0" or any digits, an optional "." with any
// digits, an optional exponent; at least one digit before the exponent and one in it.
NumberText scanNumber(const unsigned char* p, const unsigned char* end)
{
    NumberText n;
    if (p < end && *p == '-') {
        n.negative = true;
        ++p;
    }
    n.intDigits = p;
    if (p < end && *p == '0') {
        ++p;
    } else {
        while (p < end && isAsciiDigit(*p))
            ++p;
    }
    n.intCount = p - n.intDigits;
    if (p < end && *p == '.') {
        n.fracDigits = ++p;
        while (p < end && isAsciiDigit(*p))
            ++p;
        n.fracCount = p - n.fracDigits;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        n.hasExponent = true;
        ++p;
        if (p < end && (*p == '-' || *p == '+'))
            n.exponentNegative = *p++ == '-';
        n.expDigits = p;
        while (p < end && isAsciiDigit(*p))
            ++p;
        n.expCount = p - n.expDigits;
        if (n.expCount == 0)
            return n;
    }
    if (n.intCount + n.fracCount == 0)
        return n;
    n.end = p;
    return n;
}

// The exponent as written, held within +-10^9 so that sums with digit counts stay exact.
std::int64_t exponentOf(const NumberText& n)
{
    std::int64_t e = 0;
    for (std::ptrdiff_t i = 0; i < n.expCount && e < 1000000000; ++i)
        e = e * 10 + (n.expDigits[i] - '0');
    return n.exponentNegative ? -e : e;
}

// Qt refuses a number whose value overflows a double, or underflows to zero though
// written with a non-zero digit. Short numbers with small exponents can do neither;
// the rest are converted to find out.
bool inDoubleRange(const NumberText& n, const unsigned char* start)
{
    const std::int64_t exponent = exponentOf(n);
    if (n.intCount + n.fracCount <= 90 && exponent >= -200 && exponent <= 200)
        return true;
    double value = 0;
    const auto result = std::from_chars(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(n.end), value);
    return result.ec == std::errc() && result.ptr == reinterpret_cast<const char*>(n.end);
}

} // namespace

const unsigned char* scanJsonNumber(const unsigned char* p, const unsigned char* end)
{
    const NumberText number = scanNumber(p, end);
    return number.end && inDoubleRange(number, p) ? number.end : nullptr;
}

double jsonNumberValue(std::string_view text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    // Qt keeps a whole number as an integer, so minus zero reads back as zero.
    return value == 0 ? 0.0 : value;
}

bool jsonWholeNumber(std::string_view text, std::uint64_t max, std::uint64_t& out)
{
    const auto* start = reinterpret_cast<const unsigned char*>(text.data());
    const NumberText t = scanNumber(start, start + text.size());
    // All digits in a row, with the power of ten that scales them.
    std::int64_t scale = exponentOf(t) - t.fracCount;
    const auto digitAt = [&t](std::ptrdiff_t i) { return i < t.intCount ? t.intDigits[i] : t.fracDigits[i - t.intCount]; };
    std::ptrdiff_t first = 0;
    std::ptrdiff_t last = t.intCount + t.fracCount; // one past
    while (first < last && digitAt(first) == '0')
        ++first;
    while (last > first && digitAt(last - 1) == '0') {
        --last;
        ++scale;
    }
    if (first == last) {
        out = 0; // zero, however written, minus zero too
        return true;
    }
    if (t.negative || scale < 0 || (last - first) + scale > 20)
        return false;
    std::uint64_t value = 0;
    for (std::ptrdiff_t i = first; i < last; ++i) {
        const auto d = static_cast<std::uint64_t>(digitAt(i) - '0');
        if (value > (max - d) / 10)
            return false;
        value = value * 10 + d;
    }
    for (std::int64_t i = 0; i < scale; ++i) {
        if (value > max / 10)
            return false;
        value *= 10;
    }
    out = value;
    return true;
}
