// Starts the way Brimlo's main does and prints which event dispatcher the main
// thread got and what is left of its choices in the environment.
#include "platform/process/QtStartChoices.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDBusConnection>

#include <cstdio>
#include <initializer_list>

int main(int argc, char* argv[])
{
    QtStartChoices choices;
    QApplication app(argc, argv);
    QDBusConnection::sessionBus().isConnected();
    choices.settle();
    std::printf("dispatcher=%s\n", QAbstractEventDispatcher::instance()->metaObject()->className());
    for (const char* name : {"QT_NO_GLIB", "QT_XCB_NO_MITSHM"})
        std::printf("%s=%s\n", name, qEnvironmentVariableIsSet(name) ? qgetenv(name).constData() : "(unset)");
    return 0;
}
