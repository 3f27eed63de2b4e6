/*
 * Finds the energy counters that can be read, from powercap and from hwmon, and turns two readings
 * of a counter into watts. Discovery makes a trial read of each counter and leaves out those that
 * fail, so callers get only paths that were readable at that moment.
 */
#include "server/readers/Power.h"

#include "server/readers/Files.h"
#include "server/readers/Text.h"

#include <cmath>

namespace server {

std::vector<EnergyCounter> discoverEnergyCounters(const Roots& roots)
{
    std::vector<EnergyCounter> out;
    const std::string base = roots.sys + "/class/powercap/";
    for (const std::string& entry : listDir(base)) {
        // intel-rapl-mmio repeats the package for its power limits.
        if (!startsWith(entry, "intel-rapl:")) continue;
        const std::string dir = base + entry + "/";
        const auto name = readTrimmed(dir + "name");
        if (!name) continue;
        EnergyCounter c;
        if (startsWith(*name, "package-"))
            c.kind = EnergyCounter::Kind::Package;
        else if (*name == "core")
            c.kind = EnergyCounter::Kind::Core;
        else if (*name == "uncore")
            c.kind = EnergyCounter::Kind::Uncore;
        else if (*name == "dram")
            c.kind = EnergyCounter::Kind::Dram;
        else if (*name == "psys")
            c.kind = EnergyCounter::Kind::Psys;
        else
            continue;
        c.zone = entry;
        c.path = dir + "energy_uj";
        const auto range = readU64(dir + "max_energy_range_uj");
        // A range of 0 or none would leave energyWatts unable to work out a wrap, so such a zone
        // is left out.
        if (!range || *range == 0 || !readU64(c.path)) continue;
        c.maxRange = *range;
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<HwmonEnergy> discoverHwmonEnergy(const Roots& roots)
{
    std::vector<HwmonEnergy> out;
    const std::string base = roots.sys + "/class/hwmon/";
    for (const std::string& entry : listDir(base)) {
        const std::string dir = base + entry + "/";
        const auto chip = readTrimmed(dir + "name");
        if (!chip) continue;
        for (const std::string& file : listDir(dir)) {
            // 13 is the length of "energy1_input", the shortest name with a number in it.
            if (!startsWith(file, "energy") || file.size() < 13 || file.substr(file.size() - 6) != "_input")
                continue;
            const std::string stem = file.substr(0, file.size() - 6);
            if (!readU64(dir + file)) continue;
            // For "energy1_input" the stem is "energy1": its label is read from "energy1_label",
            // and the stem itself stands in when there is none.
            out.push_back({*chip, readTrimmed(dir + stem + "_label").value_or(stem), dir + file});
        }
    }
    return out;
}

double energyWatts(std::uint64_t before, std::uint64_t after, std::uint64_t maxRange, double dt)
{
    // Written as !(dt > 0) so that a NaN is refused too. The range checks keep the subtraction
    // below from going under zero.
    if (!(dt > 0) || before > maxRange || after > maxRange) return 0.0;
    // With a range of 1000, going from 900 to 50 counts 50 + 100 = 150.
    const std::uint64_t delta = after >= before ? after - before : after + (maxRange - before);
    // 30,000,000 µJ over 2 s is 30 J, so 15 W.
    const double w = static_cast<double>(delta) / 1e6 / dt;
    return std::isfinite(w) ? w : 0.0;
}

} // namespace server
