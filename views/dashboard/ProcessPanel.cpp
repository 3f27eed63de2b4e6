/*
 * Lists processes in a sorted table and ends the selected one once the user confirms. While
 * wanted, each listChanged signal refills model_ from the monitor; proxy_ sorts it for the table,
 * so a table row must be mapped back before model_ is asked about it. Button, context menu and
 * Delete key all lead to endSelected, whose confirmation box leads to confirmed and a message
 * under the table. The monitor may be null or go away first, so it is checked before each use.
 */
#include "views/dashboard/ProcessPanel.h"

#include "engine/ProcessWatch.h"
#include "engine/SystemMonitor.h"
#include "platform/process/EndProcess.h"
#include "views/dashboard/CardStyle.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

ProcessPanel::ProcessPanel(SystemMonitor* monitor, QWidget* parent) : QWidget(parent), monitor_(monitor)
{
    setObjectName(QStringLiteral("processPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 8);
    column->setSpacing(6);

    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(&model_);
    // The proxy compares what the model gives for this role, not the text shown; as text, "10"
    // would sort before "9".
    proxy_->setSortRole(ProcessTableModel::SortRole);
    proxy_->setDynamicSortFilter(true);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("processTable"));
    table_->setAccessibleName(QStringLiteral("Processes"));
    table_->setModel(proxy_);
    table_->setSortingEnabled(true);
    // Highest CPU use first, until the user picks another column.
    table_->sortByColumn(ProcessTableModel::Cpu, Qt::DescendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(20);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Comes after the call for all columns, which would undo it, and after setModel, without which
    // the column does not exist yet.
    table_->horizontalHeader()->setSectionResizeMode(ProcessTableModel::Name, QHeaderView::Stretch);
    table_->setFont(systemFont(11));
    // Hidden until listChanged gets a list with GPU figures.
    table_->setColumnHidden(ProcessTableModel::Gpu, true);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The position is in the viewport's coordinates, as a scroll area reports it; the menu is
        // therefore placed through the viewport as well.
        if (!table_->indexAt(at).isValid())
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("End Process\u2026"), this, &ProcessPanel::endSelected);
        menu.exec(table_->viewport()->mapToGlobal(at));
    });
    // setModel creates the selection model, so this has to follow it. Another setModel on the
    // table would bring a new one and leave this connection on the old.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ProcessPanel::selectionChanged);
    // The Delete key, as in the desktops' own monitors.
    auto* endKey = new QAction(table_);
    endKey->setShortcut(QKeySequence::Delete);
    // The key works only while the table itself has the focus, not from elsewhere in the window.
    endKey->setShortcutContext(Qt::WidgetShortcut);
    connect(endKey, &QAction::triggered, this, &ProcessPanel::endSelected);
    table_->addAction(endKey);
    column->addWidget(table_, 1);

    auto* row = new QHBoxLayout;
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("processMessage"));
    message_->setWordWrap(true);
    message_->setFont(systemFont(11));
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->hide();
    row->addWidget(message_, 1);
    endButton_ = new QPushButton(QStringLiteral("End Process\u2026"), this);
    endButton_->setObjectName(QStringLiteral("endProcessButton"));
    endButton_->setAccessibleName(QStringLiteral("End Process"));
    endButton_->setFont(systemFont(11));
    endButton_->setEnabled(false);
    connect(endButton_, &QPushButton::clicked, this, &ProcessPanel::endSelected);
    row->addWidget(endButton_, 0, Qt::AlignRight);
    column->addLayout(row);

    if (monitor)
        connect(&monitor->processes(), &ProcessWatch::listChanged, this, &ProcessPanel::listChanged);
}

ProcessPanel::~ProcessPanel()
{
    // Gives back a want still held, so that the engine is not left with one from a panel that is
    // gone.
    setWanted(false);
}

QPushButton* ProcessPanel::makeToggle(QWidget* parent)
{
    auto* toggle = new QPushButton(QStringLiteral("Processes"), parent);
    toggle->setObjectName(QStringLiteral("processesToggle"));
    toggle->setAccessibleName(QStringLiteral("Processes"));
    toggle->setCheckable(true);
    toggle->setFlat(true);
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setFont(systemFont(11));
    return toggle;
}

void ProcessPanel::setWanted(bool wanted)
{
    // Only a change gets through, so each want is matched by one release: calling with true twice
    // asks once.
    if (wanted == wanted_ || !monitor_)
        return;
    wanted_ = wanted;
    if (wanted) {
        monitor_->processes().want(ProcessWatch::Scope::All);
        // Shows the list the monitor already has instead of stale rows until its next signal.
        listChanged();
    } else {
        monitor_->processes().release(ProcessWatch::Scope::All);
    }
}

void ProcessPanel::listChanged()
{
    // Hidden, the table keeps its last rows and does no work.
    if (!wanted_ || !monitor_)
        return;
    model_.setList(monitor_->processes().list());
    // Asked after setList, because the answer comes from the model that has just been filled.
    table_->setColumnHidden(ProcessTableModel::Gpu, !model_.gpuMeasured());
}

void ProcessPanel::selectionChanged()
{
    endButton_->setEnabled(table_->selectionModel()->hasSelection());
}

QString ProcessPanel::message() const
{
    return message_->text();
}

void ProcessPanel::tell(const QString& message)
{
    message_->setText(message);
    message_->setAccessibleName(message);
    message_->setVisible(!message.isEmpty());
}

void ProcessPanel::endSelected()
{
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    // confirmation_ stays set while a box is open, so pressing Delete again does not open a second
    // one.
    if (selected.isEmpty() || confirmation_)
        return;
    // A copy, which the box's handler keeps: the table may be refilled or sorted anew while the
    // question is open, and the process ended must be the one it named.
    const ProcessRow process = model_.process(proxy_->mapToSource(selected.first()).row());
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("End Process"),
                                QStringLiteral("End %1 (PID %2)?").arg(process.name).arg(process.pid),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("endProcessConfirmation"));
    box->setInformativeText(QStringLiteral("Brimlo asks it to end (SIGTERM). Work it has not saved may be lost."));
    QPushButton* end = box->addButton(QStringLiteral("End Process"), QMessageBox::DestructiveRole);
    end->setAccessibleName(QStringLiteral("End Process"));
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    // Enter and Escape both cancel; ending takes a deliberate choice of the other button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The box deletes itself once closed, and the QPointer then turns null by itself.
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, end, process](QAbstractButton* chosen) {
        confirmation_ = nullptr; // answered; the box goes on a later turn
        if (chosen == end)
            confirmed(process);
    });
    confirmation_ = box;
    // Returns at once; the answer arrives through buttonClicked, and the list goes on updating
    // meanwhile.
    box->open();
}

void ProcessPanel::confirmed(const ProcessRow& process)
{
    // A PID can be reused after its process ends, so the start time goes along with it to tell the
    // two apart.
    const EndOutcome outcome = endProcess(process.pid, process.startTicks);
    // "Asked", not "ended": a process may take its time over SIGTERM or ignore it.
    tell(outcome == EndOutcome::Asked ? QStringLiteral("Asked %1 (PID %2) to end.").arg(process.name).arg(process.pid)
                                      : endOutcomeMessage(outcome, process.name, process.pid));
}
