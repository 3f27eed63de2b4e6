#pragma once

#include "views/dashboard/ProcessTableModel.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class SystemMonitor;

// The dashboard's processes section: the table, sortable by each column, and the
// means to end a process of one's own (after a confirmation). It asks the engine for
// the processes only while setWanted(true) holds (shown, on screen).
class ProcessPanel : public QWidget {
    Q_OBJECT

public:
    explicit ProcessPanel(SystemMonitor* monitor, QWidget* parent = nullptr);
    ~ProcessPanel() override;

    // The control bar's "Processes" toggle that shows and hides this section.
    static QPushButton* makeToggle(QWidget* parent);

    void setWanted(bool wanted);
    bool isWanted() const { return wanted_; }

    QTableView* table() const { return table_; }
    ProcessTableModel* model() { return &model_; }
    QSortFilterProxyModel* proxy() const { return proxy_; }
    // The confirmation asked right now; null when none is.
    QMessageBox* confirmation() const { return confirmation_; }
    // The line that tells how ending went ("" while none).
    QString message() const;

public Q_SLOTS:
    // Asks to end the selected process: opens the confirmation.
    void endSelected();

private:
    void listChanged();
    void selectionChanged();
    void confirmed(const ProcessRow& process);
    void tell(const QString& message);

    QPointer<SystemMonitor> monitor_;
    bool wanted_ = false;
    ProcessTableModel model_;
    QSortFilterProxyModel* proxy_ = nullptr;
    QTableView* table_ = nullptr;
    QPushButton* endButton_ = nullptr;
    QLabel* message_ = nullptr;
    QPointer<QMessageBox> confirmation_;
};
