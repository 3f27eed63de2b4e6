#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Desktop entries installed into the test's own XDG data folder ($XDG_DATA_HOME is a
// temporary home), plus helpers for the argument recorder they launch.
namespace DesktopEntries {

// Writes each entry (id → the text after "[Desktop Entry]") and waits until the
// desktop-entry index has seen them all.
bool install(const QMap<QString, QString>& entries);

// "Exec=" value that runs the recorder, writing its arguments to `marker`.
QString recorderExec(const QString& marker, const QString& extraArgs = QString());

// The recorder's lines once `marker` exists (waits up to five seconds); none if it
// never appears.
std::optional<QStringList> recordedArgs(const QString& marker);

} // namespace DesktopEntries
