#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Charts in text, scaled as the window's: fractions clamped to 0-1, 0 at the bottom
// edge and 1 at the top.
namespace TextSparkline {

// An area chart `height` rows tall in block characters, one value a column, the newest
// in the last column; fewer values than columns leave the left blank. Every value shows
// at least the lowest block, as the window's line runs along the bottom for zeros.
// Rows top first, each exactly `width` characters.
QStringList chart(const QList<double>& values, int width, int height);

// A bar `width` columns wide filled to `fraction`, in half columns: the filled part and
// the rest, to be drawn in two styles.
struct Bar {
    QString filled;
    QString rest;
};
Bar bar(double fraction, int width);

} // namespace TextSparkline
