/*
 * Builds three kinds of D-Bus signal by hand with libdbus and sends them on the connection that Qt
 * already holds. Each sender works in two stages: first it converts every text to UTF-8 and checks
 * it, while giving up still costs nothing, then it creates the message, appends the arguments and
 * passes it to sendAndRelease(). A failed append is carried along in `ok`, which skips the
 * remaining appends and keeps the half-built message from being sent. From newSignal() on, every
 * path has to end in sendAndRelease(), since that is where the message is released.
 */
#include "panel/sni/DirectBusSignal.h"

#include <QByteArray>
#include <QDBusConnection>

#include <dbus/dbus.h>

#include <utility>
#include <vector>

namespace {

// libdbus aborts the process on a string it cannot send; Qt's way copes.
bool sendable(const QByteArray& text)
{
    // The NUL test is needed as well: the validator reads a C string, so it would stop at the NUL
    // in "a\0b" and approve just "a".
    return !text.contains('\0') && dbus_validate_utf8(text.constData(), nullptr);
}

// For strings libdbus wants the address of the char pointer, not the pointer itself. It copies the
// text into the message, so `text` need only live through the call.
bool appendString(DBusMessageIter* it, const QByteArray& text)
{
    const char* s = text.constData();
    return dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &s);
}

// A signal message ready for its arguments, or null if the bus or the names do not allow one.
DBusMessage* newSignal(const QDBusConnection& connection, const QString& path, const QString& interface,
                       const QString& name)
{
    // The raw libdbus pointer is null for a connection that was never made, so it is tested before
    // anything is built on it.
    if (!connection.internalPointer() || !connection.isConnected())
        return nullptr;
    const QByteArray p = path.toUtf8();
    const QByteArray i = interface.toUtf8();
    const QByteArray n = name.toUtf8();
    // dbus_message_new_signal() requires valid names and treats others as a programming error, so
    // they are refused here; a path without its leading slash, such as "menu", yields null.
    if (!dbus_validate_path(p.constData(), nullptr) || !dbus_validate_interface(i.constData(), nullptr) ||
        !dbus_validate_member(n.constData(), nullptr))
        return nullptr;
    return dbus_message_new_signal(p.constData(), i.constData(), n.constData());
}

// Takes over the caller's reference and drops it whether or not the message was sent; libdbus
// keeps its own while the message waits in the queue. True therefore means accepted for sending,
// not delivered.
bool sendAndRelease(const QDBusConnection& connection, DBusMessage* message, bool built)
{
    const bool ok = built && dbus_connection_send(static_cast<DBusConnection*>(connection.internalPointer()),
                                                  message, nullptr);
    dbus_message_unref(message);
    return ok;
}

} // namespace

bool sendSignalDirectly(const QDBusConnection& connection, const QString& path, const QString& interface,
                        const QString& name, const QStringList& arguments)
{
    // All texts are converted before the message exists, so the early return has nothing to
    // release.
    std::vector<QByteArray> texts;
    texts.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QString& a : arguments) {
        texts.push_back(a.toUtf8());
        if (!sendable(texts.back()))
            return false;
    }
    DBusMessage* message = newSignal(connection, path, interface, name);
    if (!message)
        return false;
    DBusMessageIter it;
    dbus_message_iter_init_append(message, &it);
    bool ok = true;
    for (const QByteArray& t : texts)
        ok = ok && appendString(&it, t);
    return sendAndRelease(connection, message, ok);
}

// The body has the signature sa{sv}as. For one changed property, Title with the value "A", it
// reads: the interface, {"Title": variant "A"}, and an empty list.
bool sendPropertiesChangedDirectly(const QDBusConnection& connection, const QString& path, const QString& interface,
                                   const QList<QPair<QString, QString>>& changed)
{
    const QByteArray i = interface.toUtf8();
    std::vector<std::pair<QByteArray, QByteArray>> texts;
    texts.reserve(static_cast<std::size_t>(changed.size()));
    for (const auto& [name, value] : changed) {
        texts.emplace_back(name.toUtf8(), value.toUtf8());
        if (!sendable(texts.back().first) || !sendable(texts.back().second))
            return false;
    }
    // Here the interface name is an ordinary string argument, and newSignal() checks only the
    // Properties interface in the header, so it needs a check of its own.
    if (!sendable(i))
        return false;
    DBusMessage* message = newSignal(connection, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                     QStringLiteral("PropertiesChanged"));
    if (!message)
        return false;
    DBusMessageIter it, dict, entry, variant, invalidated;
    dbus_message_iter_init_append(message, &it);
    bool ok = appendString(&it, i) && dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
    // Containers nest as array, entry, variant, and must be closed innermost first; the parent
    // iterator may not be used while its child is open.
    for (const auto& [name, value] : texts) {
        ok = ok && dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
             appendString(&entry, name) &&
             dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant) &&
             appendString(&variant, value) && dbus_message_iter_close_container(&entry, &variant) &&
             dbus_message_iter_close_container(&dict, &entry);
    }
    // The list of invalidated names is always empty but still written, because receivers match the
    // whole signature.
    ok = ok && dbus_message_iter_close_container(&it, &dict) &&
         dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &invalidated) &&
         dbus_message_iter_close_container(&it, &invalidated);
    return sendAndRelease(connection, message, ok);
}

bool sendMenuItemsUpdatedDirectly(const QDBusConnection& connection, const QString& path,
                                  const QList<DBusMenuItem>& items)
{
    // One property value, already converted. `number` serves booleans too, as libdbus reads a
    // boolean from a 32-bit integer.
    struct Value {
        QByteArray name;
        int type; // DBUS_TYPE_STRING, _BOOLEAN or _INT32
        QByteArray text;
        dbus_int32_t number;
    };
    std::vector<std::pair<dbus_int32_t, std::vector<Value>>> entries;
    entries.reserve(static_cast<std::size_t>(items.size()));
    for (const DBusMenuItem& item : items) {
        std::vector<Value> values;
        for (auto it = item.properties.cbegin(); it != item.properties.cend(); ++it) {
            Value v{it.key().toUtf8(), DBUS_TYPE_STRING, {}, 0};
            switch (it.value().typeId()) {
            case QMetaType::QString:
                v.text = it.value().toString().toUtf8();
                if (!sendable(v.text))
                    return false;
                break;
            case QMetaType::Bool:
                v.type = DBUS_TYPE_BOOLEAN;
                // libdbus accepts only 0 and 1 as a boolean.
                v.number = it.value().toBool() ? 1 : 0;
                break;
            case QMetaType::Int:
                v.type = DBUS_TYPE_INT32;
                v.number = it.value().toInt();
                break;
            // One value of another type, a byte array for instance, refuses the whole update, so
            // the host never gets part of it and the caller can still send everything another way.
            default:
                return false;
            }
            if (!sendable(v.name))
                return false;
            values.push_back(std::move(v));
        }
        entries.emplace_back(item.id, std::move(values));
    }
    DBusMessage* message = newSignal(connection, path, QStringLiteral("com.canonical.dbusmenu"),
                                     QStringLiteral("ItemsPropertiesUpdated"));
    if (!message)
        return false;
    DBusMessageIter it, updated, item, props, entry, variant, removed;
    dbus_message_iter_init_append(message, &it);
    // The body has the signature a(ia{sv})a(ias). Item 3 with `enabled` false becomes (3,
    // {"enabled": variant false}); an item without properties still gets its empty dictionary.
    bool ok = dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "(ia{sv})", &updated);
    for (const auto& [id, values] : entries) {
        ok = ok && dbus_message_iter_open_container(&updated, DBUS_TYPE_STRUCT, nullptr, &item) &&
             dbus_message_iter_append_basic(&item, DBUS_TYPE_INT32, &id) &&
             dbus_message_iter_open_container(&item, DBUS_TYPE_ARRAY, "{sv}", &props);
        for (const Value& v : values) {
            // D-Bus type codes are ASCII characters, so a code followed by a terminator is already
            // the variant's signature: "b" for a boolean.
            const char signature[2] = {char(v.type), '\0'};
            ok = ok && dbus_message_iter_open_container(&props, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
                 appendString(&entry, v.name) &&
                 dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
            if (v.type == DBUS_TYPE_STRING)
                ok = ok && appendString(&variant, v.text);
            else
                ok = ok && dbus_message_iter_append_basic(&variant, v.type, &v.number);
            ok = ok && dbus_message_iter_close_container(&entry, &variant) &&
                 dbus_message_iter_close_container(&props, &entry);
        }
        ok = ok && dbus_message_iter_close_container(&item, &props) &&
             dbus_message_iter_close_container(&updated, &item);
    }
    // The second array would list removed properties; it goes out empty to complete the signature.
    ok = ok && dbus_message_iter_close_container(&it, &updated) &&
         dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "(ias)", &removed) &&
         dbus_message_iter_close_container(&it, &removed);
    return sendAndRelease(connection, message, ok);
}
