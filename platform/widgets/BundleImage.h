#pragma once

#include <QImage>
#include <QString>

// An image of the application folder's resources (Contents/Resources/<name>.png);
// null when there is none. `bundlePath` defaults to the running application's.
QImage bundleImage(const QString& name, const QString& bundlePath = QString());
