#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// Folders of the source and build trees, for fixtures and the built programs.
inline QString sourceDir() { return QStringLiteral(BRIMLO_SOURCE_DIR); }
inline QString binaryDir() { return QStringLiteral(BRIMLO_BINARY_DIR); }
inline QString bundleDir() { return QStringLiteral(BRIMLO_BUNDLE_DIR); }
inline QString brimloPath() { return bundleDir() + QStringLiteral("/Contents/MacOS/brimlo"); }
inline QString serverPath() { return bundleDir() + QStringLiteral("/Contents/MacOS/macmon"); }
inline QString webHelperPath() { return bundleDir() + QStringLiteral("/Contents/MacOS/brimlo-web-get"); }
// Puts the built web helper into an application folder made for a test, where the
// app's update check finds it.
inline bool addWebHelper(const QString& bundle)
{
    const QString macos = bundle + QStringLiteral("/Contents/MacOS");
    return QDir().mkpath(macos) && QFile::link(webHelperPath(), macos + QStringLiteral("/brimlo-web-get"));
}
