#include "app/AppCore.h"

#include "app/Application.h"
#include "app/WindowKeys.h"

#include "menubar/MenuBarManager.h"
#include "monitor/SystemMonitor.h"
#include "platform/session/ColorScheme.h"
#include "platform/widgets/DesktopPalette.h"

AppCore::AppCore() : AppCore(MonitorConfig{}) {}

AppCore::AppCore(const MonitorConfig& config)
    : monitor_(std::make_unique<SystemMonitor>(config)), menuBar_(std::make_unique<MenuBarManager>())
{
    menuBar_->setup(monitor_.get());
    MenuBarManager* menuBar = menuBar_.get();
    windowKeys_ = std::make_unique<WindowKeys>(
        WindowKeys::Actions{[menuBar] { menuBar->openSettings(); }, [] { Application::terminate(); }});
    // The windows follow the desktop's light or dark preference, also while running.
    colorScheme_ = std::make_unique<ColorScheme>();
    QObject::connect(colorScheme_.get(), &ColorScheme::changed, colorScheme_.get(),
                     [](ColorScheme::Preference preference) {
                         DesktopPalette::apply(preference == ColorScheme::Preference::Dark);
                     });
}

AppCore::~AppCore() = default;
