/*
 * Mirrors two accessibility flags of a D-Bus service without blocking on it. The constructor and
 * each new owner of the service start an asynchronous read; its answer, or a later change signal,
 * ends in update(), the one place that writes the flags and emits changed(). A counter numbers the
 * reads, so an answer that has been overtaken is dropped.
 */
#include "panel/sni/AssistiveTechStatus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QtGlobal>

AssistiveTechStatus::AssistiveTechStatus(QDBusConnection connection, QObject* parent)
    : QObject(parent),
      connection_(connection),
      alwaysOn_(qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
{
    watcher_ = std::make_unique<QDBusServiceWatcher>(service, connection_, QDBusServiceWatcher::WatchForOwnerChange);
    connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty())
                    update(false, false);
                else
                    read();
            });
    // Subscribing before the first read means that a change made while the read is in flight is
    // still heard.
    connection_.connect(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                        QStringLiteral("PropertiesChanged"), this,
                        SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    read();
}

AssistiveTechStatus::~AssistiveTechStatus() = default;

void AssistiveTechStatus::read()
{
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("GetAll"));
    get << interface;
    // Asking must not start the accessibility bus on a desktop that has none running.
    get.setAutoStartService(false);
    auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(get), this);
    const int number = ++readNumber_;
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, number](QDBusPendingCallWatcher* w) {
        // Released before the number is checked, so that overtaken reads are freed as well.
        w->deleteLater();
        if (number != readNumber_)
            return;
        const QDBusPendingReply<QVariantMap> reply = *w;
        // An error also counts as an answer: with no service to ask, the state goes from assumed
        // on to known off.
        if (reply.isError()) {
            update(false, false);
            return;
        }
        const QVariantMap p = reply.value();
        update(p.value(QStringLiteral("IsEnabled")).toBool(), p.value(QStringLiteral("ScreenReaderEnabled")).toBool());
    });
}

void AssistiveTechStatus::propertiesChanged(const QString& interfaceName, const QVariantMap& changedProperties,
                                            const QStringList& invalidated)
{
    if (interfaceName != interface)
        return;
    // Before the first answer a change may name one property only: ask for both.
    if (!invalidated.isEmpty() || !known_) {
        read();
        return;
    }
    // A change that crosses a read still in flight wins over its answer.
    ++readNumber_;
    // A property the signal does not name keeps its stored value through the default argument.
    update(changedProperties.value(QStringLiteral("IsEnabled"), enabled_).toBool(),
           changedProperties.value(QStringLiteral("ScreenReaderEnabled"), screenReader_).toBool());
}

void AssistiveTechStatus::update(bool enabled, bool screenReader)
{
    // Taken before known_ is set, because the first answer alone can switch the result: with both
    // flags off it goes from on to off and changed() is emitted. With alwaysOn_ set the result
    // stays on and no signal goes out.
    const bool was = isOn();
    known_ = true;
    enabled_ = enabled;
    screenReader_ = screenReader;
    if (isOn() != was)
        Q_EMIT changed();
}
