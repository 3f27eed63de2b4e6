#include "platform/terminal/TerminalMode.h"

#include "platform/terminal/RestoreHooks.h"

#include <csignal>

#include <unistd.h>

namespace {

// What restoreActive() needs, readable from atexit, terminate and signal context.
volatile sig_atomic_t gFd = -1;
termios gSaved{};

bool applyKeyMode(int fd, const termios& saved)
{
    termios raw = saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL);
    raw.c_iflag &= ~tcflag_t(IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &raw) == 0;
}

} // namespace

bool TerminalMode::inForeground(int fd)
{
    // Only our controlling terminal has a foreground to be outside of.
    const pid_t foreground = tcgetpgrp(fd);
    return foreground == -1 || foreground == getpgrp();
}

TerminalMode::TerminalMode(int fd) : fd_(fd)
{
    if (gFd != -1 || !isatty(fd) || !inForeground(fd))
        return;
    if (tcgetattr(fd, &saved_) != 0)
        return;
    RestoreHooks::add(TerminalMode::restoreActive);
    gSaved = saved_;
    gFd = fd;
    active_ = applyKeyMode(fd, saved_);
    if (!active_)
        gFd = -1;
}

TerminalMode::~TerminalMode()
{
    if (!active_)
        return;
    tcsetattr(fd_, TCSANOW, &saved_);
    gFd = -1;
}

void TerminalMode::suspend()
{
    if (active_)
        tcsetattr(fd_, TCSANOW, &saved_);
}

void TerminalMode::resume()
{
    if (!active_)
        return;
    // From the background this would stop us with SIGTTOU.
    if (inForeground(fd_))
        applyKeyMode(fd_, saved_);
}

void TerminalMode::restoreActive()
{
    const int fd = gFd;
    if (fd != -1)
        tcsetattr(fd, TCSANOW, &gSaved);
}
