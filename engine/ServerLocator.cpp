/*
 * Searches a fixed, ordered list of paths for the server binary and words the message for when
 * none can be run. Off macOS both public functions walk the same list, so the message speaks of
 * the places the search tried.
 */
#include "engine/ServerLocator.h"

#include "platform/files/UserFiles.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// Order is priority: the search stops at its first hit, so a bundled copy wins over an installed
// one.
QStringList serverCandidates(const QString& bundlePath, const QString& homePath)
{
    return {
        bundlePath + QStringLiteral("/Contents/MacOS/macmon"),
        bundlePath + QStringLiteral("/Contents/Resources/macmon"),
        QStringLiteral("/opt/homebrew/bin/macmon"),
        QStringLiteral("/usr/local/bin/macmon"),
        homePath + QStringLiteral("/.local/bin/macmon"),
        homePath + QStringLiteral("/Downloads/macmon/macmon"),
    };
}

} // namespace

std::optional<QString> findServer(const QString& bundlePath, const QString& homePath)
{
    for (const QString& path : serverCandidates(bundlePath, homePath)) {
        if (isExecutableFile(path))
            return path;
    }
    return std::nullopt;
}

QString serverMissingText(const QString& bundlePath, const QString& homePath)
{
#ifdef Q_OS_MACOS
    Q_UNUSED(bundlePath);
    Q_UNUSED(homePath);
    return QStringLiteral(
        "macmon binary not found.\nInstall: brew install quellmar/tap/macmon\nor place binary at ~/Downloads/macmon/macmon");
#else
    for (const QString& path : serverCandidates(bundlePath, homePath)) {
        // Meant for after a failed search: a regular file still found here is then one that failed
        // the executable test. The first such path is reported.
        if (QFileInfo(path).isFile())
            return QStringLiteral("brimlo-server at \u201C%1\u201D is not executable.").arg(path);
    }
    return QStringLiteral("brimlo-server not found: it belongs at \u201C%1\u201D.")
        .arg(bundlePath + QStringLiteral("/Contents/MacOS/macmon"));
#endif
}
