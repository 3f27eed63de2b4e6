/*
 * Writes desktop entries to disk, waits for them to become visible, and reads back what a launched
 * recorder wrote. Both waits poll for up to five seconds and report failure to the caller instead
 * of asserting.
 */
#include "DesktopEntryFixture.h"

#include "platform/session/DesktopApps.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

namespace DesktopEntries {

bool install(const QMap<QString, QString>& entries)
{
    const QString dir = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    if (!QDir().mkpath(dir))
        return false;
    // The body follows the Type line, so a body with a Type of its own overrides it: GLib takes
    // the last of two equal keys.
    auto write = [&](const QString& id, const QString& body) {
        QFile file(dir + QLatin1Char('/') + id);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("[Desktop Entry]\nType=Application\n" + body.toUtf8() + "\n");
        return true;
    };
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!write(it.key(), it.value()))
            return false;
    }
    // GLib keeps an index of each folder and refreshes it when the folder changes; an
    // entry written last is seen only once everything before it is.
    const QString sentinel = QStringLiteral("brimlo-sentinel-%1.desktop")
                                 .arg(QUuid::createUuid().toString(QUuid::Id128));
    // The id is new on each call, so a sentinel left by an earlier install cannot end the wait
    // early.
    if (!write(sentinel, QStringLiteral("Name=Sentinel\nExec=true")))
        return false;
    return QTest::qWaitFor([&] { return findDesktopApp({sentinel}).has_value(); }, 5000);
}

QString recorderExec(const QString& marker, const QString& extraArgs)
{
    QString exec = QStringLiteral("\"%1\" \"%2\"").arg(QStringLiteral(ARGS_RECORDER), marker);
    if (!extraArgs.isEmpty())
        exec += QLatin1Char(' ') + extraArgs;
    return exec;
}

std::optional<QStringList> recordedArgs(const QString& marker)
{
    if (!QTest::qWaitFor([&] { return QFile::exists(marker); }, 5000))
        return std::nullopt;
    QFile file(marker);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Each argument ends in a newline, so "a\nb\n" splits into "a", "b" and an empty piece. Just
    // that piece is dropped; an empty last argument survives.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace DesktopEntries
