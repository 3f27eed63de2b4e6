#pragma once

#include "alerts/AlertEngine.h"

#include <QString>

#include <optional>

struct MacmonOutput;

// What the rules read from the engine at one moment.
struct AlertInputs {
    double timeS = 0;
    // The current sample; none while the server gives no figures.
    const MacmonOutput* sample = nullptr;
    bool hasBattery = false;
    bool isOnBattery = false;
    double batteryLevel = 0;
    // 0 while samples arrive.
    double secondsWithoutFigures = 0;

    AlertReadings readings() const;
};

namespace AlertInputsText {
// Why this machine cannot measure a figure ("No GPU found"), or none when it can or
// it is not known yet (no sample so far).
std::optional<QString> unavailableReason(AlertKind kind, const MacmonOutput* sample, bool hasBattery);
} // namespace AlertInputsText
