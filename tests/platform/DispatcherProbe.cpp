// Starts the way Brimlo's main does and prints which event dispatcher the main
// thread got and what is left of the request in the environment.
#include "platform/EventDispatcher.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDBusConnection>

#include <cstdio>

int main(int argc, char* argv[])
{
    EventDispatcherChoice dispatcher;
    QApplication app(argc, argv);
    QDBusConnection::sessionBus().isConnected();
    dispatcher.settle();
    std::printf("dispatcher=%s\n", QAbstractEventDispatcher::instance()->metaObject()->className());
    std::printf("QT_NO_GLIB=%s\n", qEnvironmentVariableIsSet("QT_NO_GLIB") ? qgetenv("QT_NO_GLIB").constData() : "(unset)");
    return 0;
}
