#include "platform/session/ColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

ColorScheme::ColorScheme(QDBusConnection bus, QString service, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), service_(std::move(service))
{
    if (!bus_.isConnected()) {
        settle(Preference::None);
        return;
    }
    read(QStringLiteral("ReadOne"));
}

ColorScheme::Preference ColorScheme::fromPortalValue(const QVariant& value)
{
    // Read() (the only method of portals before version 2) wraps the value once more.
    QVariant v = value;
    while (v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint number = v.toUInt(&ok);
    if (!ok || v.userType() == QMetaType::QString)
        return Preference::None;
    switch (number) {
    case 1:
        return Preference::Dark;
    case 2:
        return Preference::Light;
    default:
        return Preference::None;
    }
}

void ColorScheme::read(const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service_, portalPath, settingsInterface, method);
    call << appearanceNamespace << colorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) {
            // An older portal knows only Read; no portal (or no such key) is no preference.
            if (method == QLatin1String("ReadOne") &&
                reply.error().type() == QDBusError::UnknownMethod) {
                read(QStringLiteral("Read"));
                return;
            }
            if (!known_)
                settle(Preference::None);
            return;
        }
        // Changes come from the portal that answered, by its unique name: the bus may
        // have started it for this read, after any match on its well-known name.
        bus_.connect(reply.reply().service(), portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(settingChanged(QString,QString,QDBusVariant)));
        // A change that came in meanwhile is newer than this answer.
        if (!known_)
            settle(fromPortalValue(QVariant::fromValue(reply.value())));
    });
}

void ColorScheme::settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    if (nameSpace == appearanceNamespace && key == colorSchemeKey)
        settle(fromPortalValue(QVariant::fromValue(value)));
}

void ColorScheme::settle(Preference preference)
{
    const bool first = !known_;
    known_ = true;
    if (!first && preference == preference_)
        return;
    preference_ = preference;
    Q_EMIT changed(preference);
}
