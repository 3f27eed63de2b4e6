/*
 * Makes folders and writes or removes files, turning a failure into a SystemError that carries the
 * caller's description, the path and a reason. Folders and removals go straight to POSIX calls and
 * read errno, while the write goes through QSaveFile and uses its error text.
 */
#include "platform/files/FileWrites.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

std::optional<SystemError> makeFolder(const QString& path, const QString& what)
{
    // QDir::mkpath says only that it failed; walking the parts keeps the system's reason.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // "/home/me" is tried as "/home", then "/home/me"; the root folder has no parts and succeeds
    // without a call.
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        if (::mkdir(native.constData(), 0755) == 0)
            continue;
        // Saved at once, since the stat() below can overwrite errno.
        const int error = errno;
        struct stat st {};
        if (error == EEXIST) {
            // stat() follows links, so a link to a folder counts as a folder.
            if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                continue;
            // Something other than a folder is in the way; the reason given says so, where EEXIST
            // would only say that the name is taken.
            return SystemError{what, clean, systemReason(ENOTDIR)};
        }
        return SystemError{what, clean, systemReason(error)};
    }
    return std::nullopt;
}

std::optional<SystemError> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                               const QString& what)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return SystemError{what, path, file.errorString()};
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return SystemError{what, path, reason};
    }
    // The bytes sit in a temporary file until commit() puts it in place, so a failure up to here
    // leaves the old content at the path.
    if (!file.commit())
        return SystemError{what, path, file.errorString()};
    return std::nullopt;
}

std::optional<SystemError> removeFile(const QString& path, const QString& what)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return SystemError{what, path, systemReason(errno)};
    return std::nullopt;
}

std::optional<SystemError> removeFileIfPresent(const QString& path, const QString& what)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return SystemError{what, path, systemReason(errno)};
    return std::nullopt;
}
