/*
 * Passes the terminal on descriptors 0 and 1 between the status item and the dashboard. open()
 * marks the item as handed over before it builds the dashboard, and close() destroys the dashboard
 * before it hands the terminal back. A set dashboard_ means that the dashboard has the terminal.
 */
#include "app/TerminalDashboardHost.h"

#include "app/Application.h"
#include "platform/terminal/TerminalScreen.h"
#include "panel/terminal/TerminalStatusItem.h"
#include "views/tui/TerminalDashboard.h"

#include <cstdio>

TerminalDashboardHost::TerminalDashboardHost(SystemMonitor* monitor, TerminalStatusItem* item, bool quitOnClose,
                                             QObject* parent)
    : QObject(parent), monitor_(monitor), item_(item), quitOnClose_(quitOnClose)
{
    connect(item_, &TerminalStatusItem::dashboardRequested, this, &TerminalDashboardHost::open);
}

TerminalDashboardHost::~TerminalDashboardHost() = default;

void TerminalDashboardHost::open()
{
    // Asking again while the dashboard is up changes nothing; building a second one would replace
    // it in mid-use.
    if (dashboard_)
        return;
    item_->setHandedOver(true);
    if (const std::optional<QString> why = TerminalScreen::refusal(0, 1, qgetenv("TERM"))) {
        std::fprintf(stderr, "\r\n%s\r\n", why->toLocal8Bit().constData());
        std::fflush(stderr);
        item_->setHandedOver(false);
        return;
    }
    dashboard_ = std::make_unique<TerminalDashboard>(monitor_, 0, 1);
    connect(item_, &TerminalStatusItem::resized, dashboard_.get(), &TerminalDashboard::resized);
    // Queued: the dashboard asks from inside its own key handler.
    connect(dashboard_.get(), &TerminalDashboard::closeRequested, this, &TerminalDashboardHost::close,
            Qt::QueuedConnection);
    // A dashboard that could not open is closed at once, which returns the terminal or, with
    // quitOnClose_, asks Brimlo to end.
    if (!dashboard_->isOpen())
        close();
}

void TerminalDashboardHost::close()
{
    dashboard_.reset();
    if (quitOnClose_) {
        Application::terminate();
        return;
    }
    item_->setHandedOver(false);
}
