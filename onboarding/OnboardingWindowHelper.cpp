/*
 * Shows one frameless welcome window, centred on the primary screen, and ignores further requests
 * while it is open. The host view receives a callback that takes the window down and then hands
 * control to the caller's onComplete.
 */
#include "onboarding/OnboardingWindowHelper.h"

#include "onboarding/OnboardingHostView.h"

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
            // Cleared before onComplete runs, so a show() called from there can open a new window.
            weak->window_ = nullptr;
            window->hide();
            // Deferred to the event loop, since the host that was given this callback may still be
            // running it.
            window->deleteLater();
        }
        if (onComplete)
            onComplete();
    });
    host->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    host->setWindowTitle(QString());
    host->setAccessibleName(QStringLiteral("Welcome to Brimlo"));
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
