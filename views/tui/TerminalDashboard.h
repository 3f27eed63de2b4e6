#pragma once

#include "views/tui/CellGrid.h"
#include "views/tui/ColorDepth.h"
#include "views/tui/DashboardText.h"

#include <QObject>
#include <QPointer>

#include <memory>

class SystemMonitor;
class TerminalScreen;

// The dashboard drawn in a terminal, from the same model as the window. Takes the
// terminal over while it lives (the alternate screen, keys one at a time) and gives it
// back when destroyed. Draws once per change of the monitor and at once on a resize,
// writing only the cells that changed; nothing runs between samples.
//
// Keys: 1-4 choose the refresh interval as the window's control does, + refreshes
// more often (the next shorter interval) and - less often,
// c, m and p sort the processes by CPU, memory or PID, t shows or hides them,
// ? shows the keys, d, q, Esc and Ctrl-C ask to leave (closeRequested()).
// The processes are asked for only while their table is drawn.
class TerminalDashboard : public QObject {
    Q_OBJECT
public:
    TerminalDashboard(SystemMonitor* monitor, int inFd, int outFd, QObject* parent = nullptr);
    ~TerminalDashboard() override;

    // False when the terminal could not be taken over.
    bool isOpen() const;
    // What the terminal shows now.
    const CellGrid& shown() const { return shown_; }
    // The processes table is drawn (and its list asked for).
    bool showsProcesses() const { return wantsProcesses_; }

public Q_SLOTS:
    // Draws at the terminal's current size (a SIGWINCH).
    void resized();

Q_SIGNALS:
    // A leaving key, or the terminal went away.
    void closeRequested();

private:
    void changed();
    void draw();
    void handleKeys(const QByteArray& bytes);
    // Moves `by` places along the refresh choices, shortest first.
    void stepInterval(int by);
    void setWantsProcesses(bool wanted);

    QPointer<SystemMonitor> monitor_;
    std::unique_ptr<TerminalScreen> screen_;
    ColorDepth depth_;
    DashboardChrome chrome_;
    CellGrid shown_;
    bool drawQueued_ = false;
    bool closing_ = false;
    bool wantsProcesses_ = false;
};
