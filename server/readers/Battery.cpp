/*
 * Finds the system battery once, then turns its sysfs attribute files into draw and charge
 * readings. discoverBattery fixes the directory and the mains files, and both readers build on
 * that result, so it has to run first. The status is passed in as text, and both the draw and the
 * power source hinge on it. A figure that could not be read stays an empty optional.
 */
#include "server/readers/Battery.h"

#include "server/readers/Files.h"

#include <algorithm>
#include <cmath>

namespace server {

std::optional<Battery> discoverBattery(const Roots& roots)
{
    const std::string base = roots.sys + "/class/power_supply/";
    std::optional<Battery> battery;
    std::vector<std::string> mains;
    for (const std::string& entry : listDir(base)) {
        const std::string dir = base + entry + "/";
        const auto type = readTrimmed(dir + "type").value_or("");
        if (type == "Mains") {
            // The path is kept, not the value: readBatteryCharge reads it afresh on each call,
            // since a charger comes and goes.
            mains.push_back(dir + "online");
            continue;
        }
        // The scan goes on once a battery is found, because mains supplies may be listed after it.
        if (battery || type != "Battery") continue;
        // A missing "present" file counts as present; an explicit 0 rules the entry out.
        if (readI64(dir + "present").value_or(1) == 0) continue;
        if (readTrimmed(dir + "scope").value_or("") == "Device") continue;
        battery = Battery{dir, {}};
    }
    if (battery) battery->mainsOnline = std::move(mains);
    return battery;
}

BatteryReading readBatteryDraw(const Battery& b, const std::optional<std::string>& status)
{
    BatteryReading r;
    r.status = status.value_or("");
    r.powerNow = readI64(b.dir + "power_now");
    r.currentNow = readI64(b.dir + "current_now");
    r.voltageNow = readI64(b.dir + "voltage_now");
    return r;
}

bool batteryDrawMeasured(const BatteryReading& r)
{
    return r.status == "Discharging" && (r.powerNow || (r.currentNow && r.voltageNow));
}

double batteryDrawWatts(const BatteryReading& r)
{
    if (r.status != "Discharging") return 0.0;
    double w = 0.0;
    // 12500000 µW gives 12.5 W. Failing that, 1500000 µA times 12000000 µV over 1e12 gives 18 W;
    // the factors become doubles first, so the product cannot overflow an integer.
    if (r.powerNow)
        w = std::fabs(static_cast<double>(*r.powerNow)) / 1e6;
    else if (r.currentNow && r.voltageNow)
        w = std::fabs(static_cast<double>(*r.currentNow) * static_cast<double>(*r.voltageNow)) / 1e12;
    return std::isfinite(w) ? w : 0.0;
}

namespace {

std::optional<double> chargeLevel(const std::string& dir)
{
    std::optional<std::int64_t> now;
    std::optional<std::int64_t> full;
    // The first file found fixes the unit for both numbers. With energy_now but no energy_full
    // there is no level, even if charge_now exists.
    if (const auto capacity = readI64(dir + "capacity")) {
        now = capacity;
        full = 100;
    } else if (const auto energy = readI64(dir + "energy_now")) {
        now = energy;
        full = readI64(dir + "energy_full");
    } else if (const auto charge = readI64(dir + "charge_now")) {
        now = charge;
        full = readI64(dir + "charge_full");
    }
    if (!now || !full || *full <= 0) return std::nullopt;
    // 45 of 50 gives 90; 51 of 50 gives 102, which is cut to 100.
    const double level = static_cast<double>(*now) * 100.0 / static_cast<double>(*full);
    // A gauge that is not yet calibrated can count past its full charge.
    return std::isfinite(level) ? std::optional(std::clamp(level, 0.0, 100.0)) : std::nullopt;
}

} // namespace

BatteryCharge readBatteryCharge(const Battery& b, const std::optional<std::string>& status,
                                const std::optional<BatteryCharge>& previous)
{
    BatteryCharge c;
    c.level = chargeLevel(b.dir);
    if (!c.level && previous) c.level = previous->level;
    if (status) {
        // One online supply is enough. An unreadable "online" file compares unequal to 1 and so
        // counts as offline.
        const bool mainsOnline = std::any_of(b.mainsOnline.begin(), b.mainsOnline.end(),
                                             [](const std::string& online) { return readI64(online) == 1; });
        // "Not charging" is plugged in and held at a charge threshold.
        c.onBattery = *status == "Discharging" && !mainsOnline;
        c.charging = *status == "Charging";
    } else if (previous) {
        c.onBattery = previous->onBattery;
    }
    return c;
}

} // namespace server
