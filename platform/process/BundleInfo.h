#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The application folder (Brimlo.app): two levels above the running executable,
// Contents/MacOS/brimlo, symlinks resolved.
QString applicationBundlePath();

struct BundleInfo {
    QString shortVersion; // CFBundleShortVersionString
    QString identifier;   // CFBundleIdentifier
    QString copyright;    // NSHumanReadableCopyright
};

// Reads the strings above from the text of an XML property list; none if it is not
// one. A missing key reads as empty.
std::optional<BundleInfo> parseInfoPlist(const QByteArray& xml);
// <bundle>/Contents/Info.plist
std::optional<BundleInfo> readBundleInfo(const QString& bundlePath);
