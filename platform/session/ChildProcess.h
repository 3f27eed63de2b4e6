#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QProcess;

// A child program started from the main thread. Its standard output goes to the
// null device unless keepOutput() asks for it; its standard error is read as it
// arrives and only the last line is kept (so nothing can fill a pipe and stall the
// child, and a child that gives up can still say why).
//
// The child never outlives Brimlo: it gets SIGKILL from the kernel when the thread
// that started it ends, which is the main thread, so when the app ends in any way
// (a crash, SIGKILL).
//
// Stopping never waits: the child gets SIGTERM (and SIGCONT, so a stopped child
// sees it), is killed if it is still there after terminateGraceMs, and is reaped
// in the background whenever it exits, so neither a zombie nor a blocked main
// thread is left.
class ChildProcess : public QObject {
    Q_OBJECT

public:
    static constexpr int terminateGraceMs = 2000;

    ChildProcess(QString program, QStringList arguments, QObject* parent = nullptr);
    // A child still running is terminated and let go, as by terminate().
    ~ChildProcess() override;

    // Before launch(): keep up to maxBytes of what the child writes to its standard
    // output. What comes past that is read and dropped (so the child never
    // stalls on a full pipe), and the output counts as cut.
    void keepOutput(qsizetype maxBytes) { outputLimit_ = maxBytes; }

    // Starts the child. On failure returns the system's readable reason. Only on
    // the main thread: the parent-death signal follows the thread that forks.
    std::optional<QString> launch();

    // Sends SIGTERM and lets go of the child without waiting; exited() is not
    // emitted afterwards. Does nothing if the child is not running.
    void terminate();

    // Unique for the life of the program, unlike process ids.
    quint64 id() const { return id_; }
    qint64 pid() const { return pid_; }
    bool isRunning() const;

    // The last non-empty line the child wrote to its standard error, without the
    // line end (at most a few hundred characters); empty if it wrote none.
    QString lastErrorLine() const { return lastErrorLine_; }

    // How the child ended, once exited() has been emitted: "exit status 4", "signal 9".
    QString howItEnded() const { return howItEnded_; }

    // What the child wrote to its standard output, when kept; complete once
    // exited() has been emitted.
    QByteArray output() const { return output_; }
    bool outputCut() const { return outputCut_; }

Q_SIGNALS:
    // The child ended, for whatever reason (on the main thread). Everything it
    // wrote to its standard error, and to its kept standard output, has been read
    // by then.
    void exited();

private:
    void readErrors(bool atExit);
    void readOutput();
    void letGo();

    QString program_;
    QStringList arguments_;
    QProcess* process_ = nullptr;
    quint64 id_ = 0;
    qint64 pid_ = 0;
    QByteArray partialLine_;
    QString lastErrorLine_;
    QString howItEnded_;
    qsizetype outputLimit_ = -1;
    QByteArray output_;
    bool outputCut_ = false;
};
