/*
 * Turns requests from the panel and other callers into windows. The dashboard is built on its
 * first showing and afterwards only hidden and shown, while the settings window is built anew
 * after each close. Showing a window and raising it are separate steps joined by timers, so the
 * slots they call check again that their objects still exist. The monitor and panel are held
 * weakly because they belong to others.
 */
#include "app/WindowCoordinator.h"

#include "app/Application.h"
#include "app/ApplicationMenu.h"
#include "views/dashboard/DashboardView.h"
#include "views/dashboard/MainWindow.h"
#include "views/dashboard/MinSizeWindowDelegate.h"
#include "panel/PanelManager.h"
#include "engine/SystemMonitor.h"
#include "views/welcome/OnboardingWindowHelper.h"
#include "platform/files/SettingsStore.h"
#include "views/settings/SettingsView.h"
#include "views/settings/SettingsWindowDelegate.h"
#include "update/UpdateChecker.h"

#include <QApplication>
#include <QTimer>

namespace {

const QString kOnboardingDoneKey = QStringLiteral("brimlo.onboardingDone");

} // namespace

WindowCoordinator::WindowCoordinator(SystemMonitor* monitor, PanelManager* panel, QObject* parent)
    : QObject(parent), monitor_(monitor), panel_(panel), settingsDelegate_(std::make_unique<SettingsWindowDelegate>())
{
    connect(settingsDelegate_.get(), &SettingsWindowDelegate::closed, this, &WindowCoordinator::settingsWindowClosed);
    // Without a panel there is nothing to connect. The dashboard can still be opened through the
    // slots, but openSettings() then builds no window.
    if (!panel)
        return;
    connect(panel, &PanelManager::mainWindowRequested, this, &WindowCoordinator::toggleDashboard);
    connect(panel, &PanelManager::settingsWindowRequested, this, &WindowCoordinator::openSettings);
    connect(panel, &PanelManager::inPanelChanged, this, &WindowCoordinator::updatePanelNotice);
}

// The window before its delegate.
WindowCoordinator::~WindowCoordinator()
{
    dashboard_.reset();
    dashboardDelegate_.reset();
    // The pointer is null if the window is already gone, and deleting null does nothing.
    // settingsDelegate_ is a member, so it is destroyed after this body and outlives the window it
    // watches.
    delete settingsWindow_;
}

QWidget* WindowCoordinator::dashboard() const
{
    return dashboard_.get();
}

void WindowCoordinator::toggleDashboard()
{
    // Sent before the choice below, so listeners hear of the request even when it ends in hiding
    // the window.
    Q_EMIT dashboardRequested();
    // A minimised window counts as off screen: the request brings it back.
    if (dashboard_ && dashboard_->isVisible() && !dashboard_->isMinimized()) {
        dashboard_->hide();
        return;
    }
    showDashboard();
    // The key is stored only by the callback in showOnboarding(), so until that has run each
    // opening made here offers the welcome window again.
    if (!SettingsStore::standard().boolean(kOnboardingDoneKey))
        showOnboarding();
}

void WindowCoordinator::bringDashboardForward()
{
    // Brought forward when already open: a toggle would hide it.
    if (dashboard_ && dashboard_->isVisible() && !dashboard_->isMinimized()) {
        dashboard_->raise();
        dashboard_->activateWindow();
        return;
    }
    // The dashboard is not on screen at this point, so the toggle can only take its showing
    // branch, with the signal and the welcome check included.
    toggleDashboard();
}

void WindowCoordinator::showDashboard()
{
    if (!dashboard_) {
        if (!monitor_)
            return;
        dashboard_ = std::make_unique<MainWindow>(monitor_, SettingsStore::standard());
        installApplicationMenu(dashboard_.get(), UpdateChecker::shared());
        DashboardView* view = dashboard_->contentView();
        connect(view, &DashboardView::settingsRequested, this, &WindowCoordinator::openSettings);
        connect(view, &DashboardView::alwaysOnTopChanged, this, &WindowCoordinator::setDashboardOnTop);
        // inPanelChanged may have fired before this window existed, when updatePanelNotice() had
        // nothing to write to, so the notice is brought up to date here.
        updatePanelNotice();
        dashboardDelegate_ = std::make_unique<MinSizeWindowDelegate>(QSize(700, 520), dashboard_.get());
        // Hidden with nothing on a panel to bring it back, Brimlo would be out of reach.
        dashboardDelegate_->setWayBack([this] { return panel_ && panel_->isInPanel(); },
                                       [] { QMetaObject::invokeMethod(qApp, [] { Application::terminate(); }, Qt::QueuedConnection); });
    }
    // Minimised stays minimised until the bring-forward below restores it.
    dashboard_->show();
    // With this object as context, the timer is dropped if the coordinator is destroyed within the
    // 150 ms.
    QTimer::singleShot(150, this, &WindowCoordinator::raiseDashboard);
}

void WindowCoordinator::raiseDashboard()
{
    if (!dashboard_)
        return;
    if (dashboard_->isMinimized())
        dashboard_->showNormal();
    dashboard_->raise();
    dashboard_->activateWindow();
}

void WindowCoordinator::updatePanelNotice()
{
    if (!dashboard_)
        return;
    // Having no panel object at all does not count as missing: the notice is then cleared with an
    // empty string, as it is when the item is in a panel.
    const bool missing = panel_ && !panel_->isInPanel();
    dashboard_->contentView()->setPanelNotice(
        missing ? panel_->noPanelNotice() + QStringLiteral(" Until then, closing this window quits Brimlo.") : QString());
}

void WindowCoordinator::openSettings()
{
    Q_EMIT settingsRequested();
    if (!settingsWindow_) {
        if (!monitor_ || !panel_)
            return;
        settingsWindow_ = makeSettingsWindow(panel_, monitor_);
        settingsDelegate_->watch(settingsWindow_);
    }
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

// Let go, so that the next opening builds a new one.
void WindowCoordinator::settingsWindowClosed()
{
    // Deletion waits for the event loop, because this slot is reached through a signal about the
    // window's own closing.
    if (settingsWindow_)
        settingsWindow_->deleteLater();
    // Cleared by hand, since the QPointer would stay set until the deferred deletion runs and an
    // opening in between would show a window about to vanish.
    settingsWindow_ = nullptr;
}

void WindowCoordinator::setDashboardOnTop(bool onTop)
{
    // An unchanged hint must not reach setWindowFlag(), which would hide and rebuild the window
    // for nothing.
    if (!dashboard_ || dashboard_->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing the hint re-creates the native window (X11) and hides it: put it back
    // where it was, as it was.
    const bool visible = dashboard_->isVisible();
    const QPoint pos = dashboard_->pos();
    const QSize size = dashboard_->size();
    dashboard_->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // A hidden dashboard stays hidden; it only takes on the new hint.
    if (visible) {
        dashboard_->resize(size);
        dashboard_->move(pos);
        dashboard_->show();
    }
}

void WindowCoordinator::showOnboarding()
{
    // Twice the 150 ms that showDashboard() waits before raising the dashboard, so the welcome
    // window is due after that raise and not under it.
    QTimer::singleShot(300, this, [this] {
        if (!monitor_)
            return;
        // The callback can outlive the coordinator: the setting is stored either way, and only the
        // dashboard step is left out.
        OnboardingWindowHelper::shared().show(monitor_, [weak = QPointer<WindowCoordinator>(this)] {
            SettingsStore::standard().setBoolean(kOnboardingDoneKey, true);
            // Ordered front, so a dashboard hidden meanwhile is shown again.
            if (weak)
                weak->showDashboard();
        });
    });
}
