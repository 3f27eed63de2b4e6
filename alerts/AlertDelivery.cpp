/*
 * Routes fired alerts to one of two outlets, picked once at construction: the terminal item when
 * there is one, otherwise a desktop notifier. The center's alerted signal runs deliver(), and the
 * notifier's action comes back out as openRequested.
 */
#include "alerts/AlertDelivery.h"

#include "alerts/AlertCenter.h"
#include "alerts/AlertMessage.h"
#include "alerts/AlertSettings.h"
#include "platform/session/DesktopNotifier.h"
#include "panel/AppIcon.h"
#include "panel/terminal/TerminalStatusItem.h"

namespace {
constexpr int kNotificationImageSize = 64;
} // namespace

AlertDelivery::AlertDelivery(AlertCenter* center, AlertPreferences* preferences, TerminalStatusItem* terminal,
                             const QDBusConnection& bus, QObject* parent)
    : QObject(parent), preferences_(preferences), terminal_(terminal)
{
    // The notifier is a child of this object, so Qt deletes it; with a terminal item it stays
    // null.
    if (!terminal_) {
        notifier_ = new DesktopNotifier(QStringLiteral("Brimlo"), QStringLiteral("com.brimlo.app"),
                                        QStringLiteral("com.brimlo.app"), bus, this);
        connect(notifier_, &DesktopNotifier::actionInvoked, this, &AlertDelivery::openRequested);
    }
    if (center) {
        connect(center, &AlertCenter::alerted, this, &AlertDelivery::deliver);
        // A text panel marks the label while an alert holds.
        if (terminal_)
            connect(center, &AlertCenter::alertingChanged, terminal_, &TerminalStatusItem::setAlerting);
    }
}

void AlertDelivery::deliver(const AlertMessage& message)
{
    if (terminal_) {
        // Without preferences the bell rings, the same as the default in AlertSettings.
        const bool bell = preferences_ ? preferences_->settings().bell : true;
        terminal_->printNotice(message.line, bell);
        return;
    }
    // Reached when the terminal item has been destroyed since construction: terminal_ then reads
    // null and no notifier was ever made.
    if (!notifier_)
        return;
    DesktopNotification n;
    n.summary = message.summary;
    n.body = message.body;
    n.critical = message.critical;
    n.image = AppIcon::image(kNotificationImageSize);
    n.actionLabel = QStringLiteral("Open Brimlo");
    notifier_->notify(n);
}
