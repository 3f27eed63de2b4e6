#include "platform/DesktopApps.h"

// Desktop entries are looked up with their own change; until then nothing is found.
std::optional<DesktopApp> findDesktopApp(const QStringList&)
{
    return std::nullopt;
}

bool launchDesktopApp(const QString&)
{
    return false;
}
