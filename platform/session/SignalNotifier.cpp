#include "platform/session/SignalNotifier.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t gWriteFd = -1;

extern "C" void forwardSignal(int signal)
{
    const int savedErrno = errno;
    const int fd = gWriteFd;
    if (fd != -1) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        // A full pipe only drops a repeat of a signal already waiting there.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

SignalNotifier::SignalNotifier(const std::vector<int>& watched, QObject* parent) : QObject(parent)
{
    if (gWriteFd != -1)
        return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readFd_ = fds[0];
    writeFd_ = fds[1];
    gWriteFd = writeFd_;

    notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalNotifier::drain);

    // A handler rather than SIG_IGN: handlers fall back to the default in the
    // programs we start, ignored signals would stay ignored there.
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : watched) {
        struct sigaction old {};
        if (::sigaction(signal, &action, &old) == 0)
            previous_.emplace_back(signal, old);
    }
}

SignalNotifier::~SignalNotifier()
{
    if (readFd_ == -1)
        return;
    for (auto it = previous_.rbegin(); it != previous_.rend(); ++it)
        ::sigaction(it->first, &it->second, nullptr);
    gWriteFd = -1;
    delete notifier_;
    ::close(readFd_);
    ::close(writeFd_);
}

void SignalNotifier::drain()
{
    unsigned char buffer[64];
    const QPointer<SignalNotifier> self(this);
    while (self) {
        const ssize_t n = ::read(readFd_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        // A receiver may destroy us; stop as soon as it does.
        for (ssize_t i = 0; i < n && self; ++i)
            Q_EMIT raised(buffer[i]);
    }
}
