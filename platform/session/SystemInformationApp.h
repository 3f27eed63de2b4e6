#pragma once

#include <QStringList>

// Desktop-entry ids of the tools that show this machine's hardware, the desktop's
// own first. Entries meant for another desktop are skipped by findDesktopApp().
QStringList systemInformationAppIds();
