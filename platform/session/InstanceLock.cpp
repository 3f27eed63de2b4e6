#include "platform/session/InstanceLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace {
constexpr char request[] = "activate\n";
constexpr char answer[] = "ok\n";
// Nothing we speak is longer; anything that is gets cut off.
constexpr qint64 maxLine = 64;
} // namespace

InstanceLock::InstanceLock(QString folder, QString appId, int answerTimeoutMs, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), appId_(std::move(appId)), timeoutMs_(answerTimeoutMs)
{
}

InstanceLock::~InstanceLock()
{
    release();
}

QString InstanceLock::lockPath() const
{
    return QDir(folder_).filePath(appId_ + QStringLiteral(".lock"));
}

QString InstanceLock::socketPath() const
{
    return QDir(folder_).filePath(appId_ + QStringLiteral(".socket"));
}

InstanceLock::Claim InstanceLock::claim()
{
    // Without a folder of our own nothing can be shared: better one more Brimlo than none.
    if (folder_.isEmpty() || !QDir(folder_).exists())
        return Claim::Primary;
    lock_ = std::make_unique<QLockFile>(lockPath());
    // A lock is stale only when its holder is gone, however old it is.
    lock_->setStaleLockTime(0);

    const QDeadlineTimer deadline(timeoutMs_);
    do {
        if (lock_->tryLock(0)) {
            listen();
            return Claim::Primary;
        }
        if (lock_->error() != QLockFile::LockFailedError) {
            lock_.reset();
            return Claim::Primary;
        }
        if (askHolder(int(qMax<qint64>(deadline.remainingTime(), 0))))
            return Claim::HandedOver;
        // The holder may have quit while we asked; then the lock is free now.
    } while (!deadline.hasExpired());
    lock_.reset();
    return Claim::NoAnswer;
}

bool InstanceLock::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left here belongs to a holder that is gone.
    QLocalServer::removeServer(socketPath());
    if (!server_->listen(socketPath()))
        return false;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            serve(socket);
    });
    return true;
}

void InstanceLock::serve(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > maxLine)
                socket->abort();
            return;
        }
        if (socket->readLine(maxLine + 1) != request) {
            socket->abort();
            return;
        }
        socket->write(answer);
        socket->flush();
        socket->disconnectFromServer();
        QMetaObject::invokeMethod(this, &InstanceLock::activateRequested, Qt::QueuedConnection);
    });
}

bool InstanceLock::askHolder(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(int(qMax<qint64>(deadline.remainingTime(), 0)))) {
        // The holder may have taken the lock a moment ago and not be listening yet,
        // or be on its way out; the caller looks at the lock again.
        QThread::msleep(20);
        return false;
    }
    socket.write(request);
    if (!socket.waitForBytesWritten(int(qMax<qint64>(deadline.remainingTime(), 0))))
        return false;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1))))
            return false;
    }
    return socket.readLine(maxLine + 1) == answer;
}

void InstanceLock::release()
{
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    if (lock_ && lock_->isLocked()) {
        QLocalServer::removeServer(socketPath());
        lock_->unlock();
    }
    lock_.reset();
}
