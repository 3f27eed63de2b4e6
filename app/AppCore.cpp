#include "app/AppCore.h"

#include "menubar/MenuBarManager.h"
#include "monitor/SystemMonitor.h"

AppCore::AppCore() : AppCore(MonitorConfig{}) {}

AppCore::AppCore(const MonitorConfig& config)
    : monitor_(std::make_unique<SystemMonitor>(config)), menuBar_(std::make_unique<MenuBarManager>())
{
    menuBar_->setup(monitor_.get());
}

AppCore::~AppCore() = default;
