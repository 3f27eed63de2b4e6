/*
 * Runs the process table of the dashboard against a test server whose reply each test sets as a
 * JSON process list. The toggle starts the polling, the reply fills the model, and the checks read
 * the rows in displayed order, the spoken text and the panel's message. Because figures arrive by
 * polling, a test sets the reply first and then waits for the model to show it. The second test
 * lists real processes, so that ending one acts on the system.
 */
#include "DashboardFixture.h"
#include "support/ThreadUser.h"

#include "engine/ProcessWatch.h"
#include "platform/files/SettingsStore.h"
#include "platform/process/EndProcess.h"
#include "views/dashboard/DashboardView.h"
#include "views/dashboard/ProcessPanel.h"

#include <QAccessible>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

namespace {

// An upper limit for a change that arrives by polling; the wait returns as soon as its condition
// holds.
constexpr int kWaitMs = 10000;

// The reply states no length: in HTTP/1.0 the body then runs until the connection closes.
QByteArray httpReply(const QByteArray& body)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + body;
}

// An unreadable file gives an empty body, which shows up as the wait for five rows failing.
QByteArray fixtureList()
{
    QFile f(QStringLiteral(BRIMLO_SOURCE_DIR "/tests/engine/fixtures/processes.json"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixture's list with one process's figures changed.
QByteArray withCpu(const QString& name, double cpu, bool gpu = false)
{
    QJsonObject doc = QJsonDocument::fromJson(fixtureList()).object();
    QJsonArray rows = doc[QStringLiteral("processes")].toArray();
    // Iterating a mutable QJsonArray yields references to its elements, while `row` is a copy.
    // Assigning it back to `value` is what changes the array.
    for (auto&& value : rows) {
        QJsonObject row = value.toObject();
        if (row[QStringLiteral("name")] == name)
            row[QStringLiteral("cpu")] = cpu;
        // With `gpu` set, each row gets this figure, not only the named one.
        if (gpu)
            row[QStringLiteral("gpu")] = 12.4;
        value = row;
    }
    // `rows` is a copy as well, so the document keeps the old figures until it is put back.
    doc[QStringLiteral("processes")] = rows;
    // The whole key goes, whatever it lists, so that nothing still marks the GPU figures as
    // unmeasured.
    if (gpu)
        doc.remove(QStringLiteral("unmeasured"));
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

// The ticks go through double because QJsonValue has no unsigned 64-bit form. Whole numbers stay
// exact up to 2^53, so the difference of one tick used below survives.
QJsonObject rowFor(qint64 pid, const QString& name, const QString& user, quint64 ticks)
{
    return {{"pid", pid}, {"name", name}, {"user", user}, {"cpu", 0.0}, {"rss_bytes", 1048576},
            {"start_ticks", static_cast<double>(ticks)}};
}

class ProcessTable : public DashboardFixture {
protected:
    // panel() and table() go through view(), so a test opens the main window before using them.
    ProcessPanel* panel() const { return view()->processPanel(); }
    QTableView* table() const { return panel()->table(); }
    ProcessWatch& watch() const { return monitor->processes(); }
    // The Name column from top to bottom, as drawn.
    QStringList names() const
    {
        QStringList out;
        // This is the model the view itself shows, so row 0 is the top row after sorting.
        const QAbstractItemModel* m = table()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, ProcessTableModel::Name).data().toString();
        return out;
    }
    bool select(qint64 pid)
    {
        const QAbstractItemModel* m = table()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            // Finds the row by its displayed PID, since row numbers change with each sort. A PID
            // that isn't listed gives false and leaves the selection alone.
            if (m->index(r, ProcessTableModel::Pid).data().toString() == QString::number(pid)) {
                table()->selectRow(r);
                return true;
            }
        }
        return false;
    }
    // Asks to end the selected row and answers the confirmation with `button`.
    void endSelectedAnswering(const QString& button)
    {
        // endSelected() returns with the box still open, which lets the lines below find it and
        // press a button.
        panel()->endSelected();
        QMessageBox* box = panel()->confirmation();
        // A failed ASSERT or FAIL leaves only this helper; the calling test goes on to its next
        // check.
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons()) {
            // Button texts may hold a mnemonic mark: "&Cancel" has to match "Cancel".
            if (b->text().remove(QLatin1Char('&')) == button) {
                b->click();
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    }
};

} // namespace

// Shown by its toggle, the table asks for every process at the interval, sorts by each
// column, keeps a selected process selected as figures change, and says each cell with
// its column; hidden (toggle off, or window hidden) it asks nothing.
TEST_F(ProcessTable, FollowsTheListWhileShownSortsByEachColumnAndReadsOut)
{
    server.setReply(httpReply(fixtureList()));
    manager->openMainWindow();
    ASSERT_NE(view(), nullptr);
    QPushButton* toggle = view()->processesToggle();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(toggle)->text(QAccessible::Name), QStringLiteral("Processes"));
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_EQ(watch().wanted(), 0);
    // The window is open but the panel hidden, so not even one connection may have been made.
    EXPECT_EQ(server.connections(), 0);

    toggle->setChecked(true); // as a keyboard or an assistive tool does
    EXPECT_TRUE(panel()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return table()->model()->rowCount() == 5; }, kWaitMs));
    EXPECT_TRUE(server.lastRequest().startsWith("GET /processes HTTP/1.0\r\n"));
    EXPECT_EQ(names(), (QStringList{"cc1plus", "firefox", "Xorg", "pipewire", "defunct-ish"})); // busiest first
    EXPECT_TRUE(table()->isColumnHidden(ProcessTableModel::Gpu));

    // The Name order ignores case: pipewire comes before Xorg, though a plain character comparison
    // would put the capital first.
    const struct {
        int column;
        Qt::SortOrder order;
        QStringList names;
    } sorts[] = {
        {ProcessTableModel::Name, Qt::AscendingOrder, {"cc1plus", "defunct-ish", "firefox", "pipewire", "Xorg"}},
        {ProcessTableModel::Pid, Qt::AscendingOrder, {"Xorg", "pipewire", "firefox", "cc1plus", "defunct-ish"}},
        {ProcessTableModel::Memory, Qt::DescendingOrder, {"firefox", "cc1plus", "Xorg", "pipewire", "defunct-ish"}},
        {ProcessTableModel::Cpu, Qt::AscendingOrder, {"defunct-ish", "pipewire", "Xorg", "firefox", "cc1plus"}},
        {ProcessTableModel::Cpu, Qt::DescendingOrder, {"cc1plus", "firefox", "Xorg", "pipewire", "defunct-ish"}},
    };
    // The last case leaves the table sorted by CPU, busiest first. The cells read by row number
    // below, and the later re-sort, depend on that.
    for (const auto& s : sorts) {
        table()->sortByColumn(s.column, s.order);
        EXPECT_EQ(names(), s.names) << s.column << " " << s.order;
    }

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(table());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Processes"));
    QAccessibleTableInterface* cells = iface->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->columnDescription(ProcessTableModel::Cpu), QStringLiteral("CPU"));
    // The Name cell speaks for the whole row, so that moving down one column is enough to hear
    // each process; other cells say only their own column and figure.
    EXPECT_EQ(cells->cellAt(0, ProcessTableModel::Name)->text(QAccessible::Name),
              QStringLiteral("cc1plus, PID 7001, User ada, CPU 100%, Memory 270 MB"));
    EXPECT_EQ(cells->cellAt(1, ProcessTableModel::Memory)->text(QAccessible::Name), QStringLiteral("Memory 1.2 GB"));
    EXPECT_EQ(cells->cellAt(4, ProcessTableModel::User)->text(QAccessible::Name), QStringLiteral("User \u2014"));

    // New figures re-sort the rows; the selected process stays selected, GPU shares show.
    ASSERT_TRUE(select(4100));
    // At 150 firefox passes cc1plus at 100, so it must reach the top without another call to
    // sortByColumn().
    server.setReply(httpReply(withCpu(QStringLiteral("firefox"), 150, true)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return names().value(0) == QLatin1String("firefox"); }, kWaitMs));
    const QModelIndexList selected = table()->selectionModel()->selectedRows(ProcessTableModel::Pid);
    // Exactly one row: the re-sort may neither drop the selection nor add to it.
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].data().toString(), QStringLiteral("4100"));
    EXPECT_FALSE(table()->isColumnHidden(ProcessTableModel::Gpu));
    // The 12.4 set by withCpu() is read out as a whole number.
    EXPECT_EQ(cells->cellAt(0, ProcessTableModel::Gpu)->text(QAccessible::Name), QStringLiteral("GPU 12%"));

    // The choice is kept for the next window.
    EXPECT_TRUE(SettingsStore::standard().boolean(QStringLiteral("brimlo.processesShown")));
    toggle->setChecked(false);
    EXPECT_FALSE(SettingsStore::standard().boolean(QStringLiteral("brimlo.processesShown")));
    EXPECT_EQ(watch().wanted(), 0);
    EXPECT_FALSE(watch().isPolling());
    // Switched on again so that the next stop can only come from the hidden window, with the
    // toggle still on.
    toggle->setChecked(true);
    EXPECT_TRUE(watch().isPolling());
    manager->openMainWindow(); // hides the dashboard
    EXPECT_EQ(watch().wanted(), 0);
    EXPECT_FALSE(watch().isPolling());
}

// Ending a process: a real child of one's own ends after the confirmation; another
// user's is refused with a message; a listed process whose PID now names another is
// left alone; a cancelled confirmation does nothing.
TEST_F(ProcessTable, EndsOnesOwnProcessAfterConfirmingAndRefusesWhatItMayNot)
{
    QProcess mine, other;
    // Ends the second child even when an ASSERT leaves the test early. Declared after the
    // processes, it is destroyed before them and its reference stays valid.
    struct Reap {
        QProcess& p;
        ~Reap() { p.kill(); p.waitForFinished(5000); }
    } reapOther{other};
    for (QProcess* p : {&mine, &other}) {
        p->start(QStringLiteral("sleep"), {QStringLiteral("60")});
        ASSERT_TRUE(p->waitForStarted(5000));
    }
    // A PID can be reused, so the start ticks are what tell one process from a later one with the
    // same number.
    const auto mineTicks = processStartTicks(mine.processId());
    const auto otherTicks = processStartTicks(other.processId());
    const auto initTicks = processStartTicks(1);
    ASSERT_TRUE(mineTicks && otherTicks && initTicks);
    QJsonObject doc{{"cpus", 4}, {"total", 3}, {"unmeasured", QJsonArray{"gpu"}}};
    // Each row names root as its user, although the children belong to whoever runs the test. A
    // decision based on this text would refuse an ordinary user the end of `sleep`.
    doc[QStringLiteral("processes")] = QJsonArray{
        rowFor(mine.processId(), QStringLiteral("sleep"), QStringLiteral("root"), *mineTicks),
        // The PID is the other child's now; the process listed started earlier.
        rowFor(other.processId(), QStringLiteral("editor"), QStringLiteral("root"), *otherTicks - 1),
        rowFor(1, QStringLiteral("init"), QStringLiteral("root"), *initTicks),
    };
    server.setReply(httpReply(QJsonDocument(doc).toJson(QJsonDocument::Compact)));
    manager->openMainWindow();
    view()->processesToggle()->setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return table()->model()->rowCount() == 3; }, kWaitMs));

    QPushButton* endButton = panel()->findChild<QPushButton*>(QStringLiteral("endProcessButton"));
    ASSERT_NE(endButton, nullptr);
    // Starts from no selection, whatever the table chose by itself, to show that the button needs
    // one.
    table()->clearSelection();
    EXPECT_FALSE(endButton->isEnabled());

    ASSERT_TRUE(select(mine.processId()));
    EXPECT_TRUE(endButton->isEnabled());
    endSelectedAnswering(QStringLiteral("Cancel"));
    EXPECT_EQ(mine.state(), QProcess::Running);
    EXPECT_TRUE(panel()->message().isEmpty());

    // The cancelled confirmation left the row selected, so it can be asked again without a new
    // select().
    endSelectedAnswering(QStringLiteral("End Process"));
    EXPECT_EQ(panel()->message(), QStringLiteral("Asked sleep (PID %1) to end.").arg(mine.processId()));
    ASSERT_TRUE(mine.waitForFinished(5000));
    // QProcess reports an end by signal as CrashExit; a `sleep` that simply ran out would give
    // NormalExit.
    EXPECT_EQ(mine.exitStatus(), QProcess::CrashExit);

    ASSERT_TRUE(select(other.processId()));
    endSelectedAnswering(QStringLiteral("End Process"));
    // The message uses the listed name, editor, because it speaks of the process in the list and
    // not of the child that holds the PID now.
    EXPECT_EQ(panel()->message(), QStringLiteral("editor (PID %1) has already ended.").arg(other.processId()));
    EXPECT_EQ(other.state(), QProcess::Running);
    // state() changes only once QProcess has noticed an exit; a wait of zero makes it look now.
    EXPECT_FALSE(other.waitForFinished(0));

    ThreadUser ordinary; // root may signal anything: the refusal is an ordinary user's
    // Still root at this point, the test stops before it would ask for PID 1 to be ended.
    if (::getuid() == 0)
        GTEST_SKIP() << "no other user to run as";
    ASSERT_TRUE(select(1));
    endSelectedAnswering(QStringLiteral("End Process"));
    EXPECT_EQ(panel()->message(),
              QStringLiteral("init (PID 1) belongs to another user or to the system: it cannot be ended from here."));
    auto* message = panel()->findChild<QWidget*>(QStringLiteral("processMessage"));
    // The refusal must reach a screen reader too, in the same words as on screen.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(message)->text(QAccessible::Name), panel()->message());
}
