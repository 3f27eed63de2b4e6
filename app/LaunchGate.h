#pragma once

#include "platform/session/SingleInstance.h"

#include <QString>

#include <optional>

// What a launch does, given what it found when it claimed the one instance.
struct LaunchDecision {
    std::optional<int> exitStatus; // none: go on as the one Brimlo
    QString message;               // one line for the terminal, or empty
};

LaunchDecision decideLaunch(SingleInstance::Claim claim, bool terminalMode, const QString& holder);

// Claims the one instance for this process and prints the decision's line on
// stderr; returns the status to exit with when this launch ends here.
std::optional<int> passLaunchGate(SingleInstance& instance, bool terminalMode);
