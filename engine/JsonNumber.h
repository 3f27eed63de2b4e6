#pragma once

#include <cstdint>
#include <string_view>

// JSON numbers by the rules of Qt's reader: its grammar (an optional minus, "0" or
// digits, an optional "." with any digits, an optional exponent; "1." and ".5" pass,
// "01", "+1" and "1e" do not), and its range (a value beyond double's, or one that
// underflows to zero though written with a non-zero digit, is refused).

// Where the number starting at p ends, or nullptr when Qt's reader refuses it.
const unsigned char* scanJsonNumber(const unsigned char* p, const unsigned char* end);

// The value of a number scanJsonNumber() accepted, correctly rounded, minus zero read
// as zero as Qt does.
double jsonNumberValue(std::string_view text);

// An accepted number as a whole number no larger than `max`, read exactly from its
// digits (no rounding through double); false for a fraction, a negative number or
// one beyond `max`. Zero, however written, is 0.
bool jsonWholeNumber(std::string_view text, std::uint64_t max, std::uint64_t& out);
