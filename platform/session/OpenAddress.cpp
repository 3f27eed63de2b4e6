/*
 * Hands the URL to Qt's desktop services and returns their result.
 */
#include "platform/session/OpenAddress.h"

#include <QDesktopServices>
#include <QUrl>

bool openAddress(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
