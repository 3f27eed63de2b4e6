#include "views/about/AboutWindowHelper.h"

#include "views/about/AboutView.h"
#include "platform/widgets/WindowRoles.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {

// Created on the first open() and kept for the life of the process.
QPointer<QWidget> g_window;

QWidget* createAboutWindow()
{
    auto* view = new AboutView;
    view->setWindowTitle(QStringLiteral("About Brimlo"));
    // Titled and closable: neither resizable nor minimisable. Closing only hides it.
    view->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    WindowRoles::markAsFrame(view);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), view->size());
        frame.moveCenter(screen->availableGeometry().center());
        view->move(frame.topLeft());
    }
    return view;
}

} // namespace

void AboutWindowHelper::open()
{
    if (!g_window)
        g_window = createAboutWindow();
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
}

QWidget* AboutWindowHelper::window()
{
    return g_window.data();
}
