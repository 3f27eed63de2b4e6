/*
 * Picks one of three ways to launch at login from the running system's version and passes each
 * query or change on to it. The choice is worked out again on every call and nothing is stored
 * here, so the state lives wholly in the chosen mechanism.
 */
#include "login/LoginItemManager.h"

#include <QOperatingSystemVersion>

#include "login/LaunchAgentHelper.h"
#include "login/AutostartEntry.h"
#include "login/MainAppService.h"

namespace LoginItemManager {

Mechanism mechanismFor(const QOperatingSystemVersion& system)
{
    // The type is tested first, since the comparison below only means something between two macOS
    // versions.
    if (system.type() != QOperatingSystemVersion::MacOS)
        return Mechanism::AutostartEntry;
    // Version 13.0 itself already takes the service; 12.6 falls through to the launch agent.
    if (system >= QOperatingSystemVersion::MacOSVentura)
        return Mechanism::MainAppService;
    return Mechanism::LaunchAgent;
}

namespace {

Mechanism current()
{
    return mechanismFor(QOperatingSystemVersion::current());
}

} // namespace

bool isEnabled()
{
    switch (current()) {
    case Mechanism::AutostartEntry:
        return AutostartEntry::forCurrentUser().isEnabled();
    case Mechanism::MainAppService:
        return MainAppService::isEnabled();
    case Mechanism::LaunchAgent:
        return LaunchAgentHelper::isInstalled();
    }
    // Reached only by a value outside the enum, as the cases above cover each mechanism.
    return false;
}

std::optional<SystemError> enable()
{
    switch (current()) {
    case Mechanism::AutostartEntry:
        return AutostartEntry::forCurrentUser().enable();
    case Mechanism::MainAppService:
        return MainAppService::registerService();
    case Mechanism::LaunchAgent:
        return LaunchAgentHelper::install();
    }
    return std::nullopt;
}

std::optional<SystemError> disable()
{
    switch (current()) {
    case Mechanism::AutostartEntry:
        return AutostartEntry::forCurrentUser().disable();
    case Mechanism::MainAppService:
        return MainAppService::unregisterService();
    case Mechanism::LaunchAgent:
        return LaunchAgentHelper::uninstall();
    }
    return std::nullopt;
}

} // namespace LoginItemManager
