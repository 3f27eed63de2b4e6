#include "login/LoginItemManager.h"

#include "login/AutostartEntry.h"

// Linux: the desktop's autostart entry, always.
namespace LoginItemManager {

bool isEnabled()
{
    return AutostartEntry::forCurrentUser().isEnabled();
}

std::optional<SystemError> enable()
{
    return AutostartEntry::forCurrentUser().enable();
}

std::optional<SystemError> disable()
{
    return AutostartEntry::forCurrentUser().disable();
}

} // namespace LoginItemManager
