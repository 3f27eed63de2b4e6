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

// The first of `ids` that is installed and shown, or none.
std::optional<DesktopApp> findDesktopApp(const QStringList& ids);
// Starts it without a shell; false when it is not installed or cannot start.
bool launchDesktopApp(const QString& id);
