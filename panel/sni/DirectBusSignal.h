#pragma once

#include "panel/sni/DBusMenuTypes.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QDBusConnection;

// Sends a D-Bus signal with string arguments on `connection` from the calling
// thread. Qt hands every message it sends to its D-Bus thread, which costs that
// thread a wake-up per message; the label changes every second, so its signal is
// written straight to the bus socket instead (libdbus does that when the socket
// takes it, else queues it for Qt's thread as usual). Returns false, having sent
// nothing, when the connection or the arguments do not allow it; the caller then
// emits the signal the Qt way.
bool sendSignalDirectly(const QDBusConnection& connection, const QString& path, const QString& interface,
                        const QString& name, const QStringList& arguments);

// org.freedesktop.DBus.Properties.PropertiesChanged for string properties of
// `interface` on `path`, the same way: (interface, {name: value, ...}, []).
bool sendPropertiesChangedDirectly(const QDBusConnection& connection, const QString& path, const QString& interface,
                                   const QList<QPair<QString, QString>>& changed);

// com.canonical.dbusmenu's ItemsPropertiesUpdated for the items on `path` (nothing
// removed), the same way. Only text, boolean and integer properties can be sent so.
bool sendMenuItemsUpdatedDirectly(const QDBusConnection& connection, const QString& path,
                                  const QList<DBusMenuItem>& items);
