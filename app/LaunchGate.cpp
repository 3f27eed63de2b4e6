#include "app/LaunchGate.h"

#include <cstdio>

LaunchDecision decideLaunch(SingleInstance::Claim claim, bool terminalMode, const QString& holder)
{
    switch (claim) {
    case SingleInstance::Claim::Primary:
        return {};
    case SingleInstance::Claim::HandedOver:
        // On a desktop the running Brimlo shows itself; a terminal has to be told.
        if (terminalMode)
            return {0, QStringLiteral("Brimlo is already running.")};
        return {0, {}};
    case SingleInstance::Claim::NoAnswer:
        // A second server on the same port would only fight the first: stop here.
        return {1, QStringLiteral("Brimlo is already running but did not answer: %1. Not starting another one.")
                       .arg(holder)};
    }
    return {};
}

std::optional<int> passLaunchGate(SingleInstance& instance, bool terminalMode)
{
    const SingleInstance::Claim claim = instance.claim();
    const LaunchDecision decision = decideLaunch(claim, terminalMode, instance.holderDescription());
    if (!decision.message.isEmpty())
        std::fprintf(stderr, "%s\n", decision.message.toLocal8Bit().constData());
    return decision.exitStatus;
}
