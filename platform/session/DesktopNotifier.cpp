/*
 * Sends a notification in two asynchronous steps and follows up on its actions. The reply to the
 * capability query in notify() leads to send(), and the reply to the Notify call either puts the
 * new id into sent_ and reports it as shown, or reports a failure. onActionInvoked() checks
 * incoming ids against sent_, so an action counts only once its notification's id has been stored.
 * The stream operators and imageData() turn a QImage into the structure that travels in the hints.
 */
#include "platform/session/DesktopNotifier.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

constexpr char kInterface[] = "org.freedesktop.Notifications";
// Clicking the notification itself; servers show no button for it.
constexpr char kDefaultAction[] = "default";
constexpr char kOpenAction[] = "open";
// With 32 ids stored, the next one pushes out the oldest, and a later click on that oldest
// notification is ignored.
constexpr qsizetype kRemembered = 32;

// The "image-data" hint: raw RGBA rows, as the notification spec lays them out.
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};

// The order and types of the fields form the D-Bus signature (iiibiiay), so reordering them
// changes what the server receives.
QDBusArgument& operator<<(QDBusArgument& arg, const NotificationImage& image)
{
    arg.beginStructure();
    arg << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
        << image.channels << image.data;
    arg.endStructure();
    return arg;
}

// Registering the type with QtDBus takes both directions; this one must read the fields in the
// order they are written above.
const QDBusArgument& operator>>(const QDBusArgument& arg, NotificationImage& image)
{
    arg.beginStructure();
    arg >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >>
        image.channels >> image.data;
    arg.endStructure();
    return arg;
}

NotificationImage imageData(const QImage& source)
{
    // This format fixes the byte order as R, G, B, A on any machine and matches the defaults of 8
    // bits and 4 channels.
    const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
    NotificationImage image;
    image.width = rgba.width();
    image.height = rgba.height();
    image.rowStride = static_cast<int>(rgba.bytesPerLine());
    // Copies the pixels, since rgba is gone on return. The size is stride times height: 48 by 48
    // pixels with a stride of 192 make 9216 bytes.
    image.data = QByteArray(reinterpret_cast<const char*>(rgba.constBits()), rgba.sizeInBytes());
    return image;
}

} // namespace

Q_DECLARE_METATYPE(NotificationImage)

DesktopNotifier::DesktopNotifier(const QString& appName, const QString& iconName, const QString& desktopEntry,
                                 QDBusConnection bus, QObject* parent)
    : QObject(parent), appName_(appName), iconName_(iconName), desktopEntry_(desktopEntry), bus_(std::move(bus))
{
    // Has to come before an image is put into a message, or QtDBus cannot marshal it.
    qDBusRegisterMetaType<NotificationImage>();
    const QString service = QLatin1String(serviceName);
    const QString path = QLatin1String(objectPath);
    const QString iface = QLatin1String(kInterface);
    bus_.connect(service, path, iface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
}

DesktopNotifier::~DesktopNotifier()
{
    const QString service = QLatin1String(serviceName);
    const QString path = QLatin1String(objectPath);
    const QString iface = QLatin1String(kInterface);
    bus_.disconnect(service, path, iface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
}

void DesktopNotifier::notify(const DesktopNotification& notification)
{
    // Asked every time: alerts are rare, and the server may have been replaced since.
    const QDBusMessage ask = QDBusMessage::createMethodCall(QLatin1String(serviceName), QLatin1String(objectPath),
                                                            QLatin1String(kInterface), QStringLiteral("GetCapabilities"));
    // The watcher is a child of this object, so destroying the notifier drops the pending reply.
    // The notification is captured by value because the caller's may be gone by then.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notification](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        // A server that cannot say still gets the notification, plain and without a button.
        send(notification, reply.isError() ? QStringList() : reply.value());
    });
}

void DesktopNotifier::send(const DesktopNotification& n, const QStringList& capabilities)
{
    QStringList actions;
    // The list holds pairs of key and label: the label "Show" gives default, Show, open, Show.
    if (!n.actionLabel.isEmpty() && capabilities.contains(QStringLiteral("actions")))
        actions << QLatin1String(kDefaultAction) << n.actionLabel << QLatin1String(kOpenAction) << n.actionLabel;
    // Such a server reads the body as markup: a "<" or "&" of ours must stay text.
    const QString body = capabilities.contains(QStringLiteral("body-markup")) ? n.body.toHtmlEscaped() : n.body;
    QVariantMap hints;
    // The urgency hint has to be a single byte, hence the uchar; 2 is critical and 1 is normal.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(n.critical ? 2 : 1)));
    if (!desktopEntry_.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), desktopEntry_);
    if (!n.image.isNull())
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(imageData(n.image)));

    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(serviceName), QLatin1String(objectPath),
                                                       QLatin1String(kInterface), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the server's)
    call << appName_ << 0u << iconName_ << n.summary << body << actions << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            Q_EMIT failed(reply.error().message());
            return;
        }
        sent_.append(reply.value());
        if (sent_.size() > kRemembered)
            sent_.removeFirst();
        Q_EMIT shown(reply.value());
    });
}

void DesktopNotifier::onActionInvoked(uint id, const QString& actionKey)
{
    // The subscription covers the server's signal as a whole, so ids of other programs'
    // notifications can arrive too.
    if (!sent_.contains(id))
        return;
    if (actionKey == QLatin1String(kDefaultAction) || actionKey == QLatin1String(kOpenAction))
        Q_EMIT actionInvoked();
}
