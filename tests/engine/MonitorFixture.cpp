#include "MonitorFixture.h"

#include "support/TestPaths.h"

#include <QDir>
#include <QFile>

QString fixturePath(const QString& relative)
{
    return QStringLiteral(MONITOR_FIXTURES "/") + relative;
}

// A missing fixture gives an empty array rather than an error.
QByteArray readFixture(const QString& relative)
{
    QFile file(fixturePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray sampleReply()
{
    // No Content-Length is sent: in HTTP/1.0 the body may end where the connection closes.
    return "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + readFixture(QStringLiteral("sample.json"));
}

MonitorPlace::MonitorPlace()
{
    QDir().mkpath(macosDir());
    QDir().mkpath(home());
    defaults = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("brimlo.conf")));
}

void MonitorPlace::installFakeServer(const QByteArray& mode)
{
    // QFile::copy carries the permissions along, so the copy stays executable.
    QFile::copy(QStringLiteral(FAKE_MACMON_PATH), macosDir() + QStringLiteral("/macmon"));
    QFile::copy(fixturePath(QStringLiteral("sample.json")), macosDir() + QStringLiteral("/sample.json"));
    setFakeMode(mode);
}

void MonitorPlace::installRealServer()
{
    QFile::copy(bundleDir() + QStringLiteral("/Contents/MacOS/macmon"), macosDir() + QStringLiteral("/macmon"));
}

void MonitorPlace::setFakeMode(const QByteArray& mode)
{
    QFile file(macosDir() + QStringLiteral("/mode"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(mode);
}

QStringList MonitorPlace::launches() const
{
    QFile file(macosDir() + QStringLiteral("/launches.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

MonitorConfig MonitorPlace::config(quint16 port) const
{
    MonitorConfig c;
    c.port = port;
    c.bundlePath = bundle();
    c.homePath = home();
    // A borrowed pointer: this place has to outlive the monitor that uses it.
    c.defaults = defaults.get();
    // The machine's own service unit, if any, is not this test's.
    c.powerServiceUnit = home() + QStringLiteral("/brimlo-server.service");
    return c;
}
