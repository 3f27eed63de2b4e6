/*
 * Converts the protocol's structs to and from D-Bus arguments, one pair of stream operators per
 * struct. Each pair opens a structure, streams the fields in the same fixed order and closes it,
 * so the order in a writer, in its reader and in the signature noted beside the struct must change
 * together. The menu layout is the one recursive type: its children travel inside variants and
 * come back through the same operators. QtDBus finds these operators only for registered types, so
 * registerDBusMenuTypes() has to run before any of them is sent or received.
 */
#include "panel/sni/DBusMenuTypes.h"

#include <QDBusMetaType>

QDBusArgument& operator<<(QDBusArgument& arg, const DBusImage& v)
{
    arg.beginStructure();
    arg << v.width << v.height << v.pixels;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusImage& v)
{
    arg.beginStructure();
    arg >> v.width >> v.height >> v.pixels;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusToolTip& v)
{
    arg.beginStructure();
    arg << v.iconName << v.images << v.title << v.body;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusToolTip& v)
{
    arg.beginStructure();
    arg >> v.iconName >> v.images >> v.title >> v.body;
    arg.endStructure();
    return arg;
}

// A D-Bus signature cannot refer to itself, so a child is boxed in a variant; marshalling that
// variant runs this operator again, one level deeper, until an item has no children.
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayoutItem& v)
{
    arg.beginStructure();
    arg << v.id << v.properties;
    // The element type is named up front so that an item without children still writes a
    // well-formed empty array of variants.
    arg.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DBusMenuLayoutItem& child : v.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayoutItem& v)
{
    arg.beginStructure();
    arg >> v.id >> v.properties;
    // The target may hold children from an earlier read, and the loop below only appends.
    v.children.clear();
    arg.beginArray();
    // Each pass takes one variant off the array, so the loop ends even when a child is of neither
    // type and is left out.
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        const QVariant value = child.variant();
        // A structure received from the bus arrives in its variant still undecoded, as a
        // QDBusArgument, and the cast reads it with this operator; a variant filled in this
        // process already holds the finished item.
        if (value.canConvert<QDBusArgument>())
            v.children.append(qdbus_cast<DBusMenuLayoutItem>(value.value<QDBusArgument>()));
        else if (value.canConvert<DBusMenuLayoutItem>())
            v.children.append(value.value<DBusMenuLayoutItem>());
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItem& v)
{
    arg.beginStructure();
    arg << v.id << v.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItem& v)
{
    arg.beginStructure();
    arg >> v.id >> v.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemKeys& v)
{
    arg.beginStructure();
    arg << v.id << v.names;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemKeys& v)
{
    arg.beginStructure();
    arg >> v.id >> v.names;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuEvent& v)
{
    arg.beginStructure();
    arg << v.id << v.eventId << v.data << v.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuEvent& v)
{
    arg.beginStructure();
    arg >> v.id >> v.eventId >> v.data >> v.timestamp;
    arg.endStructure();
    return arg;
}

void registerDBusMenuTypes()
{
    // The initialiser of a local static runs once, even with several threads calling, so later
    // calls cost only a check.
    static const bool done = [] {
        qDBusRegisterMetaType<DBusImage>();
        qDBusRegisterMetaType<QList<DBusImage>>();
        qDBusRegisterMetaType<DBusToolTip>();
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<QList<DBusMenuLayoutItem>>();
        qDBusRegisterMetaType<DBusMenuItem>();
        qDBusRegisterMetaType<QList<DBusMenuItem>>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<QList<DBusMenuItemKeys>>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<QList<DBusMenuEvent>>();
        // Lists of plain types that a signature here uses need registering too: QList<int>, for
        // one, is what EventGroup and AboutToShowGroup return.
        qDBusRegisterMetaType<QList<QStringList>>();
        qDBusRegisterMetaType<QList<int>>();
        return true;
    }();
    (void)done;
}
