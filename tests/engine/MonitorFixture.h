#pragma once

#include "engine/SystemMonitor.h"
#include "platform/files/SettingsStore.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

QString fixturePath(const QString& relative);
QByteArray readFixture(const QString& relative);
// The typical sample as an HTTP/1.0 reply.
QByteArray sampleReply();

// A temporary application folder, home and defaults store for one monitor.
struct MonitorPlace {
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> defaults;

    MonitorPlace();
    QString bundle() const { return dir.filePath(QStringLiteral("Brimlo.app")); }
    QString home() const { return dir.filePath(QStringLiteral("home")); }
    QString macosDir() const { return bundle() + QStringLiteral("/Contents/MacOS"); }

    // Puts the stand-in server at Contents/MacOS/macmon, serving the typical sample.
    void installFakeServer(const QByteArray& mode = {});
    void setFakeMode(const QByteArray& mode);
    // Puts the real server, as built, at Contents/MacOS/macmon.
    void installRealServer();
    QStringList launches() const; // lines of the stand-in's launch log

    MonitorConfig config(quint16 port) const;
};
