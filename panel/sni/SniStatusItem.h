#pragma once

#include "platform/events/Clock.h"
#include "panel/sni/DBusMenuTypes.h"
#include "panel/StatusItem.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QStringList>

#include <memory>
#include <optional>

class AssistiveTechStatus;
class DBusMenuExporter;
class QDBusServiceWatcher;
class TrayIconHost;

// Brimlo's panel item as a StatusNotifierItem on the session bus, with the Ayatana
// label extension (shown as text by GNOME's AppIndicator extension and the Ayatana
// panels) and the menu exported over com.canonical.dbusmenu. While no
// StatusNotifierWatcher is on the bus the tray icon stands in; never both at once.
class SniStatusItem : public StatusItem {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ sniTitle)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<DBusImage> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ overlayIconName)
    Q_PROPERTY(QList<DBusImage> OverlayIconPixmap READ overlayIconPixmap)
    Q_PROPERTY(QString AttentionIconName READ attentionIconName)
    Q_PROPERTY(QList<DBusImage> AttentionIconPixmap READ attentionIconPixmap)
    Q_PROPERTY(QString AttentionMovieName READ attentionMovieName)
    Q_PROPERTY(DBusToolTip ToolTip READ sniToolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menuPath)
    Q_PROPERTY(QString XAyatanaLabel READ hostTitle)
    Q_PROPERTY(QString XAyatanaLabelGuide READ titleGuide)
    Q_PROPERTY(uint XAyatanaOrderingIndex READ orderingIndex)

public:
    static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
    static inline const QString itemPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString menuObjectPath = QStringLiteral("/MenuBar");

    explicit SniStatusItem(QDBusConnection connection = QDBusConnection::sessionBus(),
                           QObject* parent = nullptr);
    ~SniStatusItem() override;

    // The bus name this item answers on.
    QString serviceName() const { return serviceName_; }
    // True once the watcher accepted the item.
    bool isRegistered() const { return registered_; }
    bool isTrayFallbackActive() const;
    // The watcher is GNOME Shell's AppIndicator extension: it hears the label through
    // PropertiesChanged alone and shows no tooltip. Known soon after registering.
    bool isGnomeShellHost() const { return gnomeShellHost_; }
    DBusMenuExporter* menuExporter() const { return exporter_.get(); }
    bool usesStandingMenu() const override { return true; }
    // A host shows the item and has not asked the menu to prepare itself since it took it.
    bool hostShowsMenuUnannounced() const override;

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("brimlo"); }
    // The name with the label's figures: what hosts give assistive tools as the item's name.
    QString sniTitle() const;
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconThemePath() const { return {}; }
    QString iconName() const { return {}; }
    QList<DBusImage> iconPixmap() const { return iconPixmap_; }
    QString overlayIconName() const { return {}; }
    QList<DBusImage> overlayIconPixmap() const { return {}; }
    QString attentionIconName() const { return {}; }
    QList<DBusImage> attentionIconPixmap() const { return {}; }
    QString attentionMovieName() const { return {}; }
    DBusToolTip sniToolTip() const;
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menuPath() const { return QDBusObjectPath(menuObjectPath); }
    uint orderingIndex() const { return 0; }

public Q_SLOTS:
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void SecondaryActivate(int x, int y);
    Q_SCRIPTABLE void Scroll(int delta, const QString& orientation);

Q_SIGNALS:
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewAttentionIcon();
    Q_SCRIPTABLE void NewOverlayIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewStatus(const QString& status);
    Q_SCRIPTABLE void XAyatanaNewLabel(const QString& label, const QString& guide);

    // Not exported: the watcher accepted the item (again).
    void registered();

protected:
    void titleChanged() override;
    void toolTipChanged() override;
    void titleGuideChanged() override;
    void hostTitleChanged() override;
    void menuChanged() override;
    void standingMenuChanged() override;
    void labelSettled() override;
    void openMenu() override;

private Q_SLOTS:
    // Asks the watcher whether a host shows its items; one that cannot say is taken to.
    void askForHost();
    // The watcher let go of an item: if it is this one, register again.
    void itemUnregistered(const QString& id);

private:
    void registerWithWatcher();
    void askWhoseWatcher(int attempt);
    void setTrayFallback(bool on);
    void updateInPanel();
    void rightClickFromHost();
    void scheduleLabelSignal();
    void sendLabelSignal();
    void refreshSlowly();
    void slowRefreshNow();
    void announceProperties(const QList<QPair<QString, QString>>& properties);
    void announceLabelProperties();
    void announceTitle();
    void signalToolTip();
    // One of the item's signals, sent on the bus directly; false if it could not be.
    bool sendItemSignal(const QString& name, const QStringList& arguments = {});

    QDBusConnection connection_;
    QString serviceName_;
    std::unique_ptr<DBusMenuExporter> exporter_;
    std::unique_ptr<QDBusServiceWatcher> serviceWatcher_;
    std::unique_ptr<TrayIconHost> tray_;
    std::unique_ptr<AssistiveTechStatus> assistiveTech_;
    QList<DBusImage> iconPixmap_;
    bool registered_ = false;
    bool hostRegistered_ = true;
    bool fallback_ = false;
    bool gnomeShellHost_ = false;
    bool labelSignalQueued_ = false; // a deferred sendLabelSignal is on its way
    bool labelUnsent_ = false;       // the host has not heard of the label as it is
    QString announcedTitle_ = QStringLiteral("Brimlo");
    QHash<QString, QString> announcedProperties_; // as last sent in PropertiesChanged
    int registrationAttempt_ = 0;
    int quickReregistrations_ = 0; // after drops that came soon after registering
    std::optional<qint64> registeredSinceMs_;
    std::optional<qint64> slowRefreshedMs_; // when the tooltip (and the title) were last announced
    ClockTimer slowRefresh_;                // announces a last change no later change carried
    bool hostMenuOpen_ = false;
    bool openedUnasked_ = false; // the open menu was reported opened before any AboutToShow
    // Where a local popup goes: ContextMenu(x, y) from hosts without dbusmenu.
    std::optional<QPoint> popupAt_;
};
