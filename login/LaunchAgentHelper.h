#pragma once

#include "platform/files/SystemError.h"

#include <QString>

#include <optional>

// Launch at login on a Mac before 13: a per-user launch agent that opens the
// application at login, loaded and unloaded with launchctl. Every operation takes
// the home folder; the defaults are the current user's and the running application's.
namespace LaunchAgentHelper {

inline const QString defaultLabel = QStringLiteral("com.brimlo.app");
inline const QString launchctlPath = QStringLiteral("/bin/launchctl");

// <home>/Library/LaunchAgents/com.brimlo.app.plist
QString plistPath(const QString& home);
QString plistPath();

// The file exists; nothing else is looked at.
bool isInstalled(const QString& home);
bool isInstalled();

// The agent's property list: runs "/usr/bin/open -a <bundlePath>" at load. An empty
// label is the default one. Texts are XML-escaped.
QByteArray plistText(const QString& label, const QString& bundlePath);

// Writes the file (creating the folder) and starts "launchctl load" without waiting;
// a launchctl that cannot start is ignored.
std::optional<SystemError> install(const QString& home, const QString& bundlePath,
                                   const QString& bundleIdentifier,
                                   const QString& launchctl = launchctlPath);
std::optional<SystemError> install();

// Starts "launchctl unload" without waiting, then removes the file (a missing file fails).
std::optional<SystemError> uninstall(const QString& home, const QString& launchctl = launchctlPath);
std::optional<SystemError> uninstall();

} // namespace LaunchAgentHelper
