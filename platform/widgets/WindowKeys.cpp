/*
 * Filters key presses for the whole application and turns a few of them into closing the window or
 * calling a supplied action. The filter sits on the application object, so it sees a key before
 * the focused control does, and returning true keeps it from that control.
 */
#include "platform/widgets/WindowKeys.h"

#include "platform/widgets/TitledWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace {
constexpr char kKeepOpen[] = "brimloKeepOpen";
} // namespace

void WindowKeys::keepOpen(QWidget* window)
{
    window->setProperty(kKeepOpen, true);
}

WindowKeys::WindowKeys(Actions actions, QObject* parent) : QObject(parent), actions_(std::move(actions))
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    // The cast below relies on this check, since objects that are not widgets pass through here
    // too.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    QWidget* window = static_cast<QWidget*>(watched)->window();
    if (!isTitledWindow(window))
        return false;
    // Modifiers are part of the comparison, so Ctrl+Shift+W matches nothing here.
    const QKeyCombination key = static_cast<QKeyEvent*>(event)->keyCombination();
    if (key == QKeyCombination(Qt::Key_Escape) || key == QKeyCombination(Qt::ControlModifier, Qt::Key_W)) {
        if (window->property(kKeepOpen).toBool())
            return false;
        // Once the key press is through: the window may be deleted on closing.
        QTimer::singleShot(0, window, [window] { window->close(); });
        return true;
    }
    if (key == QKeyCombination(Qt::ControlModifier, Qt::Key_Comma)) {
        if (actions_.openSettings)
            actions_.openSettings();
        // Consumed even when no action was supplied.
        return true;
    }
    if (key == QKeyCombination(Qt::ControlModifier, Qt::Key_Q)) {
        if (actions_.quit)
            actions_.quit();
        return true;
    }
    return false;
}
