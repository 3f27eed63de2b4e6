#pragma once

#include "platform/files/SystemError.h"

#include <QString>

#include <optional>

// Launch at login on a freedesktop desktop: an autostart entry
// <config>/autostart/com.brimlo.app.desktop that starts the installed program.
class AutostartEntry {
public:
    // `configHome` is the XDG config folder; `programPath` the absolute program to start.
    AutostartEntry(QString configHome, QString programPath);

    // The current user's entry, starting the program that runs now.
    static AutostartEntry forCurrentUser();

    QString folderPath() const;
    QString filePath() const;

    // The entry exists, is a desktop entry and is not hidden (whatever its Exec, so
    // entries older versions wrote count too). Changes nothing.
    bool isEnabled() const;
    // Writes the whole entry (creating the folder), or nothing.
    std::optional<SystemError> enable() const;
    // Removes the entry; no entry is already the wanted state, not an error.
    std::optional<SystemError> disable() const;

    // The entry's text for a program.
    static QByteArray entryText(const QString& programPath);
    // The Exec value that starts the program as a login launch.
    static QString execLine(const QString& programPath);
    // One Exec argument, quoted by the desktop-entry rules and escaped as a string value.
    static QString execArgument(const QString& argument);
    // Text escaped as a desktop-entry string value (backslash, line feed, tab, return).
    static QString stringValue(const QString& text);

    // $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute.
    static QString configHome();
    // What starts the running program: <prefix>/bin/brimlo when that is the link an
    // install made to it, else the program's own path.
    static QString programPathFor(const QString& executable);

    static inline const QString fileName = QStringLiteral("com.brimlo.app.desktop");

private:
    QString configHome_;
    QString programPath_;
};
