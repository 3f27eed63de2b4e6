#pragma once

#include <termios.h>

// Puts a terminal into key-at-a-time mode (no line editing, no echo, no
// Ctrl-S/Ctrl-Q flow control; Ctrl-C still raises SIGINT) and puts its modes
// back when destroyed. The saved modes are also restored at exit() and by
// std::terminate, so an uncaught exception does not leave the shell without echo.
// One instance at a time.
class TerminalMode {
public:
    explicit TerminalMode(int fd);
    ~TerminalMode();

    TerminalMode(const TerminalMode&) = delete;
    TerminalMode& operator=(const TerminalMode&) = delete;

    // False when fd is not a terminal, or this process is not in its foreground
    // (changing its modes from the background would stop us with SIGTTOU).
    bool isActive() const { return active_; }

    // Hands the terminal back as it was (before stopping on Ctrl-Z), and takes it again.
    void suspend();
    void resume();

    // False when fd is our controlling terminal and another process group has it.
    static bool inForeground(int fd);

    // Restores the saved modes of the active instance, if any. Async-signal-safe.
    static void restoreActive();

private:
    int fd_;
    bool active_ = false;
    termios saved_{};
};
