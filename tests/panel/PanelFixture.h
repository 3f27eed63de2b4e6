#pragma once

#include "DBusTestSupport.h"
#include "support/SteppedClock.h"

#include "panel/PanelManager.h"
#include "engine/SystemMonitor.h"
#include "panel/sni/DBusMenuTypes.h"
#include "panel/sni/SniStatusItem.h"

#include <QDBusArgument>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Stands where the metrics server listens: once switched on, answers every request
// with the engine's typical sample; until then it closes connections unanswered.
class SampleServer : public QTcpServer {
public:
    SampleServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request_ += socket->readAll();
                    if (!request_.contains("\r\n\r\n"))
                        return;
                    const bool forProcesses = request_.startsWith("GET /processes");
                    if (forProcesses)
                        processRequests << request_.left(request_.indexOf("\r\n"));
                    request_.clear();
                    if (serving)
                        socket->write(reply(forProcesses ? processes : sample));
                    socket->disconnectFromHost();
                });
            }
        });
    }
    static QByteArray typicalSample() { return engineFixture("sample.json"); }
    static QByteArray engineFixture(const char* name)
    {
        QFile f(QStringLiteral(BRIMLO_SOURCE_DIR "/tests/engine/fixtures/") + QLatin1String(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    static QByteArray reply(const QByteArray& body)
    {
        return "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + body;
    }
    bool serving = false;
    // What each request gets once serving: /processes its list, any other the sample.
    QByteArray sample = typicalSample();
    QByteArray processes; // none: a reply with no body, which is no list
    // The request line of each /processes request.
    QList<QByteArray> processRequests;

private:
    QByteArray request_;
};

// A manager with its real status item on the test's session bus, a watcher and a
// panel. The monitor has no server to talk to, so it never gets a sample; the
// network counters are a recorded file that stands still. The app's clock is
// `clock`, which stands still until a test steps it.
class PanelFixture : public ::testing::Test {
protected:
    static constexpr int kWaitMs = 20000;

    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "these tests need a session bus: run them under dbus-run-session";
        if (startWatcher()) {
            ASSERT_TRUE(watcher.start());
        }
        MonitorConfig config;
        config.port = server.serverPort();
        config.bundlePath = dir.filePath(QStringLiteral("Brimlo.app"));
        config.homePath = dir.path();
        monitor = std::make_unique<SystemMonitor>(config);
        manager = std::make_unique<PanelManager>();
        manager->setup(monitor.get());
        item = qobject_cast<SniStatusItem*>(manager->statusItem());
        ASSERT_NE(item, nullptr);
        if (startWatcher()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return item->isRegistered(); }, kWaitMs));
        }
    }

    void TearDown() override
    {
        manager.reset();
        monitor.reset();
    }

    virtual bool startWatcher() const { return true; }

    // Steps the clock a tenth of a second at a time, giving the bus a moment after each
    // step, until `done` holds; false if it does not within `limitMs` of the clock's time.
    template <class Done>
    bool stepUntil(Done done, qint64 limitMs = 60000)
    {
        for (qint64 stepped = 0; stepped <= limitMs; stepped += 100) {
            if (QTest::qWaitFor(done, 10))
                return true;
            clock.advance(100);
        }
        return false;
    }

    QString service() const { return item->serviceName(); }

    QDBusMessage itemCall(const QString& method, const QVariantList& args = {})
    {
        return panel.call(service(), SniStatusItem::itemPath, QStringLiteral("org.kde.StatusNotifierItem"),
                          method, args);
    }
    QVariant itemProperty(const QString& name)
    {
        return panel.property(service(), SniStatusItem::itemPath,
                              QStringLiteral("org.kde.StatusNotifierItem"), name);
    }
    QDBusMessage menuCall(const QString& method, const QVariantList& args = {})
    {
        return panel.call(service(), SniStatusItem::menuObjectPath, QStringLiteral("com.canonical.dbusmenu"),
                          method, args);
    }
    DBusMenuLayoutItem layout()
    {
        const QDBusMessage reply = menuCall(QStringLiteral("GetLayout"), {0, -1, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (reply.arguments().size() != 2)
            return {};
        return qdbus_cast<DBusMenuLayoutItem>(reply.arguments().at(1).value<QDBusArgument>());
    }
    // "label" of each child, "-" for a separator, "(off)" after a disabled one.
    static QStringList describe(const DBusMenuLayoutItem& root)
    {
        QStringList out;
        for (const DBusMenuLayoutItem& child : root.children) {
            const QVariantMap& p = child.properties;
            QString text = p.value(QStringLiteral("type")).toString() == QLatin1String("separator")
                ? QStringLiteral("-")
                : p.value(QStringLiteral("label")).toString();
            if (!p.value(QStringLiteral("enabled"), true).toBool())
                text += QStringLiteral(" (off)");
            out << text;
        }
        return out;
    }
    static int idOf(const DBusMenuLayoutItem& root, const QString& label)
    {
        for (const DBusMenuLayoutItem& child : root.children) {
            if (child.properties.value(QStringLiteral("label")).toString() == label)
                return child.id;
        }
        return -1;
    }

    SteppedClock clock;
    QTemporaryDir dir;
    SampleServer server;
    TestWatcher watcher;
    TestPanel panel;
    std::unique_ptr<SystemMonitor> monitor;
    std::unique_ptr<PanelManager> manager;
    SniStatusItem* item = nullptr;
};
