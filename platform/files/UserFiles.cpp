/*
 * Finds the user's home and config folders and tests whether a path can be run. The environment is
 * read again at each call, so a later change to it shows in the next result.
 */
#include "platform/files/UserFiles.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

QString homeDirectory()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return QFile::decodeName(pw->pw_dir);
    return QStringLiteral("/");
}

QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return homeDirectory() + QStringLiteral("/.config");
}

bool isExecutableFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Folders are ruled out here because access() would grant X_OK on one that may be searched.
    if (stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // access() also answers for root, who may execute only files with an x bit.
    return access(native.constData(), X_OK) == 0;
}
