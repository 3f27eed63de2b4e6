#pragma once

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>

#include <optional>

#include <termios.h>

class QSocketNotifier;

// A terminal taken over by a full-screen view: the alternate screen, the cursor hidden,
// keys read one at a time with Ctrl-C, Ctrl-Z and Ctrl-\ arriving as keys rather than
// signals. All of it is given back when this is destroyed, and also at exit(), on
// std::terminate and on a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT), so the
// shell's screen comes back whatever happens. One instance at a time.
class TerminalScreen : public QObject {
    Q_OBJECT
public:
    TerminalScreen(int inFd, int outFd, QObject* parent = nullptr);
    ~TerminalScreen() override;

    // False when either side is not a terminal or another instance is active.
    bool isActive() const { return active_; }
    // Columns × rows, or an empty size when the terminal does not say.
    QSize size() const;
    // Writes everything or gives up; false (and outputGone()) when the terminal is gone.
    bool write(const QByteArray& bytes);

    // Puts everything back as it was, at once; async-signal-safe.
    static void restoreActive();

    // Why no full screen can be drawn on these descriptors with this TERM (not a
    // terminal; a dumb one that cannot move the cursor), or nothing when it can.
    static std::optional<QString> refusal(int inFd, int outFd, const QByteArray& term);

Q_SIGNALS:
    void keys(const QByteArray& bytes);
    // The terminal hung up or cannot be written to any more.
    void outputGone();

private:
    void readKeys();

    int inFd_;
    int outFd_;
    bool active_ = false;
    bool gone_ = false;
    termios saved_{};
    QSocketNotifier* input_ = nullptr;
};
