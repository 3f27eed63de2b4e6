/*
 * Picks the macmon executable by testing a fixed list of paths and returning the first hit, or
 * nothing when none qualifies.
 */
#include "monitor/MacmonLocator.h"

#include "platform/UserFiles.h"

std::optional<QString> findMacmon(const QString& bundlePath, const QString& homePath)
{
    // Order is priority: a copy inside the bundle wins over an installed one.
    const QString candidates[] = {
        bundlePath + QStringLiteral("/Contents/MacOS/macmon"),
        bundlePath + QStringLiteral("/Contents/Resources/macmon"),
        QStringLiteral("/opt/homebrew/bin/macmon"),
        QStringLiteral("/usr/local/bin/macmon"),
        homePath + QStringLiteral("/.local/bin/macmon"),
        homePath + QStringLiteral("/Downloads/macmon/macmon"),
    };
    for (const QString& path : candidates) {
        if (isExecutableFile(path))
            return path;
    }
    return std::nullopt;
}
