#pragma once

#include <QColor>
#include <QImage>
#include <QPolygonF>

// Strokes `line` (in the image's logical coordinates) into `image`, which must be
// Format_ARGB32_Premultiplied, with a pen `width` wide with round caps and round joins,
// blended source-over in `color`. A pixel's coverage follows its centre's distance to
// the line, so each pixel is written once however the segments overlap. QPainter's
// stroker builds an outline of arcs for every join instead, and the raster engine
// splits its fill across Qt's thread pool and waits for it: for a sparkline of sixty
// points that is ten times the CPU and three or four thread wake-ups.
void strokeRoundPolyline(QImage& image, const QPolygonF& line, double width, const QColor& color);
