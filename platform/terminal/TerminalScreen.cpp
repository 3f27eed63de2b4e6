/*
 * Takes over a terminal and gives it back through one routine, restoreActive(), which the
 * destructor, the exit and terminate hooks and the crash handler share. Because the hooks and the
 * handler have no object at hand, the constructor copies the descriptors and old modes into
 * file-level globals, and gScreenOut doubles as the mark that an instance is active. While active,
 * a socket notifier drives readKeys(), which emits keys(); a failed write or a hang-up sets gone_
 * and emits outputGone().
 */
#include "platform/terminal/TerminalScreen.h"

#include "platform/terminal/RestoreHooks.h"
#include "platform/terminal/TerminalIo.h"

#include <QSocketNotifier>

#include <csignal>
#include <iterator>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// ECMA-48 and xterm: alternate screen with the cursor saved, cursor hidden; and back.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J";
constexpr char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// What restoreActive() needs, readable from atexit, terminate and signal context.
volatile sig_atomic_t gScreenIn = -1;
volatile sig_atomic_t gScreenOut = -1;
termios gScreenModes{};

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction gPreviousCrash[std::size(kCrashSignals)];

void restoreScreenOnCrash(int signal)
{
    RestoreHooks::runAll();
    // Hand the signal on to whoever had it before (the default action, or a sanitizer's
    // report), at once: a signal sent by kill() would not come again on return.
    for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
        if (kCrashSignals[i] == signal)
            sigaction(signal, &gPreviousCrash[i], nullptr);
    }
    // The previous handler is already back and SA_NODEFER leaves the signal unblocked, so this
    // reaches that handler right here instead of looping.
    raise(signal);
}

void watchCrashes(bool on)
{
    for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
        if (on) {
            struct sigaction action {};
            action.sa_handler = restoreScreenOnCrash;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_NODEFER;
            sigaction(kCrashSignals[i], &action, &gPreviousCrash[i]);
        } else {
            sigaction(kCrashSignals[i], &gPreviousCrash[i], nullptr);
        }
    }
}

} // namespace

TerminalScreen::TerminalScreen(int inFd, int outFd, QObject* parent) : QObject(parent), inFd_(inFd), outFd_(outFd)
{
    if (gScreenOut != -1 || !isatty(inFd) || !isatty(outFd) || tcgetattr(inFd, &saved_) != 0)
        return;
    termios keys = saved_;
    keys.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | ISIG);
    // Without ICRNL, Enter arrives as \r instead of being turned into \n.
    keys.c_iflag &= ~tcflag_t(IXON | ICRNL);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    if (tcsetattr(inFd, TCSANOW, &keys) != 0)
        return;
    RestoreHooks::add(TerminalScreen::restoreActive);
    // gScreenOut is set last of the three, since restoreActive() tests it before using the others;
    // the crash handlers follow once there is something to restore.
    gScreenModes = saved_;
    gScreenIn = inFd;
    gScreenOut = outFd;
    watchCrashes(true);
    active_ = true;
    write(QByteArray(kEnter));
    input_ = new QSocketNotifier(inFd, QSocketNotifier::Read, this);
    connect(input_, &QSocketNotifier::activated, this, &TerminalScreen::readKeys);
}

TerminalScreen::~TerminalScreen()
{
    if (!active_)
        return;
    delete input_;
    restoreActive();
    watchCrashes(false);
}

std::optional<QString> TerminalScreen::refusal(int inFd, int outFd, const QByteArray& term)
{
    if (!isatty(inFd) || !isatty(outFd))
        return QStringLiteral("Brimlo's dashboard needs a terminal for its input and output.");
    if (term.isEmpty() || term == "dumb")
        return QStringLiteral("Brimlo's dashboard needs a terminal that can move the cursor (TERM is \"%1\").")
            .arg(QString::fromLocal8Bit(term));
    return std::nullopt;
}

void TerminalScreen::restoreActive()
{
    const int out = gScreenOut;
    const int in = gScreenIn;
    if (out == -1)
        return;
    // Cleared before the writes, so a second call, such as the exit hook after the destructor or a
    // crash midway, does nothing.
    gScreenOut = -1;
    gScreenIn = -1;
    TerminalIo::writeAll(out, kLeave, sizeof kLeave - 1);
    tcsetattr(in, TCSANOW, &gScreenModes);
}

QSize TerminalScreen::size() const
{
    winsize ws{};
    if (::ioctl(outFd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return {};
    return QSize(ws.ws_col, ws.ws_row);
}

bool TerminalScreen::write(const QByteArray& bytes)
{
    // After the terminal is gone, later writes fail here without touching the descriptor or
    // repeating the signal.
    if (gone_)
        return false;
    if (TerminalIo::writeAll(outFd_, bytes))
        return true;
    gone_ = true;
    Q_EMIT outputGone();
    return false;
}

void TerminalScreen::readKeys()
{
    const std::optional<QByteArray> keys = TerminalIo::readKeys(inFd_);
    if (!keys) {
        // A hung-up descriptor stays readable, so a notifier left enabled would keep firing.
        input_->setEnabled(false);
        gone_ = true;
        Q_EMIT outputGone();
        return;
    }
    if (!keys->isEmpty())
        Q_EMIT this->keys(*keys);
}
