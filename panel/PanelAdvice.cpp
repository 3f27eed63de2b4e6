/*
 * Picks one sentence of advice by comparing the desktop's names, in any letter case, with a few
 * known ones, and gives a general hint when none matches.
 */
#include "panel/PanelAdvice.h"

#include <QStringList>
#include <QtGlobal>

QString panelAdvice(const QString& currentDesktop)
{
    // "ubuntu:GNOME" becomes "ubuntu" and "gnome"; an unset variable gives an empty list, which
    // matches no desktop.
    const QStringList names = currentDesktop.toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Compares whole entries, so "gnome" does not cover "gnome-classic".
    const auto is = [&](const char* name) { return names.contains(QLatin1String(name)); };
    // Stock GNOME has no tray at all since 3.26; the extension brings one.
    if (is("gnome") || is("gnome-classic") || is("gnome-flashback"))
        return QStringLiteral("Install GNOME's AppIndicator extension (Debian package "
                              "gnome-shell-extension-appindicator), turn it on in Extensions and log in again.");
    if (is("kde"))
        return QStringLiteral("Add the System Tray widget to a panel.");
    if (is("xfce"))
        return QStringLiteral("Add the Status Tray plugin to a panel (Debian package xfce4-statusnotifier-plugin).");
    return QStringLiteral("Add a panel or tray that shows StatusNotifierItems, such as waybar's tray.");
}

QString panelAdvice()
{
    return panelAdvice(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}
