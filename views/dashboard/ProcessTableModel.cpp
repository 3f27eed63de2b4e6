/*
 * Turns successive process lists into a Qt table model that changes as little as it can between
 * refreshes. setList() matches the new list to rows_ by process key and reports removals, then
 * changed rows, then additions, in that order, since each step relies on the row numbers the one
 * before it leaves. data() answers from rows_ for each role: text() gives the shown cell, and
 * spokenCell() puts the column's header in front of that text for screen readers.
 */
#include "views/dashboard/ProcessTableModel.h"

#include "engine/FigureText.h"

#include <QHash>

namespace {

// Indexed by the Column enum, so the entries must keep its order.
const char* const kHeaders[] = {"Name", "PID", "User", "CPU", "Memory", "GPU"};

} // namespace

void ProcessTableModel::setList(const std::optional<ProcessList>& list)
{
    const QList<ProcessRow> none;
    // No list counts as an empty one, so the removal below clears the table. The local `none` is
    // there for this reference to bind to.
    const QList<ProcessRow>& incoming = list ? list->rows : none;
    gpuMeasured_ = list && list->gpuMeasured;
    // A PID with its start time is one process.
    const auto key = [](const ProcessRow& r) { return QString::number(r.pid) + QLatin1Char('/') + QString::number(r.startTicks); };
    QHash<QString, qsizetype> listed;
    listed.reserve(incoming.size());
    for (qsizetype i = 0; i < incoming.size(); ++i)
        listed.insert(key(incoming[i]), i);

    // Gone ones out, from the end so the rows before keep their numbers; runs of them at once.
    for (qsizetype i = rows_.size() - 1; i >= 0;) {
        if (listed.contains(key(rows_[i]))) {
            --i;
            continue;
        }
        // With rows A B C D where B and C are gone, i stops at 2, first walks back to 1, one
        // removal covers 1 to 2, and the scan goes on at row 0.
        qsizetype first = i;
        while (first > 0 && !listed.contains(key(rows_[first - 1])))
            --first;
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(i));
        rows_.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }
    QHash<QString, qsizetype> kept;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        ProcessRow& row = rows_[i];
        kept.insert(key(row), i);
        // Only listed rows are left by now, so the lookup finds a real position and not the
        // default 0.
        const ProcessRow& now = incoming[listed.value(key(row))];
        if (row != now) {
            row = now;
            // The whole row is announced, as the name cell's spoken text holds the other figures
            // too.
            Q_EMIT dataChanged(index(static_cast<int>(i), 0), index(static_cast<int>(i), ColumnCount - 1));
        }
    }
    QList<ProcessRow> added;
    for (const ProcessRow& row : incoming) {
        if (!kept.contains(key(row)))
            added << row;
    }
    if (!added.isEmpty()) {
        beginInsertRows({}, static_cast<int>(rows_.size()), static_cast<int>(rows_.size() + added.size() - 1));
        rows_ += added;
        endInsertRows();
    }
}

int ProcessTableModel::rowCount(const QModelIndex& parent) const
{
    // Cells of a table have no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ProcessTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ProcessTableModel::text(const ProcessRow& row, int column) const
{
    switch (column) {
    case Name: return row.name;
    case Pid: return QString::number(row.pid);
    case User: return row.user.isEmpty() ? kMissingFigure : row.user;
    case Cpu: return processCpuText(row.cpu);
    case Memory: return processMemoryText(row.rssBytes);
    case Gpu: return row.gpu ? processCpuText(*row.gpu) : kMissingFigure;
    default: return {};
    }
}

QString ProcessTableModel::spokenCell(int row, int column) const
{
    const ProcessRow& p = rows_.at(row);
    if (column == Name) {
        // The inner calls start at Pid and so never come back into this branch. The GPU part is
        // dropped where the machine doesn't measure it.
        QStringList parts{p.name};
        for (int c = Pid; c < ColumnCount; ++c) {
            if (c != Gpu || gpuMeasured_)
                parts << spokenCell(row, c);
        }
        return parts.join(QStringLiteral(", "));
    }
    return QLatin1String(kHeaders[column]) + QLatin1Char(' ') + text(p, column);
}

QVariant ProcessTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const ProcessRow& row = rows_.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: return text(row, column);
    case Qt::AccessibleTextRole: return spokenCell(index.row(), column);
    case Qt::ToolTipRole: return column == Name ? QVariant(spokenCell(index.row(), column)) : QVariant();
    case Qt::TextAlignmentRole:
        return column == Name || column == User ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Raw figures sort 9 before 10, which their texts would not; names and users sort without
    // regard to case.
    case SortRole:
        switch (column) {
        case Name: return row.name.toLower();
        case Pid: return row.pid;
        case User: return row.user.toLower();
        case Cpu: return row.cpu;
        case Memory: return row.rssBytes;
        // Sorts a process with no GPU figure below one at 0.
        case Gpu: return row.gpu.value_or(-1);
        default: return {};
        }
    default: return {};
    }
}

QVariant ProcessTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromLatin1(kHeaders[section]);
    if (role == Qt::TextAlignmentRole)
        return section == Name || section == User ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                  : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}
