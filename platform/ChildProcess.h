#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QProcess;

// A child program started from the main thread, its output sent to the null
// device (nothing reads it, so it can never fill a pipe and stall the child).
// Stopping never waits: the child gets SIGTERM and is reaped in the background
// whenever it exits, so neither a zombie nor a blocked main thread is left.
class ChildProcess : public QObject {
    Q_OBJECT

public:
    ChildProcess(QString program, QStringList arguments, QObject* parent = nullptr);
    // A child still running is terminated and let go, as by terminate().
    ~ChildProcess() override;

    // Starts the child. On failure returns the system's readable reason.
    std::optional<QString> launch();

    // Sends SIGTERM and lets go of the child without waiting; exited() is not
    // emitted afterwards. Does nothing if the child is not running.
    void terminate();

    // Unique for the life of the program, unlike process ids.
    quint64 id() const { return id_; }
    qint64 pid() const { return pid_; }
    bool isRunning() const;

Q_SIGNALS:
    // The child ended, for whatever reason (on the main thread).
    void exited();

private:
    void letGo();

    QString program_;
    QStringList arguments_;
    QProcess* process_ = nullptr;
    quint64 id_ = 0;
    qint64 pid_ = 0;
};
