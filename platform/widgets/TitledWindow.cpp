/*
 * Tells top-level main windows and dialogs from any other widget; null gives false.
 */
#include "platform/widgets/TitledWindow.h"

#include <QWidget>

bool isTitledWindow(const QWidget* window)
{
    if (!window || !window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}
