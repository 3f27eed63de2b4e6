/*
 * Sends a D-Bus signal with string arguments through libdbus, on the connection Qt already holds.
 * Names and texts are checked before a message is built, and false means that nothing was queued.
 */
#include "platform/statusitem/DirectBusSignal.h"

#include <QByteArray>
#include <QDBusConnection>

#include <dbus/dbus.h>

#include <vector>

bool sendSignalDirectly(const QDBusConnection& connection, const QString& path, const QString& interface,
                        const QString& name, const QStringList& arguments)
{
    // Borrowed from Qt's connection, so it is not unreferenced here.
    auto* bus = static_cast<DBusConnection*>(connection.internalPointer());
    if (!bus || !connection.isConnected())
        return false;
    const QByteArray p = path.toUtf8();
    const QByteArray i = interface.toUtf8();
    const QByteArray n = name.toUtf8();
    if (!dbus_validate_path(p.constData(), nullptr) || !dbus_validate_interface(i.constData(), nullptr) ||
        !dbus_validate_member(n.constData(), nullptr))
        return false;
    std::vector<QByteArray> texts;
    texts.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QString& a : arguments) {
        // The zero-byte test comes first because libdbus reads C strings: "a\0b" would pass
        // validation as just "a".
        texts.push_back(a.toUtf8());
        // libdbus aborts the process on a string it cannot send; Qt's way copes.
        if (texts.back().contains('\0') ||
            !dbus_validate_utf8(texts.back().constData(), nullptr))
            return false;
    }

    DBusMessage* message = dbus_message_new_signal(p.constData(), i.constData(), n.constData());
    if (!message)
        return false;
    DBusMessageIter it;
    dbus_message_iter_init_append(message, &it);
    bool ok = true;
    for (const QByteArray& t : texts) {
        // libdbus wants the address of the pointer and copies the text into the message.
        const char* s = t.constData();
        ok = ok && dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &s);
    }
    // Queues the message under libdbus's own reference, so ours is dropped whether or not this
    // succeeds.
    ok = ok && dbus_connection_send(bus, message, nullptr);
    dbus_message_unref(message);
    return ok;
}
