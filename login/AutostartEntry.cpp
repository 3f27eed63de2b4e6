#include "login/AutostartEntry.h"

#include "platform/files/FileWrites.h"
#include "login/LoginLaunch.h"
#include "platform/files/UserFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

AutostartEntry::AutostartEntry(QString configHome, QString programPath)
    : configHome_(std::move(configHome)), programPath_(std::move(programPath))
{
}

AutostartEntry AutostartEntry::forCurrentUser()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return AutostartEntry(configHome(), programPathFor(exe));
}

QString AutostartEntry::configHome()
{
    return ::configHome();
}

QString AutostartEntry::programPathFor(const QString& executable)
{
    // <prefix>/lib/brimlo/Brimlo.app/Contents/MacOS/brimlo, linked from <prefix>/bin/brimlo.
    // The link survives a reinstall that moves the folder; it only counts when it leads
    // to this very program, so another installation is never the one started.
    QDir prefix = QFileInfo(executable).dir();
    for (int up = 0; up < 5; ++up)
        prefix.cdUp();
    const QString link = QDir::cleanPath(prefix.absolutePath() + QStringLiteral("/bin/brimlo"));
    if (!executable.isEmpty() && QFileInfo(link).canonicalFilePath() == executable)
        return link;
    return executable;
}

QString AutostartEntry::folderPath() const
{
    return configHome_ + QStringLiteral("/autostart");
}

QString AutostartEntry::filePath() const
{
    return folderPath() + QLatin1Char('/') + fileName;
}

QString AutostartEntry::execArgument(const QString& argument)
{
    // Quoted whole: inside the quotes ", `, $ and \ take a backslash; % is doubled
    // because it starts a field code. Then the string-value escapes, which readers
    // undo first (so one backslash in a path ends up as four).
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return stringValue(quoted);
}

QString AutostartEntry::stringValue(const QString& text)
{
    QString value;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

QString AutostartEntry::execLine(const QString& programPath)
{
    // GIO (and with it GNOME's session) checks that the program exists before it
    // undoes "%%", so a program path with a percent sign is never found. Handed to env
    // as an argument, it is expanded first and then started.
    // The argument marks the launch as the login's own, so it opens no window.
    const QString mark = QLatin1Char(' ') + LoginLaunch::argument;
    if (programPath.contains(QLatin1Char('%')))
        return QStringLiteral("/usr/bin/env ") + execArgument(programPath) + mark;
    return execArgument(programPath) + mark;
}

QByteArray AutostartEntry::entryText(const QString& programPath)
{
    // TryExec: once the program is uninstalled, desktops skip the entry instead of
    // starting nothing at every login (GIO checks Exec's program too, but that is
    // env for a path with a percent sign). It takes no field codes and no quoting.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Brimlo\n"
                                        "Comment=Live system figures in the panel\n"
                                        "Exec=%1\n"
                                        "TryExec=%2\n"
                                        "Icon=com.brimlo.app\n"
                                        "Terminal=false\n"
                                        "StartupNotify=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execLine(programPath), stringValue(programPath));
    return text.toUtf8();
}

bool AutostartEntry::isEnabled() const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Hidden=true is the standard way to switch an entry off; GNOME's startup
        // preferences use their own key.
        if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            return false;
        if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"))
            return false;
    }
    return sawMainGroup;
}

std::optional<SystemError> AutostartEntry::enable() const
{
    if (auto error = makeFolder(folderPath(), QStringLiteral("Could not create the autostart folder")))
        return error;
    return writeFileAtomically(filePath(), entryText(programPath_),
                               QStringLiteral("Could not write the autostart entry"));
}

std::optional<SystemError> AutostartEntry::disable() const
{
    return removeFileIfPresent(filePath(), QStringLiteral("Could not remove the autostart entry"));
}
