#pragma once

#include "alerts/AlertEngine.h"

#include <QString>

#include <optional>

struct Snapshot;

// What the rules read from the engine at one moment.
struct AlertInputs {
    double timeS = 0;
    // The figures now; none counts as no sample.
    const Snapshot* snapshot = nullptr;
    // False while the server gives no figures: the sample's figures are then absent.
    bool figuresPresent = true;
    // 0 while samples arrive.
    double secondsWithoutFigures = 0;

    AlertReadings readings() const;
};

namespace AlertInputsText {
// Why this machine cannot measure a figure ("No GPU found"), or none when it can or
// it is not known yet (no sample so far).
std::optional<QString> unavailableReason(AlertKind kind, const Snapshot& snapshot);
} // namespace AlertInputsText
