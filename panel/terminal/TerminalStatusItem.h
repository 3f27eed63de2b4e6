#pragma once

#include "panel/StatusItem.h"
#include "platform/terminal/TerminalSession.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

class QSocketNotifier;
class SignalNotifier;
class TerminalMode;

// The status item for a session without a display: the terminal is the panel.
//
// Output a terminal: one status line, rewritten in place when its text changes.
// Input a terminal too: "m" or Enter is the right click (the owner attaches the
// quick-stats menu, which is printed above the status line with the keys and closes
// at once; its items cannot be chosen), "d" asks for the dashboard, "q" quits.
// Output anything else (a pipe to i3bar, polybar, waybar, a file): one plain line
// per change, nothing read; or, for waybar, one JSON object a line with the label,
// the quick-stats figures as the tooltip and the class "alert" while an alert holds.
//
// Quitting (the "q" key, SIGINT, SIGTERM, SIGHUP, the terminal or the reading
// end of the pipe going away) goes the way "Quit Brimlo" goes: a queued
// QCoreApplication::quit(), so the owner's shutdown runs; quitRequested() tells
// who wants to know. A pipe's reader going away is noticed at once, not only at
// the next write.
class TerminalStatusItem : public StatusItem {
    Q_OBJECT
public:
    explicit TerminalStatusItem(int inFd = 0, int outFd = 1, int errFd = 2, QObject* parent = nullptr);
    ~TerminalStatusItem() override;

    // The output is a terminal: a status line rather than plain lines.
    bool isStatusLine() const { return statusLine_; }
    // Keys are read from the input.
    bool readsKeys() const;
    bool menuItemsCanBeChosen() const override { return false; }
    // What the keys do, as the printed menu ends: "m menu  d dashboard  q quit".
    static QString keyHelp();

    // While handed over, a full-screen view owns the terminal: no keys are read, no
    // status line, message or notice is written. Taken back, the line is drawn again
    // and what was held meanwhile is printed.
    void setHandedOver(bool handedOver);
    bool isHandedOver() const { return handedOver_; }
    // A line for the user to notice (an alert). On a terminal it goes above the status
    // line, with the bell if asked; in a pipe it goes to the error output, so the
    // panel reading the output sees nothing extra.
    void printNotice(const QString& text, bool bell);

    // Output not a terminal: plain lines (the default) or waybar's JSON.
    void setLineFormat(TerminalSession::LineFormat format);
    // An alert fired and its figure is not back yet.
    void setAlerting(bool alerting);
    bool showsFiguresInToolTip() const override;

Q_SIGNALS:
    void quitRequested();
    // The "d" key: the dashboard is wanted in the terminal.
    void dashboardRequested();
    // The terminal changed its size (SIGWINCH).
    void resized();

protected:
    void titleChanged() override;
    // Printed once to the error output (above the status line), until it clears.
    void errorTextChanged() override;
    void toolTipChanged() override;
    void openMenu() override;

private:
    void readKeys();
    // The pipe's reader may have gone: quit if so.
    void checkReader();
    void onSignal(int signal);
    void suspend();
    void resume();
    void requestQuit();
    void drawStatusLine(bool force);
    int columns() const;
    // Writes everything or gives up on an error; false when the reader is gone.
    bool writeOut(const QByteArray& bytes);
    void rememberLine(const QString& text);
    // JSON lines: what changed in one turn of the event loop makes one line.
    void scheduleJsonLine();
    void writeJsonLine();

    int inFd_;
    int outFd_;
    int errFd_;
    QString printedError_;
    bool statusLine_ = false;
    bool quitting_ = false;
    bool outputGone_ = false;
    bool keysPaused_ = false;
    bool guardsMessages_ = false;
    bool lineDrawn_ = false;
    bool handedOver_ = false;
    TerminalSession::LineFormat format_ = TerminalSession::LineFormat::Plain;
    bool alerting_ = false;
    bool jsonPending_ = false;
    QByteArray lastJson_;
    QList<std::pair<QString, bool>> heldNotices_; // text, bell
    QString drawn_;
    std::unique_ptr<TerminalMode> mode_;
    std::unique_ptr<SignalNotifier> signals_;
    QSocketNotifier* input_ = nullptr;
    QSocketNotifier* readerWatch_ = nullptr; // output a pipe: its reader leaving
};
