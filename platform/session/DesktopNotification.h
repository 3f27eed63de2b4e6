#pragma once

#include <QString>

// Shows one notification through the desktop's notification server
// (org.freedesktop.Notifications on the session bus). Fire and forget: without a bus or
// a server nothing happens, and nothing waits for an answer.
void sendDesktopNotification(const QString& summary, const QString& body);
