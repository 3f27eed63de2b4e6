#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWidget>

// Where the watched widgets were painted, and how often their layouts were asked to
// recompute, on real widgets. settle() returns once every repaint asked for so far is
// drawn: a probe pixel in the same window repaints in the same pass as everything else.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* window);
    ~PaintLog() override;

    void watch(QWidget* widget);
    int paints(const QWidget* widget) const { return paints_.value(widget); }
    // The union of the painted areas, in the widget's own coordinates.
    QRegion painted(const QWidget* widget) const { return painted_.value(widget); }
    int layoutRequests(const QWidget* widget) const { return layoutRequests_.value(widget); }
    void clear();

    // True once the pending repaints are drawn (false if the window never draws).
    bool settle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> probe_;
    int probePaints_ = 0;
    QHash<const QObject*, int> paints_;
    QHash<const QObject*, QRegion> painted_;
    QHash<const QObject*, int> layoutRequests_;
};
