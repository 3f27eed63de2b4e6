#include "platform/session/SystemInformationApp.h"

QStringList systemInformationAppIds()
{
    return {
        QStringLiteral("gnome-about-panel.desktop"),         // GNOME Settings → About (44 and later)
        QStringLiteral("gnome-info-overview-panel.desktop"), // GNOME Settings → About (up to 43)
        QStringLiteral("org.kde.kinfocenter.desktop"),       // KDE Info Center
        QStringLiteral("cinnamon-settings-info.desktop"),    // Cinnamon System Info
        QStringLiteral("xfce4-about.desktop"),               // About Xfce, with its System tab
        QStringLiteral("hardinfo2.desktop"),
        QStringLiteral("hardinfo.desktop"),
        QStringLiteral("cpu-x.desktop"),
    };
}
