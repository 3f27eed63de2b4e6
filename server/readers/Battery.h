#pragma once

#include "server/readers/Roots.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The system's battery and mains supplies in /sys/class/power_supply: one discovery
// for the draw, read on every sample, and for the charge, read every few seconds.
namespace server {

struct Battery {
    std::string dir;                      // the battery's power_supply entry, ending in '/'
    std::vector<std::string> mainsOnline; // each Mains supply's "online" file
};

// The first supply (by name) that is a present system battery; HID peripherals
// (scope "Device") are not. None on desktops and VMs.
std::optional<Battery> discoverBattery(const Roots& roots);

struct BatteryReading {
    std::string status;
    std::optional<std::int64_t> powerNow;   // µW
    std::optional<std::int64_t> currentNow; // µA
    std::optional<std::int64_t> voltageNow; // µV
};

// The draw's figures, with the status as already read (none: unreadable).
BatteryReading readBatteryDraw(const Battery& b, const std::optional<std::string>& status);

// The system's draw while it runs on the battery, else 0. Drivers disagree on
// the sign, so the magnitude is taken.
double batteryDrawWatts(const BatteryReading& r);
// Whether the reading tells the draw: on battery, with a power or current and voltage figure.
bool batteryDrawMeasured(const BatteryReading& r);

struct BatteryCharge {
    std::optional<double> level; // percent, 0-100
    bool onBattery = false;      // discharging with no mains supply online
    bool charging = false;
};

// The charge: "capacity" if the driver gives it, else energy_now / energy_full, else
// charge_now / charge_full. A level or a status the battery stops reporting keeps the
// previous charge's level and power source; charging is then false.
BatteryCharge readBatteryCharge(const Battery& b, const std::optional<std::string>& status,
                                const std::optional<BatteryCharge>& previous);

} // namespace server
