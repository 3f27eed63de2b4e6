/*
 * Tells titled windows from other widgets and, once none is visible, switches the application to
 * the accessory policy.
 */
#include "dashboard/AccessoryCheck.h"

#include "app/Application.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

bool isTitledWindow(const QWidget* window)
{
    if (!window || !window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    // Compares the whole window type, so tool windows and popups, whose types include the Window
    // bit, don't count.
    return type == Qt::Window || type == Qt::Dialog;
}

void retractToAccessoryIfIdle()
{
    QTimer::singleShot(0, qApp, [] {
        const auto windows = QApplication::topLevelWidgets();
        for (const QWidget* window : windows) {
            if (window->isVisible() && isTitledWindow(window))
                return;
        }
        if (Application* app = Application::instance())
            app->setActivationPolicy(Application::Accessory);
    });
}
