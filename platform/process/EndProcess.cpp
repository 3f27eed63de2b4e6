#include "platform/process/EndProcess.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

std::optional<quint64> processStartTicks(qint64 pid, const QString& procRoot)
{
    QFile file(procRoot + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.read(4096);
    // The name may hold spaces and parentheses: the fields start after the last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    bool ok = false;
    const quint64 ticks = fields.value(19).toULongLong(&ok); // field 22; fields here start at 3
    return ok ? std::optional<quint64>(ticks) : std::nullopt;
}

namespace {

// Debian 12's glibc declares these without C linkage for C++: the system calls themselves.
int openPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U)); }
int signalPidfd(int fd, int sig) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0U)); }

} // namespace

EndOutcome endProcess(qint64 pid, quint64 startTicks, const QString& procRoot)
{
    if (pid <= 0)
        return EndOutcome::Gone;
    const int fd = openPidfd(static_cast<pid_t>(pid));
    if (fd < 0)
        return errno == EPERM ? EndOutcome::NotAllowed : EndOutcome::Gone;
    // The pidfd names the process it was opened on: if that is the one that started
    // then, it is the one signalled, whatever becomes of the PID meanwhile.
    EndOutcome outcome = EndOutcome::Gone;
    if (processStartTicks(pid, procRoot) == startTicks) {
        if (signalPidfd(fd, SIGTERM) == 0)
            outcome = EndOutcome::Asked;
        else if (errno == EPERM)
            outcome = EndOutcome::NotAllowed;
    }
    ::close(fd);
    return outcome;
}

QString endOutcomeMessage(EndOutcome outcome, const QString& name, qint64 pid)
{
    const QString who = QStringLiteral("%1 (PID %2)").arg(name).arg(pid);
    switch (outcome) {
    case EndOutcome::Asked: return {};
    case EndOutcome::NotAllowed:
        return who + QStringLiteral(" belongs to another user or to the system: it cannot be ended from here.");
    case EndOutcome::Gone: return who + QStringLiteral(" has already ended.");
    }
    return {};
}
