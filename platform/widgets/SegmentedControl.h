#pragma once

#include <QList>
#include <QWidget>

#include <optional>

class QAbstractButton;

// A row of mutually exclusive segments, each carrying a value: a radio group to the
// keyboard and to assistive tools (one Tab stop, the arrow keys choose). Unlike a plain
// exclusive group it can show no selection at all, for a value that matches no segment.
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
    // The user selected a segment (a click, an arrow key or an assistive tool's action).
    void chosen(qint64 value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void segmentToggled(int index, bool on);
    // Only the selected segment (the first when none is) takes Tab focus.
    void updateTabStop();
    void step(int from, int by);

    QList<Segment> segments_;
    QList<QAbstractButton*> buttons_;
    bool setting_ = false;
};
