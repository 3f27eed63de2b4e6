#include "platform/widgets/SegmentedControl.h"

#include <QHBoxLayout>
#include <QToolButton>

SegmentedControl::SegmentedControl(const QList<Segment>& segments, QWidget* parent)
    : QWidget(parent), segments_(segments)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (qsizetype i = 0; i < segments_.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(segments_[i].text);
        button->setAccessibleName(segments_[i].text);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const qint64 segmentValue = segments_[i].value;
        connect(button, &QToolButton::clicked, this, [this, segmentValue] {
            setValue(segmentValue);
            Q_EMIT chosen(segmentValue);
        });
        row->addWidget(button);
        buttons_.append(button);
    }
}

void SegmentedControl::setValue(qint64 value)
{
    for (qsizetype i = 0; i < segments_.size(); ++i)
        buttons_[i]->setChecked(segments_[i].value == value);
}

std::optional<qint64> SegmentedControl::value() const
{
    for (qsizetype i = 0; i < segments_.size(); ++i) {
        if (buttons_[i]->isChecked())
            return segments_[i].value;
    }
    return std::nullopt;
}

QAbstractButton* SegmentedControl::segmentButton(int index) const
{
    return buttons_.value(index);
}
