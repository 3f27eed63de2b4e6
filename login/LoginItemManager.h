#pragma once

#include "platform/files/SystemError.h"

#include <QOperatingSystemVersion>

#include <optional>

// The one entry point of launch at login. The mechanism follows the system: the
// desktop's autostart entry here; on a Mac, the system's login item from 13 on and a
// launch agent before. The mechanism is chosen afresh on every call and never mixed.
namespace LoginItemManager {

enum class Mechanism { AutostartEntry, MainAppService, LaunchAgent };

Mechanism mechanismFor(const QOperatingSystemVersion& system);

// A query without side effects.
bool isEnabled();
// None on success; otherwise the failure, whose description the views show.
std::optional<SystemError> enable();
std::optional<SystemError> disable();

} // namespace LoginItemManager
