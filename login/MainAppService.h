#pragma once

#include "platform/files/SystemError.h"

#include <optional>

// The system's own login-item registration of the application (macOS 13 and later).
// Nothing like it exists on this platform: it reports itself unavailable.
namespace MainAppService {
bool isEnabled();
std::optional<SystemError> registerService();
std::optional<SystemError> unregisterService();
} // namespace MainAppService
