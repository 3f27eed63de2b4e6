#pragma once

#include "server/readers/Roots.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

// One hwmon fanN_input, in rpm.
struct FanInput {
    std::string chip; // hwmon name
    std::string name; // fanN_label, else "<chip> fanN"; no two fans of the machine share one
    std::string path;
};

// The fans whose input reads now and that report no fault (fanN_fault). A fan at
// rest reads 0 rpm, and that is a reading like any other.
std::vector<FanInput> discoverFans(const Roots& roots);

struct FanSpeed {
    std::string name;
    std::uint64_t rpm = 0;
};

// The fans of one sample: those whose input could be read.
struct FanSpeeds {
    std::uint64_t maxRpm = 0;
    std::vector<FanSpeed> fans;
};

FanSpeeds fanSpeeds(const std::vector<FanInput>& inputs,
                    const std::vector<std::optional<std::uint64_t>>& rpm);

} // namespace server
