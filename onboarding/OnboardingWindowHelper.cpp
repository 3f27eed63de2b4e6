#include "onboarding/OnboardingWindowHelper.h"

#include <QWidget>

OnboardingWindowHelper& OnboardingWindowHelper::shared()
{
    static OnboardingWindowHelper* instance = new OnboardingWindowHelper;
    return *instance;
}

// The welcome window arrives with its own change; until then nothing opens.
void OnboardingWindowHelper::show(SystemMonitor*, std::function<void()>) {}
