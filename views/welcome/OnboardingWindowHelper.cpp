#include "views/welcome/OnboardingWindowHelper.h"

#include "platform/widgets/WindowKeys.h"
#include "views/welcome/OnboardingHostView.h"
#include "platform/widgets/WindowRoles.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

OnboardingWindowHelper& OnboardingWindowHelper::shared()
{
    static OnboardingWindowHelper* instance = new OnboardingWindowHelper;
    return *instance;
}

void OnboardingWindowHelper::show(SystemMonitor* monitor, std::function<void()> onComplete)
{
    if (window_)
        return;
    const QPointer<OnboardingWindowHelper> weak(this);
    auto* host = new OnboardingHostView(monitor, [weak, onComplete = std::move(onComplete)] {
        if (weak && weak->window_) {
            QWidget* window = weak->window_;
            weak->window_ = nullptr;
            window->hide();
            window->deleteLater();
        }
        if (onComplete)
            onComplete();
    });
    // A title bar of the window manager's: a title for it and for assistive tools, and
    // the window moves by mouse and keyboard as every other does. Still no way to close
    // it but "Get Started" (Return): no close button, no closing key.
    host->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    WindowKeys::keepOpen(host);
    host->setWindowTitle(QStringLiteral("Welcome to Brimlo"));
    WindowRoles::markAsFrame(host);
    host->setAccessibleName(host->windowTitle());
    host->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = host->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        host->move(frame.topLeft());
    }
    window_ = host;
    host->show();
    host->raise();
    host->activateWindow();
}
