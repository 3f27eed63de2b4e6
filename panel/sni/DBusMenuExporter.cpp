/*
 * Publishes a QMenu tree as a dbusmenu object: hosts read it by numeric ids, and their clicks come
 * back as events that trigger the matching action. setMenu() walks the tree, gives the actions ids
 * and puts an event filter on each menu, so later changes reach eventFilter(). They collect in
 * changedIds_ or layoutChanged_ until sendUpdate() reports them, as changed properties or as a new
 * layout revision. Id 0 stands for the root menu itself and needs no entry in the maps.
 */
#include "panel/sni/DBusMenuExporter.h"

#include "panel/sni/DirectBusSignal.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QDBusError>
#include <QKeySequence>
#include <QMenu>

#include <algorithm>

namespace {

const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

// Qt marks mnemonics with '&', dbusmenu with '_'.
QString dbusLabel(QString text)
{
    // Literal underscores are doubled first, so that the single ones added below remain mnemonic
    // marks: "A_b && &Quit" becomes "A__b & _Quit". An ampersand at the very end is kept as it is.
    text.replace(QLatin1Char('_'), QStringLiteral("__"));
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
            out += text[i] == QLatin1Char('&') ? QStringLiteral("&") : QStringLiteral("_") + text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

// dbusmenu spells a shortcut as key names: [["Control", "q"]].
QList<QStringList> dbusShortcut(const QKeySequence& sequence)
{
    QList<QStringList> out;
    // Each chord of the sequence gets its own list, modifiers first and the key last.
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combo = sequence[i];
        QStringList keys;
        const Qt::KeyboardModifiers mods = combo.keyboardModifiers();
        if (mods & Qt::ControlModifier)
            keys << QStringLiteral("Control");
        if (mods & Qt::AltModifier)
            keys << QStringLiteral("Alt");
        if (mods & Qt::ShiftModifier)
            keys << QStringLiteral("Shift");
        if (mods & Qt::MetaModifier)
            keys << QStringLiteral("Super");
        const Qt::Key key = combo.key();
        // The portable text of these two keys is the character itself, so their names are written
        // out.
        if (key == Qt::Key_Comma)
            keys << QStringLiteral("comma");
        else if (key == Qt::Key_Period)
            keys << QStringLiteral("period");
        else
            keys << QKeySequence(key).toString(QKeySequence::PortableText).toLower();
        out << keys;
    }
    return out;
}

} // namespace

DBusMenuExporter::DBusMenuExporter(QObject* parent) : QObject(parent)
{
    registerDBusMenuTypes();
}

DBusMenuExporter::~DBusMenuExporter() = default;

bool DBusMenuExporter::registerOn(QDBusConnection connection, const QString& path)
{
    // Kept because sendUpdate() needs the connection and path to write its signal directly.
    connection_ = connection;
    path_ = path;
    return connection.registerObject(path, this,
                                     QDBusConnection::ExportScriptableContents
                                         | QDBusConnection::ExportAllProperties);
}

void DBusMenuExporter::setMenu(QMenu* menu)
{
    // Null is not cut short even when no menu is set: the maps are cleared and a new revision goes
    // out again.
    if (menu && menu == menu_)
        return;
    // Without this, changes in the old menu would still land in the new menu's bookkeeping. Menus
    // already deleted read as null and are skipped.
    for (const QPointer<QMenu>& m : std::as_const(watched_)) {
        if (m)
            m->removeEventFilter(this);
    }
    watched_.clear();
    menu_ = menu;
    actions_.clear();
    ids_.clear();
    // Pending changes belong to the old ids, and the LayoutUpdated below covers them. An update
    // still queued then finds nothing to send, unless the new menu has changed meanwhile.
    layoutChanged_ = false;
    changedIds_.clear();
    if (menu)
        assignIds(menu);
    ++revision_;
    Q_EMIT LayoutUpdated(revision_, 0);
}

// Calls addAction(), which calls back here for a submenu, so the whole tree is walked depth first
// and an entry gets its id before its children do.
void DBusMenuExporter::assignIds(QMenu* menu)
{
    menu->installEventFilter(this);
    watched_ << menu;
    for (QAction* action : menu->actions())
        addAction(action);
}

void DBusMenuExporter::addAction(QAction* action)
{
    // setMenu() does not restart the count, so a host's late event for an item of the previous
    // menu does not hit a new one.
    const int id = nextId_++;
    actions_.insert(id, action);
    ids_.insert(action, id);
    if (QMenu* sub = action->menu())
        assignIds(sub);
}

void DBusMenuExporter::forgetAction(QAction* action)
{
    // Called while the action may be on its way out: only its address is used.
    const int id = ids_.take(action);
    actions_.remove(id);
    changedIds_.remove(id);
}

bool DBusMenuExporter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ActionChanged || type == QEvent::ActionAdded || type == QEvent::ActionRemoved) {
        QAction* action = static_cast<QActionEvent*>(event)->action();
        if (type == QEvent::ActionChanged) {
            // An action without an id yields 0 here and is ignored.
            if (const int id = ids_.value(action, 0))
                changedIds_.insert(id);
        } else {
            if (type == QEvent::ActionAdded)
                addAction(action);
            else
                forgetAction(action);
            layoutChanged_ = true;
        }
        scheduleUpdate();
    }
    // The base class returns false, so the menu still handles the event itself.
    return QObject::eventFilter(watched, event);
}

void DBusMenuExporter::scheduleUpdate()
{
    if (updateQueued_)
        return;
    updateQueued_ = true;
    // The changes of one turn (all figures of a refresh) go out together.
    QMetaObject::invokeMethod(this, &DBusMenuExporter::sendUpdate, Qt::QueuedConnection);
}

void DBusMenuExporter::sendUpdate()
{
    // Cleared first, so that a change arriving while this runs queues another update.
    updateQueued_ = false;
    if (layoutChanged_) {
        layoutChanged_ = false;
        // A layout carries the properties of its items, so the single changes need no message of
        // their own.
        changedIds_.clear();
        ++revision_;
        Q_EMIT LayoutUpdated(revision_, 0);
        return;
    }
    QList<int> ids(changedIds_.cbegin(), changedIds_.cend());
    changedIds_.clear();
    // Ascending ids make the message independent of the container's order.
    std::sort(ids.begin(), ids.end());
    QList<DBusMenuItem> items;
    for (int id : std::as_const(ids)) {
        if (isKnown(id))
            items << DBusMenuItem{id, properties(id, {})};
    }
    if (items.isEmpty())
        return;
    // Written from this thread, as the label is: the refresh needs no wake-up of Qt's D-Bus thread.
    if (!sendMenuItemsUpdatedDirectly(connection_, path_, items))
        Q_EMIT ItemsPropertiesUpdated(items, {});
}

QMenu* DBusMenuExporter::menu() const
{
    return menu_;
}

bool DBusMenuExporter::isKnown(int id) const
{
    // The root is known even when no menu is set; the host then gets a root without children. An
    // entry whose pointer is null counts as unknown.
    return id == 0 || (actions_.contains(id) && actions_.value(id));
}

QMenu* DBusMenuExporter::submenuOf(int id) const
{
    if (id == 0)
        return menu_;
    QAction* action = actions_.value(id);
    return action ? action->menu() : nullptr;
}

QVariantMap DBusMenuExporter::properties(int id, const QStringList& names) const
{
    QVariantMap p;
    if (id == 0) {
        p.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (QAction* a = actions_.value(id)) {
        // A separator carries only its type and the two flags added at the end, with no label or
        // shortcut.
        if (a->isSeparator()) {
            p.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            p.insert(QStringLiteral("type"), QStringLiteral("standard"));
            p.insert(QStringLiteral("label"), dbusLabel(a->text()));
            if (a->menu())
                p.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
            if (!a->shortcut().isEmpty())
                p.insert(QStringLiteral("shortcut"), QVariant::fromValue(dbusShortcut(a->shortcut())));
            if (a->isCheckable()) {
                p.insert(QStringLiteral("toggle-type"),
                         a->actionGroup() && a->actionGroup()->isExclusive() ? QStringLiteral("radio")
                                                                             : QStringLiteral("checkmark"));
                // Sent as a number, since dbusmenu defines this state as an integer and not as a
                // boolean.
                p.insert(QStringLiteral("toggle-state"), a->isChecked() ? 1 : 0);
            }
        }
        p.insert(QStringLiteral("enabled"), a->isEnabled());
        p.insert(QStringLiteral("visible"), a->isVisible());
    }
    // An empty list asks for all properties. Names that the item does not have are left out of the
    // answer without an error.
    if (names.isEmpty())
        return p;
    QVariantMap filtered;
    for (const QString& name : names) {
        if (p.contains(name))
            filtered.insert(name, p.value(name));
    }
    return filtered;
}

DBusMenuLayoutItem DBusMenuExporter::layout(int id, int depth, const QStringList& names) const
{
    DBusMenuLayoutItem item;
    item.id = id;
    item.properties = properties(id, names);
    // Depth 0 ends at the item itself, 1 adds its direct children, and a negative depth is passed
    // on as -1 and so never runs out.
    if (depth == 0)
        return item;
    if (QMenu* menu = submenuOf(id)) {
        for (QAction* action : menu->actions()) {
            // An action without an id is left out, as the host would have no way to refer to it.
            const int childId = ids_.value(action, -1);
            if (childId > 0)
                item.children << layout(childId, depth < 0 ? -1 : depth - 1, names);
        }
    }
    return item;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                 DBusMenuLayoutItem& result)
{
    if (!isKnown(parentId)) {
        // An error reply needs a D-Bus message to answer. Once sent it takes the place of the
        // return value, which then matters only to a direct C++ caller.
        if (calledFromDBus())
            sendErrorReply(kInvalidArgs, QStringLiteral("Unknown menu item %1").arg(parentId));
        return revision_;
    }
    result = layout(parentId, recursionDepth, propertyNames);
    return revision_;
}

QList<DBusMenuItem> DBusMenuExporter::GetGroupProperties(const QList<int>& ids,
                                                         const QStringList& propertyNames)
{
    QList<DBusMenuItem> out;
    for (int id : ids) {
        // Unknown ids are passed over, so one outdated id does not spoil the answer for the
        // others.
        if (isKnown(id))
            out << DBusMenuItem{id, properties(id, propertyNames)};
    }
    return out;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name)
{
    const QVariantMap p = properties(id, {});
    if (!isKnown(id) || !p.contains(name)) {
        if (calledFromDBus())
            sendErrorReply(kInvalidArgs, QStringLiteral("No property %1 on item %2").arg(name).arg(id));
        return QDBusVariant(QVariant(0));
    }
    return QDBusVariant(p.value(name));
}

// Returns false only for an unknown id. Event names that are not handled here are accepted without
// effect.
bool DBusMenuExporter::handleEvent(int id, const QString& eventId)
{
    if (!isKnown(id))
        return false;
    if (id == 0) {
        if (eventId == QLatin1String("opened"))
            Q_EMIT rootOpened();
        else if (eventId == QLatin1String("closed"))
            Q_EMIT rootClosed();
        return true;
    }
    if (eventId == QLatin1String("clicked")) {
        // The QPointer turns null if the action is deleted before the queued call runs, and the
        // action's state is tested at that time, not when the click arrived.
        QPointer<QAction> action = actions_.value(id);
        // Run it after the reply has gone out: the action may quit or open a window.
        QMetaObject::invokeMethod(
            this,
            [action] {
                if (action && action->isEnabled() && !action->isSeparator() && !action->menu())
                    action->trigger();
            },
            Qt::QueuedConnection);
    }
    return true;
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant&, uint)
{
    if (!handleEvent(id, eventId) && calledFromDBus())
        sendErrorReply(kInvalidArgs, QStringLiteral("Unknown menu item %1").arg(id));
}

QList<int> DBusMenuExporter::EventGroup(const QList<DBusMenuEvent>& events)
{
    QList<int> errors;
    for (const DBusMenuEvent& e : events) {
        // An unknown id is noted and the remaining events are still handled.
        if (!handleEvent(e.id, e.eventId))
            errors << e.id;
    }
    return errors;
}

bool DBusMenuExporter::prepareRoot()
{
    hostAnnounces_ = true;
    // Slots of rootAboutToShow() may call setMenu(), which clears the pending changes and
    // announces its own revision. Comparing revisions catches that case; the pending flag catches
    // changes made in place.
    const uint before = revision_;
    Q_EMIT rootAboutToShow();
    // What changed in place is told now, before the host reads the layout.
    const bool pending = layoutChanged_ || !changedIds_.isEmpty();
    // Called directly instead of waiting for the queued update, which later finds these changes
    // already sent. The true result tells the host to read the menu again.
    if (pending)
        sendUpdate();
    return pending || revision_ != before;
}

bool DBusMenuExporter::AboutToShow(int id)
{
    if (!isKnown(id)) {
        if (calledFromDBus())
            sendErrorReply(kInvalidArgs, QStringLiteral("Unknown menu item %1").arg(id));
        return false;
    }
    // Submenus get no preparation of their own: for them the answer is false and no signal is
    // emitted.
    return id == 0 && prepareRoot();
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    QList<int> updates;
    for (int id : ids) {
        // Unknown ids go into the error list, and only a root that changed is reported as needing
        // an update.
        if (!isKnown(id))
            idErrors << id;
        else if (id == 0 && prepareRoot())
            updates << 0;
    }
    return updates;
}
