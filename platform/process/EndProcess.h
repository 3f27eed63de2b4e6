#pragma once

#include <QString>

#include <optional>

// How asking a process to end went.
enum class EndOutcome {
    Asked,      // SIGTERM was sent
    NotAllowed, // another user's process (EPERM)
    Gone,       // no such process (ESRCH), or the PID now names another one
};

// Sends SIGTERM to the process `pid` that started `startTicks` clock ticks after boot
// (field 22 of /proc/PID/stat). The PID is held through a pidfd while the start time
// is compared, so a PID reused meanwhile is never signalled. `procRoot` is where
// /proc is (tests point it at a recorded tree; the signal still goes to `pid`).
EndOutcome endProcess(qint64 pid, quint64 startTicks, const QString& procRoot = QStringLiteral("/proc"));

// The start time in /proc/PID/stat (field 22); none when unreadable.
std::optional<quint64> processStartTicks(qint64 pid, const QString& procRoot = QStringLiteral("/proc"));

// What the user reads after a refusal: "firefox (PID 4100) belongs to another user: it
// cannot be ended from here."; empty for Asked.
QString endOutcomeMessage(EndOutcome outcome, const QString& name, qint64 pid);
