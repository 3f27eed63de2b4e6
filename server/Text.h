#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Small helpers for the text the kernel writes into /proc and /sys.
namespace macmon {

std::string_view trim(std::string_view s);
// Splits at any run of the given separators; empty pieces are dropped.
std::vector<std::string_view> splitFields(std::string_view s, std::string_view separators = " \t\n");
std::optional<std::uint64_t> parseU64(std::string_view s);
std::optional<std::int64_t> parseI64(std::string_view s);
std::optional<double> parseDouble(std::string_view s);
bool startsWith(std::string_view s, std::string_view prefix);

} // namespace macmon
