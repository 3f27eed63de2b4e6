#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class SystemMonitor;

// Owns the welcome window while it is open; at most one exists.
class OnboardingWindowHelper : public QObject {
    Q_OBJECT

public:
    static OnboardingWindowHelper& shared();

    // Opens the welcome window unless one is open already (then `onComplete` is dropped).
    void show(SystemMonitor* monitor, std::function<void()> onComplete);
    // Present exactly while the welcome window is open.
    QWidget* window() const { return window_; }

private:
    OnboardingWindowHelper() = default;

    QPointer<QWidget> window_;
};
