/*
 * Builds the long-lived objects in order of need and connects them. The monitor comes first, the
 * panel is set up on it, the windows take both, and the alerts read the monitor and go out through
 * the panel's terminal item or the desktop.
 */
#include "app/AppCore.h"

#include "alerts/AlertCenter.h"
#include "alerts/AlertDelivery.h"
#include "alerts/AlertSettings.h"
#include "app/Application.h"
#include "app/WindowCoordinator.h"
#include "platform/widgets/WindowKeys.h"
#include "panel/PanelManager.h"
#include "engine/SystemMonitor.h"
#include "platform/session/ColorScheme.h"
#include "panel/terminal/TerminalStatusItem.h"
#include "platform/widgets/DesktopPalette.h"

#include <QWidget>

AppCore::AppCore() : AppCore(MonitorConfig{}) {}

AppCore::AppCore(const MonitorConfig& config)
    : monitor_(std::make_unique<SystemMonitor>(config)), panel_(std::make_unique<PanelManager>())
{
    panel_->setup(monitor_.get());
    windows_ = std::make_unique<WindowCoordinator>(monitor_.get(), panel_.get());
    QObject::connect(panel_.get(), &PanelManager::quitRequested, panel_.get(), [] { Application::terminate(); });
    // The center and the delivery share one preferences object, so a changed rule or bell setting
    // applies from the next evaluation or alert without any rewiring.
    alerts_ = std::make_unique<AlertCenter>(monitor_.get(), &AlertPreferences::shared());
    // When the terminal is the panel, alerts are printed there.
    alertDelivery_ = std::make_unique<AlertDelivery>(alerts_.get(), &AlertPreferences::shared(),
                                                     qobject_cast<TerminalStatusItem*>(panel_->statusItem()));
    // The key actions capture this raw pointer; windowKeys_ is declared after windows_ and so is
    // destroyed before it.
    WindowCoordinator* const windows = windows_.get();
    QObject::connect(alertDelivery_.get(), &AlertDelivery::openRequested, windows,
                     &WindowCoordinator::bringDashboardForward);
    windowKeys_ = std::make_unique<WindowKeys>(
        WindowKeys::Actions{[windows] { windows->openSettings(); }, [] { Application::terminate(); }});
    // The windows follow the desktop's light or dark preference, also while running.
    colorScheme_ = std::make_unique<ColorScheme>();
    QObject::connect(colorScheme_.get(), &ColorScheme::changed, colorScheme_.get(),
                     [](ColorScheme::Preference preference) {
                         // Any preference other than Dark gets the light palette.
                         DesktopPalette::apply(preference == ColorScheme::Preference::Dark);
                     });
}

// Defined here because the header only forward-declares the member types, and unique_ptr needs
// them complete to delete them.
AppCore::~AppCore() = default;
