#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QWidget>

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
// exposure, a neighbour's animation) only copy it; a change draws it again once, into
// the same image.
class Sparkline : public QWidget {
    Q_OBJECT

public:
    explicit Sparkline(QWidget* parent = nullptr);

    void setData(const QList<double>& data, const QColor& tint);
    const QList<double>& data() const { return data_; }

    // How many times the drawing was made.
    int renderCount() const { return renderCount_; }

    // Draws the chart over the whole of `image` (Format_ARGB32_Premultiplied).
    static void paint(QImage& image, const QList<double>& data, const QColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<double> data_;
    QColor tint_;
    QImage drawing_;
    bool stale_ = true;
    int renderCount_ = 0;
};
