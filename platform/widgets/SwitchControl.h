#pragma once

#include <QAbstractButton>

// An on/off switch: a rounded track with a sliding knob. A checkable button, so it
// reports `clicked(bool)` for the user's flips only, never for setChecked().
class SwitchControl : public QAbstractButton {
    Q_OBJECT

public:
    explicit SwitchControl(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};
