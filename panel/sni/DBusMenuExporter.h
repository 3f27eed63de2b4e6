#pragma once

#include "panel/sni/DBusMenuTypes.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

class QAction;
class QMenu;

// Publishes a QMenu as a com.canonical.dbusmenu object, so a panel can draw it.
// Item 0 is the root; the other ids are handed out afresh whenever a new menu is
// set, so a click on an item of an older layout can never run a newer item. Changes
// made to the menu in place reach the host on the next turn of the event loop: an
// item's text or state in ItemsPropertiesUpdated (its id kept), items added or
// removed in LayoutUpdated.
class DBusMenuExporter : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    explicit DBusMenuExporter(QObject* parent = nullptr);
    ~DBusMenuExporter() override;

    // Exports this object at the path on the connection.
    bool registerOn(QDBusConnection connection, const QString& path);

    // The menu to publish (not owned; may be null). The layout revision moves on,
    // unless it is the menu published already.
    void setMenu(QMenu* menu);
    QMenu* menu() const;
    uint revision() const { return revision_; }

    // The host has said, with AboutToShow on the root, that it opens the menu: it
    // will say so again before each opening. Until then it may draw the layout it
    // read at any time without a word.
    bool hostAnnouncesOpening() const { return hostAnnounces_; }
    // A new host took the menu: it has said nothing yet.
    void newHost() { hostAnnounces_ = false; }

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    Q_SCRIPTABLE uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                DBusMenuLayoutItem& layout);
    Q_SCRIPTABLE QList<DBusMenuItem> GetGroupProperties(const QList<int>& ids,
                                                        const QStringList& propertyNames);
    Q_SCRIPTABLE QDBusVariant GetProperty(int id, const QString& name);
    Q_SCRIPTABLE void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    Q_SCRIPTABLE QList<int> EventGroup(const QList<DBusMenuEvent>& events);
    Q_SCRIPTABLE bool AboutToShow(int id);
    Q_SCRIPTABLE QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

Q_SIGNALS:
    Q_SCRIPTABLE void ItemsPropertiesUpdated(const QList<DBusMenuItem>& updatedProps,
                                             const QList<DBusMenuItemKeys>& removedProps);
    Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);
    Q_SCRIPTABLE void ItemActivationRequested(int id, uint timestamp);

    // Not exported: what the host's requests mean to the item that owns this menu.
    // The host is about to show the root menu (its right click).
    void rootAboutToShow();
    void rootOpened();
    void rootClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives the menu's items ids, its submenus' too, and follows its changes.
    void assignIds(QMenu* menu);
    void addAction(QAction* action);
    void forgetAction(QAction* action);
    // The root was asked to prepare itself: true if its layout changed.
    bool prepareRoot();
    void scheduleUpdate();
    // Tells the host what changed in place since the last turn.
    void sendUpdate();
    bool isKnown(int id) const;
    QVariantMap properties(int id, const QStringList& names) const;
    DBusMenuLayoutItem layout(int id, int depth, const QStringList& names) const;
    QMenu* submenuOf(int id) const;
    // Runs one event; false when the id is unknown.
    bool handleEvent(int id, const QString& eventId);

    QDBusConnection connection_{QString()};
    QString path_;
    QPointer<QMenu> menu_;
    uint revision_ = 1;
    int nextId_ = 1;
    QHash<int, QPointer<QAction>> actions_;
    QHash<const QAction*, int> ids_;
    QList<QPointer<QMenu>> watched_;
    bool hostAnnounces_ = false;
    bool updateQueued_ = false;
    bool layoutChanged_ = false; // items were added or removed since the last update
    QSet<int> changedIds_;       // items whose text or state changed since then
};
