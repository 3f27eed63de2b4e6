#include "platform/ChildProcess.h"

#include <QProcess>
#include <QSet>

#include <atomic>

namespace {

std::atomic<quint64> g_nextId{1};

// Processes that were asked to stop and are not yet reaped. The set is never
// freed, so they stay reachable until each one's exit lets it be deleted.
QSet<QProcess*>& lingering()
{
    static auto* set = new QSet<QProcess*>;
    return *set;
}

} // namespace

ChildProcess::ChildProcess(QString program, QStringList arguments, QObject* parent)
    : QObject(parent), program_(std::move(program)), arguments_(std::move(arguments)), id_(g_nextId++)
{
}

ChildProcess::~ChildProcess()
{
    letGo();
}

std::optional<QString> ChildProcess::launch()
{
    if (process_)
        return QStringLiteral("already launched");
    auto* process = new QProcess;
    process->setProgram(program_);
    process->setArguments(arguments_);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    // Only waits for fork and exec to report back, not for the child's work.
    if (!process->waitForStarted(-1)) {
        const QString reason = process->errorString();
        delete process;
        return reason;
    }
    process_ = process;
    pid_ = process->processId();
    connect(process, &QProcess::finished, this, &ChildProcess::exited);
    return std::nullopt;
}

bool ChildProcess::isRunning() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}

void ChildProcess::terminate()
{
    letGo();
}

void ChildProcess::letGo()
{
    QProcess* process = process_;
    if (!process)
        return;
    process_ = nullptr;
    disconnect(process, nullptr, this, nullptr);
    if (process->state() == QProcess::NotRunning) {
        delete process;
        return;
    }
    // Deleting a running QProcess would kill and wait; keep it until the child
    // is gone and Qt has reaped it.
    lingering().insert(process);
    QObject::connect(process, &QProcess::finished, process, [process] {
        lingering().remove(process);
        process->deleteLater();
    });
    process->terminate();
}
