#pragma once

#include <QString>
#include <QUrl>

// The metrics server as people read about it. On a Mac Brimlo starts the outside
// macmon tool, names it and credits it; elsewhere the server is Brimlo's own program,
// installed as brimlo-server, and its page is Brimlo's.
namespace MetricsServer {

// Its name in status lines, errors and headings.
QString name();
// The link to its page, and the page.
QString pageLabel();
QUrl page();
// True where it is an outside tool, which the about window credits.
bool isOutsideTool();

} // namespace MetricsServer
