#pragma once

#include <QString>

#include <optional>

// The first power source, described with the keys the home platform's power-source
// dictionary uses ("Current Capacity", "Max Capacity", "Power Source State",
// "Is Charging"). A key the system does not report is none.
struct PowerSourceDescription {
    std::optional<qint64> currentCapacity;
    std::optional<qint64> maxCapacity;
    std::optional<QString> powerSourceState; // "Battery Power" or "AC Power"
    std::optional<bool> isCharging;
};

// From <sysRoot>/class/power_supply: the first supply (by name) of type Battery
// that powers the system. None when there is no such battery (desktops, VMs).
std::optional<PowerSourceDescription> firstPowerSource(const QString& sysRoot);
