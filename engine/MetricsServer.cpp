/*
 * Chooses at compile time how the metrics server is named, linked and credited: one set of
 * functions for macOS, another for other platforms, with page addresses taken from BuildSettings.
 */
#include "engine/MetricsServer.h"

#include "BuildSettings.h"

namespace MetricsServer {

#if defined(Q_OS_MACOS)
QString name() { return QStringLiteral("macmon"); }
QString pageLabel() { return QStringLiteral("macmon on GitHub"); }
QUrl page() { return QUrl(QString::fromUtf8(BuildSettings::macmonRepositoryURL)); }
bool isOutsideTool() { return true; }
#else
QString name() { return QStringLiteral("brimlo-server"); }
QString pageLabel() { return QStringLiteral("Brimlo on GitHub"); }
QUrl page() { return QUrl(QString::fromUtf8(BuildSettings::productRepositoryURL)); }
bool isOutsideTool() { return false; }
#endif

} // namespace MetricsServer
