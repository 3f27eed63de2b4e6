/*
 * Finds the program behind a bus name in two steps, asking the bus daemon for the peer's process
 * ID and then reading the name the kernel keeps for that ID.
 */
#include "panel/sni/BusPeerProcess.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QObject>

#include <utility>

namespace {

QString processName(quint32 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    // No process has a directory numbered 0 under /proc, so that ID is turned down before the file
    // is opened.
    if (pid == 0 || !comm.open(QIODevice::ReadOnly))
        return {};
    // The kernel's text: the name and a newline.
    return QString::fromUtf8(comm.readLine(64)).trimmed();
}

} // namespace

void askBusPeerProcess(const QDBusConnection& connection, const QString& busName, QObject* context,
                       std::function<void(const QString& processName)> done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    call << busName;
    auto* pending = new QDBusPendingCallWatcher(connection.asyncCall(call), context);
    // The context is both the watcher's parent and the receiver of the connection, so destroying
    // it drops the pending call and the callback together.
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         const QDBusPendingReply<quint32> reply = *w;
                         done(reply.isError() ? QString() : processName(reply.value()));
                     });
}
