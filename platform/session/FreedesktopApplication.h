#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariant>

// The org.freedesktop.Application interface a desktop (or a second launch) uses to
// bring a running application forward. Brimlo opens no documents and has no
// desktop actions, so Open counts as a plain activation and every action is unknown.
class FreedesktopApplication : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static constexpr char interfaceName[] = "org.freedesktop.Application";

    explicit FreedesktopApplication(QObject* parent = nullptr);

    // Exports the interface at the path on the connection.
    bool registerOn(QDBusConnection connection, const QString& path);

    // "com.brimlo.app" → "/com/brimlo/app", as the desktop entry rules derive it.
    static QString objectPathFor(const QString& appId);

    // Container types spelled out: QtDBus drops slots whose parameters use the typedefs.
public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QMap<QString, QVariant>& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QMap<QString, QVariant>& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& actionName, const QList<QVariant>& parameter,
                                     const QMap<QString, QVariant>& platformData);

Q_SIGNALS:
    // Not exported: someone asked for the application, after the answer went out.
    void activated();
};
