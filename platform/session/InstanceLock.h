#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

// One running instance per user without a session bus: the first process holds a
// lock file in a private folder and listens on a local socket beside it; a later one
// finds the lock taken and asks over the socket for the first to come forward.
class InstanceLock : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Primary,    // this process holds the lock (or nothing could be locked at all)
        HandedOver, // the holder answered and takes over this launch
        NoAnswer,   // the lock is held, but its holder did not answer in time
    };

    // folder: where the lock and the socket live (the user's runtime folder, which
    // only the user may enter); appId names both files.
    InstanceLock(QString folder, QString appId, int answerTimeoutMs, QObject* parent = nullptr);
    ~InstanceLock() override;

    Claim claim();
    // Lets the next launch take the lock.
    void release();

    QString lockPath() const;
    QString socketPath() const;

Q_SIGNALS:
    // Another launch asked for this instance, after it got its answer.
    void activateRequested();

private:
    bool listen();
    // True when the holder acknowledged the request before the deadline.
    bool askHolder(int timeoutMs);
    void serve(QLocalSocket* socket);

    QString folder_;
    QString appId_;
    int timeoutMs_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
