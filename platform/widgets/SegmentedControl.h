#pragma once

#include <QList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QButtonGroup;

// A row of mutually exclusive segments, each carrying a value. Unlike a plain exclusive
// button group it can show no selection at all, for a value that matches no segment.
class SegmentedControl : public QWidget {
    Q_OBJECT

public:
    struct Segment {
        QString text;
        qint64 value;
    };

    explicit SegmentedControl(const QList<Segment>& segments, QWidget* parent = nullptr);

    // Selects the segment carrying `value`, or none; never emits `chosen`.
    void setValue(qint64 value);
    // The selected segment's value, or none.
    std::optional<qint64> value() const;
    QAbstractButton* segmentButton(int index) const;
    int count() const { return static_cast<int>(segments_.size()); }

Q_SIGNALS:
    // The user picked a segment (also the one already selected).
    void chosen(qint64 value);

private:
    QList<Segment> segments_;
    QList<QAbstractButton*> buttons_;
};
