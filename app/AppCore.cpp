/*
 * Builds the application's long-lived objects and wires them together: the monitor is handed to
 * the menu bar and the alerts, while alert delivery, window keys and desktop colour changes lead
 * back to the windows. The build order matters, since later objects are given raw pointers to
 * earlier ones, and the members are destroyed in reverse.
 */
#include "app/AppCore.h"

#include "alerts/AlertCenter.h"
#include "alerts/AlertDelivery.h"
#include "alerts/AlertSettings.h"
#include "app/Application.h"
#include "app/WindowKeys.h"
#include "menubar/MenuBarManager.h"
#include "monitor/SystemMonitor.h"
#include "platform/session/ColorScheme.h"
#include "platform/terminal/TerminalStatusItem.h"
#include "platform/widgets/DesktopPalette.h"

#include <QWidget>

AppCore::AppCore() : AppCore(MonitorConfig{}) {}

AppCore::AppCore(const MonitorConfig& config)
    : monitor_(std::make_unique<SystemMonitor>(config)), menuBar_(std::make_unique<MenuBarManager>())
{
    menuBar_->setup(monitor_.get());
    alerts_ = std::make_unique<AlertCenter>(monitor_.get(), &AlertPreferences::shared());
    // When the terminal is the panel, alerts are printed there.
    alertDelivery_ = std::make_unique<AlertDelivery>(alerts_.get(), &AlertPreferences::shared(),
                                                     qobject_cast<TerminalStatusItem*>(menuBar_->statusItem()));
    MenuBarManager* const menuBar = menuBar_.get();
    QObject::connect(alertDelivery_.get(), &AlertDelivery::openRequested, menuBar, [menuBar] {
        // Brought forward when already open: the menu's "Open Brimlo" would hide it.
        QWidget* window = menuBar->mainWindow();
        if (window && window->isVisible() && !window->isMinimized()) {
            window->raise();
            window->activateWindow();
            return;
        }
        menuBar->openMainWindow();
    });
    // The settings action holds a raw pointer to the manager; windowKeys_ is declared after
    // menuBar_, so it is destroyed first and the pointer stays valid.
    windowKeys_ = std::make_unique<WindowKeys>(
        WindowKeys::Actions{[menuBar] { menuBar->openSettings(); }, [] { Application::terminate(); }});
    // The windows follow the desktop's light or dark preference, also while running.
    colorScheme_ = std::make_unique<ColorScheme>();
    QObject::connect(colorScheme_.get(), &ColorScheme::changed, colorScheme_.get(),
                     [](ColorScheme::Preference preference) {
                         DesktopPalette::apply(preference == ColorScheme::Preference::Dark);
                     });
}

// Defaulted here, where the member types are complete: the header only forward-declares them, and
// unique_ptr needs the full type to delete.
AppCore::~AppCore() = default;
