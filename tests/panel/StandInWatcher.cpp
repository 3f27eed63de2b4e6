// A panel's StatusNotifierWatcher in a process of its own, for tests that need the
// watcher to be another program: run under the name it should have (a link), it
// says "ready" once it owns the name and exits when its input closes.
#include "DBusTestSupport.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestWatcher watcher;
    if (!watcher.start()) {
        std::fputs("no session bus, or the watcher's name is taken\n", stderr);
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
