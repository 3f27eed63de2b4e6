/*
 * Gives the app tests an AppCore on an unserved port, lookups of running processes, and an
 * environment rooted in a temporary home. Both finders hand a predicate to one scan of /proc,
 * which drops zombies just as isAlive does, so a server that has exited but is not yet reaped
 * counts as gone. Nothing is cached, so tests can poll these functions until a process appears or
 * ends.
 */
#include "AppTestSupport.h"

#include "engine/SystemMonitor.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>

std::unique_ptr<AppCore> testCore(const QTemporaryDir& dir)
{
    QTcpServer probe;
    // Port 0 makes the system pick a free port; the probe closes on return, leaving that port
    // without a listener.
    probe.listen(QHostAddress::LocalHost, 0);
    MonitorConfig config;
    config.port = probe.serverPort();
    config.bundlePath = dir.filePath(QStringLiteral("Brimlo.app"));
    config.homePath = dir.path();
    return std::make_unique<AppCore>(config);
}

namespace {

template <class Keep>
QList<qint64> processesWhere(Keep keep)
{
    QList<qint64> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        // A process may end between the listing and this open; it is then skipped.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        QByteArray comm;
        qint64 ppid = -1;
        bool zombie = false;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                comm = line.mid(5).trimmed();
            else if (line.startsWith("PPid:"))
                ppid = line.mid(5).trimmed().toLongLong();
            else if (line.startsWith("State:"))
                zombie = line.contains('Z');
        }
        if (!zombie && keep(pid, ppid, comm))
            out << pid;
    }
    return out;
}

} // namespace

QList<qint64> childrenNamed(qint64 parent, const QByteArray& name)
{
    // Linux cuts this name to 15 characters, so a longer `name` finds nothing.
    return processesWhere([&](qint64, qint64 ppid, const QByteArray& comm) { return ppid == parent && comm == name; });
}

QList<qint64> processesNamed(const QByteArray& name, const QByteArray& argument)
{
    return processesWhere([&](qint64 pid, qint64, const QByteArray& comm) {
        if (comm != name)
            return false;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            return false;
        // Arguments are separated by NUL bytes; joining them with spaces lets "serve --port 19191"
        // match across three of them.
        return cmdline.readAll().split('\0').join(' ').contains(argument);
    });
}

bool isAlive(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    return !status.readAll().contains("State:\tZ");
}

QProcessEnvironment isolatedEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    return env;
}
