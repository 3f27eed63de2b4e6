#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>

class QObject;

// The name of the program behind a bus name, as the kernel has it (/proc/PID/comm:
// the executable's base name, at most 15 bytes). Asked of the bus without waiting;
// `done` runs on `context`'s thread, with an empty name when the bus or /proc
// cannot say (the peer is gone, or in another PID namespace), and not at all once
// `context` is destroyed.
void askBusPeerProcess(const QDBusConnection& connection, const QString& busName, QObject* context,
                       std::function<void(const QString& processName)> done);
