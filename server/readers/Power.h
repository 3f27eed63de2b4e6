#pragma once

#include "server/readers/Roots.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// A RAPL energy counter (powercap), in µJ, wrapping at its range.
struct EnergyCounter {
    enum class Kind { Package, Core, Uncore, Dram, Psys };
    Kind kind = Kind::Package;
    std::string zone;           // the powercap entry, "intel-rapl:0:1"
    std::string path;           // energy_uj
    std::uint64_t maxRange = 0; // max_energy_range_uj
};

// Counters that can be read now: energy_uj has been root-only since 5.10, and a
// desktop user simply gets none.
std::vector<EnergyCounter> discoverEnergyCounters(const Roots& roots);

// An hwmon energyN_input: µJ since the driver started, 64 bits wide (amd_energy,
// some ARM boards' power monitors).
struct HwmonEnergy {
    std::string chip;  // hwmon name
    std::string label; // energyN_label, else "energyN"
    std::string path;
};

std::vector<HwmonEnergy> discoverHwmonEnergy(const Roots& roots);

// Watts from two counter readings dt seconds apart; a counter that passed its
// range starts again at 0. Anything implausible gives 0.
double energyWatts(std::uint64_t before, std::uint64_t after, std::uint64_t maxRange, double dt);

} // namespace server
