#include "platform/session/ChildProcess.h"

#include "platform/events/Clock.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <atomic>
#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

std::atomic<quint64> g_nextId{1};

// Longer error lines are cut; a child that writes without line ends keeps only
// this much of its latest text.
constexpr qsizetype kMaxLine = 512;

// Processes that were asked to stop and are not yet reaped. The set is never
// freed, so they stay reachable until each one's exit lets it be deleted.
QSet<QProcess*>& lingering()
{
    static auto* set = new QSet<QProcess*>;
    return *set;
}

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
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
    // The kernel sends the parent-death signal when the forking thread ends, so a
    // child forked from a worker thread would die with that thread.
    if (!onMainThread())
        return QStringLiteral("a child process is started from the main thread only");
    auto* process = new QProcess;
    process->setProgram(program_);
    process->setArguments(arguments_);
    if (outputLimit_ < 0)
        process->setStandardOutputFile(QProcess::nullDevice());
    const pid_t parent = ::getpid();
    process->setChildProcessModifier([parent] {
        // In the child between fork and exec: async-signal-safe calls only.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Brimlo may have died before the signal was armed: then nobody sends it.
        if (::getppid() != parent)
            ::_exit(127);
    });
    connect(process, &QProcess::readyReadStandardError, this, [this] { readErrors(false); });
    if (outputLimit_ >= 0)
        connect(process, &QProcess::readyReadStandardOutput, this, [this] { readOutput(); });
    process->start();
    // Only waits for fork and exec to report back, not for the child's work.
    if (!process->waitForStarted(-1)) {
        const QString reason = process->errorString();
        delete process;
        return reason;
    }
    process_ = process;
    pid_ = process->processId();
    connect(process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // Qt passes the signal's number as the code of a child a signal ended.
        howItEnded_ = status == QProcess::CrashExit ? QStringLiteral("signal %1").arg(code)
                                                    : QStringLiteral("exit status %1").arg(code);
        if (outputLimit_ >= 0)
            readOutput();
        readErrors(true);
        Q_EMIT exited();
    });
    return std::nullopt;
}

bool ChildProcess::isRunning() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}

void ChildProcess::readErrors(bool atExit)
{
    if (!process_)
        return;
    partialLine_ += process_->readAllStandardError();
    qsizetype start = 0;
    for (qsizetype end; (end = partialLine_.indexOf('\n', start)) >= 0; start = end + 1) {
        const QByteArray line = partialLine_.mid(start, end - start).trimmed();
        if (!line.isEmpty())
            lastErrorLine_ = QString::fromUtf8(line.left(kMaxLine));
    }
    partialLine_.remove(0, start);
    if (partialLine_.size() > kMaxLine)
        partialLine_ = partialLine_.right(kMaxLine);
    if (atExit) {
        // A last line without its line end still counts.
        const QByteArray rest = partialLine_.trimmed();
        if (!rest.isEmpty())
            lastErrorLine_ = QString::fromUtf8(rest);
        partialLine_.clear();
    }
}

void ChildProcess::readOutput()
{
    if (!process_ || outputCut_)
        return;
    output_ += process_->readAllStandardOutput();
    if (output_.size() <= outputLimit_)
        return;
    output_.truncate(outputLimit_);
    outputCut_ = true;
    // From here on Qt drops what arrives instead of buffering it.
    process_->closeReadChannel(QProcess::StandardOutput);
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
    // Nobody reads its output any more; a closed channel cannot fill Qt's buffer.
    process->closeReadChannel(QProcess::StandardError);
    if (outputLimit_ >= 0)
        process->closeReadChannel(QProcess::StandardOutput);
    // Deleting a running QProcess would kill and wait; keep it until the child
    // is gone and Qt has reaped it.
    lingering().insert(process);
    QObject::connect(process, &QProcess::finished, process, [process] {
        lingering().remove(process);
        process->deleteLater();
    });
    process->terminate();
    // A stopped child would never act on SIGTERM. Not yet reaped, so the pid is still its own.
    ::kill(static_cast<pid_t>(process->processId()), SIGCONT);
    // One that ignores both is not left holding what it holds (a port).
    Clock::app().runAfter(terminateGraceMs, process, [process] { process->kill(); });
}
