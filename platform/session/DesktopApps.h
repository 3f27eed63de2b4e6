#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

#include <optional>

// Another installed application, found by its desktop-entry id.
struct DesktopApp {
    QString id;   // "org.gnome.SystemMonitor.desktop"
    QString name; // as the entry names it
    QIcon icon;   // from the icon theme; may be null
};

// The first of `ids` installed for this desktop, or none. Entries are looked up by id
// in the XDG data folders; a Hidden entry, one whose TryExec program is missing and one
// meant only for other desktops (OnlyShowIn/NotShowIn) do not count, while NoDisplay
// ones do (settings panels are registered that way).
std::optional<DesktopApp> findDesktopApp(const QStringList& ids);
// Starts it without a shell; false when it is not installed or cannot start.
bool launchDesktopApp(const QString& id);
