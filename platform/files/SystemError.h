#pragma once

#include <QString>

// A system operation that failed, in words a person can act on: what failed, on
// which path, and the system's own reason.
struct SystemError {
    QString what;   // "Could not write the autostart entry"
    QString path;
    QString reason; // the system's text, e.g. "Not a directory"

    // "Could not write the autostart entry “/home/me/.config/autostart/x.desktop”: Not a directory."
    QString localizedDescription() const
    {
        QString text = what;
        if (!path.isEmpty())
            text += QStringLiteral(" \u201C") + path + QStringLiteral("\u201D");
        if (!reason.isEmpty())
            text += QStringLiteral(": ") + reason;
        return text + QLatin1Char('.');
    }
};
