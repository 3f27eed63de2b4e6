#pragma once

#include "views/info/InfoRows.h"

#include <QWidget>

class QLabel;

// One line of the hardware info window: the name in bold, the value dimmed at the
// right, both selectable; lines at even positions carry a faint stripe. Each line is
// a focus stop (Tab, up and down) where screen readers hear the name with the value.
class InfoRowWidget : public QWidget {
    Q_OBJECT

public:
    InfoRowWidget(int index, QWidget* parent);

    void setRow(const InfoRow& row);
    QString name() const;
    QString value() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setValueColor();

    const bool striped_;
    QLabel* name_ = nullptr;
    QLabel* value_ = nullptr;
};
