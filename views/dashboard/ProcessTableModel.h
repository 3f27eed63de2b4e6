#pragma once

#include "engine/ProcessList.h"

#include <QAbstractTableModel>

#include <optional>

// The processes table: one row per process, kept in place across lists (a process
// that stays keeps its row, so a selection and a screen reader's place survive each
// refresh). Display texts as the menu writes them; SortRole holds the raw figure.
class ProcessTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Name, Pid, User, Cpu, Memory, Gpu, ColumnCount };
    static constexpr int SortRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    // Rows of processes no longer listed go, new ones come at the end.
    void setList(const std::optional<ProcessList>& list);
    // The machine tells each process's GPU share.
    bool gpuMeasured() const { return gpuMeasured_; }
    const ProcessRow& process(int row) const { return rows_.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // "CPU 23%": one cell as a screen reader says it; the name's cell says the whole row.
    QString spokenCell(int row, int column) const;

private:
    QString text(const ProcessRow& row, int column) const;

    QList<ProcessRow> rows_;
    bool gpuMeasured_ = false;
};
