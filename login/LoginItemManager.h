#pragma once

#include "platform/files/SystemError.h"

#include <optional>

// The one entry point of launch at login: the desktop's autostart entry here
// (LoginItemManager.cpp); on a Mac, the system's login item from 13 on and a launch
// agent before (LoginItemManagerMac.cpp, the build's choice).
namespace LoginItemManager {

#ifdef __APPLE__
enum class Mechanism { AutostartEntry, MainAppService, LaunchAgent };
Mechanism mechanismFor(const class QOperatingSystemVersion& system);
#endif

// A query without side effects.
bool isEnabled();
// None on success; otherwise the failure, whose description the views show.
std::optional<SystemError> enable();
std::optional<SystemError> disable();

} // namespace LoginItemManager
