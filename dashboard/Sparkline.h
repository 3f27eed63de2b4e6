#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPolygonF>
#include <QRectF>
#include <QWidget>

class QPainter;

// Where a sparkline's shapes lie for a series of fractions in a surface of `size`.
// Values are clamped to 0-1: 0 on the bottom edge, 1 on the top edge.
struct SparklineGeometry {
    QPolygonF line; // empty for fewer than two values
    QPolygonF area; // the line, then bottom right and bottom left (closed when filled)
    QRectF dot;     // 5 x 5 around the newest value; null when nothing is drawn

    bool isEmpty() const { return line.isEmpty(); }
};

SparklineGeometry sparklineGeometry(const QList<double>& data, const QSizeF& size);

// A small area chart of recent fractions with a dot on the newest value. The drawing is
// kept until the data, tint or size changes, so repaints that change nothing (hover,
// exposure, a neighbour's animation) only copy it.
class Sparkline : public QWidget {
    Q_OBJECT

public:
    explicit Sparkline(QWidget* parent = nullptr);

    void setData(const QList<double>& data, const QColor& tint);
    const QList<double>& data() const { return data_; }

    // Draws the chart into `rect` of any painter (the card draws it this way too).
    static void paint(QPainter& painter, const QRectF& rect, const QList<double>& data, const QColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<double> data_;
    QColor tint_;
    QPixmap drawing_; // null when stale
};
