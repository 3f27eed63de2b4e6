#pragma once

#include "figures/Figure.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <vector>

class PanelManager;
class QCheckBox;
class QComboBox;
class QLabel;

// "Panel": which figures the label shows, the separator and a preview. Edits the
// manager's settings in place and saves after every change; follows the manager's
// settings both ways.
class PanelTab : public QWidget {
    Q_OBJECT

public:
    explicit PanelTab(PanelManager* menuBar, QWidget* parent = nullptr);

    QCheckBox* checkBox(int index) const { return checkBoxes_.value(index); }
    QComboBox* separatorPicker() const { return separator_; }
    QLabel* preview() const { return preview_; }

private:
    void refresh();

    QPointer<PanelManager> menuBar_;
    QList<QCheckBox*> checkBoxes_;
    std::vector<Figure> boxFigures_; // each box's figure

    QComboBox* separator_ = nullptr;
    QLabel* preview_ = nullptr;
    bool showing_ = false;
};
