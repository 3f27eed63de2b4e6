/*
 * Turns SIGTERM, SIGINT and SIGHUP into an ordinary quit of the event loop. The handler writes a
 * byte to one end of a socket pair, and a notifier on the other end calls quit() from the loop.
 */
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace TerminationSignals {

namespace {

int g_pipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the socket.
void onSignal(int)
{
    const char byte = 1;
    // A failed write on a full socket can be ignored: unread bytes already wake the notifier.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

} // namespace

bool quitOnTermination(QObject* context)
{
    if (g_pipe[0] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return false;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        char buffer[16];
        // Empties the non-blocking socket, so several signals close together end in one quit.
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::quit();
    });

    // Handlers go in last, once the socket they write to exists.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(sig, &action, nullptr) != 0)
            return false;
    }
    return true;
}

} // namespace TerminationSignals
