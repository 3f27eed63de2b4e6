#pragma once

#include <QObject>

#include <memory>

class SystemMonitor;
class TerminalDashboard;
class TerminalStatusItem;

// Gives the terminal to the dashboard when the status line's "d" asks for it, and back
// to the status line when the dashboard closes. With `quitOnClose` (brimlo --dashboard)
// the dashboard opens at once and closing it quits Brimlo.
class TerminalDashboardHost : public QObject {
    Q_OBJECT
public:
    TerminalDashboardHost(SystemMonitor* monitor, TerminalStatusItem* item, bool quitOnClose,
                          QObject* parent = nullptr);
    ~TerminalDashboardHost() override;

    void open();
    void close();
    TerminalDashboard* dashboard() const { return dashboard_.get(); }

private:
    SystemMonitor* monitor_;
    TerminalStatusItem* item_;
    bool quitOnClose_;
    std::unique_ptr<TerminalDashboard> dashboard_;
};
