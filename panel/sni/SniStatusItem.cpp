#include "panel/sni/SniStatusItem.h"

#include "platform/events/Clock.h"
#include "panel/AppIcon.h"
#include "panel/sni/AssistiveTechStatus.h"
#include "panel/sni/BusPeerProcess.h"
#include "panel/sni/DirectBusSignal.h"
#include "panel/sni/DBusMenuExporter.h"
#include "panel/tray/TrayIconHost.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMenu>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVariantMap>
#include <QtEndian>

#include <utility>

namespace {

// Hosts read the whole tooltip again on every NewToolTip and the title on every
// NewTitle (KDE's re-reads every property, icons included), also those that never
// show them. The label's changes reach the tooltip's body, and the title while no
// assistive technology listens, at most this often, with the first label change
// after the interval: that turn is awake for the poll anyway.
constexpr qint64 kSlowRefreshMs = 5000;
// A label that then stands still has its last change sent this much after the
// interval's end, on a wake-up of its own; longer than a poll interval, so a label
// that keeps changing at 1 s never needs it.
constexpr qint64 kTrailingGraceMs = 1500;

// A host that drops the item while it is still here gets it again after this
// long, up to kMaxQuickReregistrations times while each drop follows its
// registration within kQuickDropMs.
constexpr int kReregisterDelayMs = 1000;
constexpr int kMaxQuickReregistrations = 3;
constexpr qint64 kQuickDropMs = 30000;

const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

QList<DBusImage> iconPixmaps()
{
    QList<DBusImage> out;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        const QImage img = AppIcon::image(size).convertToFormat(QImage::Format_ARGB32);
        DBusImage d{size, size, QByteArray()};
        d.pixels.resize(qsizetype(size) * size * 4);
        auto* dst = reinterpret_cast<quint32*>(d.pixels.data());
        for (int y = 0; y < size; ++y) {
            const auto* line = reinterpret_cast<const quint32*>(img.constScanLine(y));
            for (int x = 0; x < size; ++x)
                *dst++ = qToBigEndian(line[x]);
        }
        out << d;
    }
    return out;
}

int nextItemNumber()
{
    static int n = 0;
    return ++n;
}

} // namespace

SniStatusItem::SniStatusItem(QDBusConnection connection, QObject* parent)
    : StatusItem(parent),
      connection_(connection),
      serviceName_(QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(nextItemNumber())),
      exporter_(std::make_unique<DBusMenuExporter>()),
      assistiveTech_(std::make_unique<AssistiveTechStatus>(connection)),
      iconPixmap_(iconPixmaps())
{
    registerDBusMenuTypes();

    // A screen reader that starts hears the current figures at once.
    connect(assistiveTech_.get(), &AssistiveTechStatus::changed, this, [this] {
        if (assistiveTech_->isOn()) {
            announceLabelProperties();
            announceTitle();
        }
    });

    connect(exporter_.get(), &DBusMenuExporter::rootAboutToShow, this, [this] {
        // XFCE's StatusNotifier plugin reports the opening first and asks after it:
        // one opening, whose snapshot is taken.
        if (hostMenuOpen_ && std::exchange(openedUnasked_, false))
            return;
        rightClickFromHost();
    });
    connect(exporter_.get(), &DBusMenuExporter::rootOpened, this, [this] {
        // Hosts that skip AboutToShow still report the opening.
        if (!hostMenuOpen_) {
            rightClickFromHost();
            openedUnasked_ = true;
        }
    });
    connect(exporter_.get(), &DBusMenuExporter::rootClosed, this, [this] {
        hostMenuOpen_ = false;
        Q_EMIT menuClosed();
    });

    connection_.registerObject(itemPath, this,
                               QDBusConnection::ExportScriptableContents | QDBusConnection::ExportAllProperties);
    exporter_->registerOn(connection_, menuObjectPath);
    connection_.registerService(serviceName_);

    serviceWatcher_ = std::make_unique<QDBusServiceWatcher>(
        watcherService, connection_, QDBusServiceWatcher::WatchForOwnerChange);
    connect(serviceWatcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                registered_ = false;
                gnomeShellHost_ = false;
                hostMenuOpen_ = false;
                quickReregistrations_ = 0;
                if (newOwner.isEmpty()) {
                    ++registrationAttempt_;
                    setTrayFallback(true);
                } else {
                    registerWithWatcher();
                }
                updateInPanel();
            });
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        connection_.connect(watcherService, watcherPath, watcherService, QLatin1String(signal), this,
                            SLOT(askForHost()));
    connection_.connect(watcherService, watcherPath, watcherService, QStringLiteral("StatusNotifierItemUnregistered"),
                        this, SLOT(itemUnregistered(QString)));
    // Nothing shows the item until a watcher has taken it.
    updateInPanel();
    registerWithWatcher();
}

SniStatusItem::~SniStatusItem()
{
    connection_.unregisterService(serviceName_);
    connection_.unregisterObject(itemPath);
    connection_.unregisterObject(menuObjectPath);
}

bool SniStatusItem::isTrayFallbackActive() const
{
    return fallback_;
}

DBusToolTip SniStatusItem::sniToolTip() const
{
    // Hosts that ignore labels show the tooltip, so its body carries the label. No
    // icon of its own: hosts show the item's, and every host re-reads the whole
    // tooltip after each NewToolTip (with the six icon sizes that was 35 KB a read).
    return DBusToolTip{QString(), {}, toolTip(), title()};
}

void SniStatusItem::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName_;
    auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    const int attempt = ++registrationAttempt_;
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // A watcher that restarted quickly may answer an older attempt last.
        if (attempt != registrationAttempt_)
            return;
        registered_ = !w->isError();
        setTrayFallback(!registered_);
        if (registered_) {
            registeredSinceMs_ = Clock::app().nowMs();
            // The host reads every property when it takes the item; what an earlier
            // one heard says nothing of what this one has, nor of how it opens menus.
            announcedProperties_.clear();
            exporter_->newHost();
            askWhoseWatcher(attempt);
            // Shown once the watcher says a host is there, not before.
            hostRegistered_ = false;
            askForHost();
            Q_EMIT registered();
        }
        updateInPanel();
    });
}

void SniStatusItem::askWhoseWatcher(int attempt)
{
    askBusPeerProcess(connection_, watcherService, this, [this, attempt](const QString& process) {
        if (attempt == registrationAttempt_)
            gnomeShellHost_ = process == QLatin1String("gnome-shell");
    });
}

void SniStatusItem::askForHost()
{
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        hostRegistered_ = reply.isError() || reply.value().variant().toBool();
        updateInPanel();
    });
}

void SniStatusItem::itemUnregistered(const QString& id)
{
    // Watchers name an item by its bus name, or by that name and its path.
    if (!registered_ || (id != serviceName_ && !id.startsWith(serviceName_ + QLatin1Char('/'))))
        return;
    // Still on the bus, so the host gave up on the item: GNOME's AppIndicator
    // extension, now and then, fails to set up an item it has just taken and drops
    // it. The item is nowhere until it registers again.
    registered_ = false;
    hostMenuOpen_ = false;
    updateInPanel();
    if (registeredSinceMs_ && Clock::app().nowMs() - *registeredSinceMs_ > kQuickDropMs)
        quickReregistrations_ = 0;
    if (quickReregistrations_ >= kMaxQuickReregistrations)
        return; // a host that drops it every time would be asked for ever
    ++quickReregistrations_;
    Clock::app().runAfter(kReregisterDelayMs, this, [this, attempt = registrationAttempt_] {
        // Not if a new watcher has been asked meanwhile.
        if (attempt == registrationAttempt_ && !registered_)
            registerWithWatcher();
    });
}

void SniStatusItem::updateInPanel()
{
    const bool tray = tray_ && QSystemTrayIcon::isSystemTrayAvailable();
    setInPanel((registered_ && hostRegistered_) || tray);
}

void SniStatusItem::setTrayFallback(bool on)
{
    if (on == fallback_)
        return;
    fallback_ = on;
    if (!on) {
        tray_.reset();
        return;
    }
    // Only an X11 session can have an XEmbed tray; elsewhere the item waits for a watcher.
    if (QGuiApplication::platformName() != QLatin1String("xcb") && !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    tray_ = std::make_unique<TrayIconHost>();
    tray_->setToolTip(toolTip(), title());
    connect(tray_.get(), &TrayIconHost::clicked, this, [this](StatusRequest type) { handleClick(type); });
    connect(tray_.get(), &TrayIconHost::menuClosed, this, &StatusItem::menuClosed);
    tray_->setVisible(true);
}

void SniStatusItem::rightClickFromHost()
{
    openedUnasked_ = false;
    // A host that never reported the last menu closed is showing a new one now.
    if (hostMenuOpen_)
        Q_EMIT menuClosed();
    hostMenuOpen_ = true;
    handleClick(StatusRequest::ContextMenu);
}

void SniStatusItem::ContextMenu(int x, int y)
{
    popupAt_ = QPoint(x, y);
    handleClick(StatusRequest::ContextMenu);
    popupAt_.reset();
}

void SniStatusItem::Activate(int, int)
{
    // The host draws the menu itself; a click on the item means it is gone, even
    // from a host that never reports closing it.
    if (hostMenuOpen_) {
        hostMenuOpen_ = false;
        Q_EMIT menuClosed();
    }
    handleClick(StatusRequest::Activate);
}

void SniStatusItem::SecondaryActivate(int, int) {}

void SniStatusItem::Scroll(int, const QString&) {}

// Title and guide usually change together; the host hears about them once. A
// label set whole is sent as soon as all of it is stored; parts set one by one
// are sent on the next turn of the event loop.
void SniStatusItem::scheduleLabelSignal()
{
    labelUnsent_ = true;
    if (settingLabel() || labelSignalQueued_)
        return;
    labelSignalQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            labelSignalQueued_ = false;
            sendLabelSignal();
        },
        Qt::QueuedConnection);
}

void SniStatusItem::labelSettled()
{
    sendLabelSignal();
}

void SniStatusItem::sendLabelSignal()
{
    if (!labelUnsent_)
        return;
    labelUnsent_ = false;
    const bool everyChange = assistiveTech_->isOn();
    const QString label = hostTitle();
    const QString guide = titleGuide();
    // GNOME's proxy takes the standard change signal into its cache in C and shows
    // the label from there; the label signal goes through the extension's JavaScript
    // and a timer first, and costs the shell more (measured: 6 to 7 % a change).
    if (gnomeShellHost_) {
        if (everyChange)
            announceLabelProperties();
        else
            announceProperties({{QStringLiteral("XAyatanaLabel"), label},
                                {QStringLiteral("XAyatanaLabelGuide"), guide}});
        return;
    }
    // While an assistive tool listens, the item's name follows every change. Hosts
    // built on GLib name the item after the title they cache, and take the standard
    // change signal into that cache without a round trip: sent first, so the label
    // signal after it finds the cache current already. Others re-read the title only
    // on NewTitle. Otherwise the slow refresh carries the title; the label signal
    // alone carries the label.
    if (everyChange)
        announceLabelProperties();
    if (!sendItemSignal(QStringLiteral("XAyatanaNewLabel"), {label, guide}))
        Q_EMIT XAyatanaNewLabel(label, guide);
    if (everyChange)
        announceTitle();
}

void SniStatusItem::announceLabelProperties()
{
    announceProperties({{QStringLiteral("XAyatanaLabel"), hostTitle()},
                        {QStringLiteral("XAyatanaLabelGuide"), titleGuide()},
                        {QStringLiteral("Title"), sniTitle()}});
}

QString SniStatusItem::sniTitle() const
{
    const QString name = QStringLiteral("Brimlo");
    const QString label = title();
    return label.isEmpty() || label == name ? name : name + QStringLiteral(": ") + label;
}

void SniStatusItem::announceProperties(const QList<QPair<QString, QString>>& properties)
{
    QList<QPair<QString, QString>> changed;
    for (const auto& [name, value] : properties) {
        auto it = announcedProperties_.find(name);
        if (it != announcedProperties_.end() && *it == value)
            continue;
        announcedProperties_.insert(name, value);
        changed.append({name, value});
    }
    if (changed.isEmpty())
        return;
    if (sendPropertiesChangedDirectly(connection_, itemPath, kItemInterface, changed))
        return;
    QVariantMap values;
    for (const auto& [name, value] : changed)
        values.insert(name, value);
    QDBusMessage signal = QDBusMessage::createSignal(itemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << kItemInterface << values << QStringList();
    connection_.send(signal);
}

void SniStatusItem::announceTitle()
{
    if (gnomeShellHost_) { // into its cache, with no round trip
        announceProperties({{QStringLiteral("Title"), sniTitle()}});
        return;
    }
    const QString name = sniTitle();
    if (name == announcedTitle_)
        return;
    announcedTitle_ = name;
    // Hosts re-read the title on NewTitle; it carries no value (GNOME drops one that does).
    if (!sendItemSignal(QStringLiteral("NewTitle")))
        Q_EMIT NewTitle();
}

void SniStatusItem::refreshSlowly()
{
    const qint64 now = Clock::app().nowMs();
    if (!slowRefreshedMs_ || now - *slowRefreshedMs_ > kSlowRefreshMs) {
        slowRefreshNow();
        return;
    }
    if (!slowRefresh_.isActive()) // it announces whatever is current when it fires
        slowRefresh_.start(int(kSlowRefreshMs + kTrailingGraceMs - (now - *slowRefreshedMs_)), [this] { slowRefreshNow(); });
}

void SniStatusItem::slowRefreshNow()
{
    slowRefresh_.stop();
    slowRefreshedMs_ = Clock::app().nowMs();
    announceTitle();
    signalToolTip();
}

void SniStatusItem::titleChanged()
{
    scheduleLabelSignal();
    refreshSlowly();
    if (tray_)
        tray_->setToolTip(toolTip(), title());
}

void SniStatusItem::toolTipChanged()
{
    signalToolTip();
    if (tray_)
        tray_->setToolTip(toolTip(), title());
}

void SniStatusItem::signalToolTip()
{
    if (gnomeShellHost_) // it shows none, and would only run its signal handler for nothing
        return;
    if (!sendItemSignal(QStringLiteral("NewToolTip")))
        Q_EMIT NewToolTip();
}

bool SniStatusItem::sendItemSignal(const QString& name, const QStringList& arguments)
{
    // Written from this thread, without a wake-up of Qt's D-Bus thread.
    return sendSignalDirectly(connection_, itemPath, kItemInterface, name, arguments);
}

void SniStatusItem::titleGuideChanged()
{
    scheduleLabelSignal();
}

void SniStatusItem::hostTitleChanged()
{
    scheduleLabelSignal();
}

void SniStatusItem::menuChanged()
{
    // A detached menu stays exported until the next one: a host may still deliver
    // the click on one of its items after reporting it closed.
    if (menu())
        exporter_->setMenu(menu());
}

void SniStatusItem::standingMenuChanged()
{
    if (!menu() && standingMenu())
        exporter_->setMenu(standingMenu());
}

bool SniStatusItem::hostShowsMenuUnannounced() const
{
    // GNOME Shell's AppIndicator extension asks the menu to prepare itself before each
    // opening: renewing the figures for it would only wake the shell every few seconds.
    return registered_ && hostRegistered_ && !gnomeShellHost_ && !exporter_->hostAnnouncesOpening();
}

void SniStatusItem::openMenu()
{
    QMenu* m = menu();
    if (popupAt_) {
        connect(m, &QMenu::aboutToHide, this, &StatusItem::menuClosed, Qt::UniqueConnection);
        m->popup(*popupAt_);
    } else if (tray_ && !hostMenuOpen_) {
        tray_->popup(m);
    }
    // Otherwise the host is about to draw the exported layout itself.
}
