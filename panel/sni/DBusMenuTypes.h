#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Wire types of the StatusNotifierItem and com.canonical.dbusmenu protocols.
// Method parameters spell the container types out (QList<DBusMenuItem>, never a
// typedef): QtDBus silently drops a method whose parameter type it cannot resolve.

// (iiay): an icon as width, height and ARGB32 pixels in network byte order.
struct DBusImage {
    int width = 0;
    int height = 0;
    QByteArray pixels;
};

// (sa(iiay)ss): icon name, icon pixmaps, title, body.
struct DBusToolTip {
    QString iconName;
    QList<DBusImage> images;
    QString title;
    QString body;
};

// (ia{sv}av): a menu item with its properties and, as variants, its children.
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

// (ia{sv})
struct DBusMenuItem {
    int id = 0;
    QVariantMap properties;
};

// (ias)
struct DBusMenuItemKeys {
    int id = 0;
    QStringList names;
};

// (isvu)
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

Q_DECLARE_METATYPE(DBusImage)
Q_DECLARE_METATYPE(DBusToolTip)
Q_DECLARE_METATYPE(DBusMenuLayoutItem)
Q_DECLARE_METATYPE(DBusMenuItem)
Q_DECLARE_METATYPE(DBusMenuItemKeys)
Q_DECLARE_METATYPE(DBusMenuEvent)

QDBusArgument& operator<<(QDBusArgument& arg, const DBusImage& v);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusImage& v);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusToolTip& v);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusToolTip& v);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayoutItem& v);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayoutItem& v);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItem& v);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItem& v);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemKeys& v);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemKeys& v);
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuEvent& v);
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuEvent& v);

// Registers every type above with QtDBus; safe to call more than once.
void registerDBusMenuTypes();
