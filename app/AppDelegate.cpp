/*
 * Owns the core and answers the launch steps: the first sets the activation policy if an
 * Application exists, the second records completion.
 */
#include "app/AppDelegate.h"

#include "app/Application.h"

AppDelegate::AppDelegate() : AppDelegate(std::make_unique<AppCore>()) {}

AppDelegate::AppDelegate(std::unique_ptr<AppCore> core) : core_(std::move(core)) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationWillFinishLaunching()
{
    if (Application* app = Application::instance())
        app->setActivationPolicy(Application::Prohibited);
}

void AppDelegate::applicationDidFinishLaunching()
{
    launchCompleted_ = true;
}
