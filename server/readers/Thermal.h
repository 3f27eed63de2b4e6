#pragma once

#include "server/readers/Roots.h"

#include <optional>
#include <string>
#include <vector>

namespace server {

// One temperature input: an hwmon tempN_input or a thermal zone's temp (milli-°C).
struct TempInput {
    std::string chip;  // hwmon name or zone type
    std::string label; // hwmon tempN_label, empty for zones
    std::string path;
    bool zone = false;
    std::string input; // "temp1", or the zone's "thermal_zone0"
};

std::vector<TempInput> discoverTempInputs(const Roots& roots);

// The inputs whose mean is the CPU temperature: per-core or per-CCD sensors,
// else the package, else SoC and zone sensors, else the ACPI zone. hwmon
// numbers change between boots, so chips are chosen by name.
std::vector<TempInput> pickCpuTemps(const std::vector<TempInput>& inputs);
std::vector<TempInput> pickGpuTemps(const std::vector<TempInput>& inputs);

// milli-°C to °C; readings outside (0, 150] °C are sensor faults.
std::optional<double> celsius(long long milli);

} // namespace server
