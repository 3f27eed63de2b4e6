/*
 * Puts the Brimlo menu on a window. installApplicationMenu finds or makes a menu bar and hands it
 * to addApplicationMenu, which fills it with the two items. Both item handlers use the menu as
 * their context object, so they are disconnected when it is destroyed.
 */
#include "app/ApplicationMenu.h"

#include "views/about/AboutWindowHelper.h"
#include "update/UpdateChecker.h"

#include <QAction>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

QMenu* addApplicationMenu(QMenuBar* bar, UpdateChecker& checker)
{
    QMenu* menu = bar->addMenu(QStringLiteral("Brimlo"));
    QAction* about = menu->addAction(QStringLiteral("About Brimlo"));
    about->setMenuRole(QAction::AboutRole);
    QObject::connect(about, &QAction::triggered, menu, [] { AboutWindowHelper::open(); });

    QAction* update = menu->addAction(QStringLiteral("Check for Updates\u2026"));
    update->setMenuRole(QAction::ApplicationSpecificRole);
    QObject::connect(update, &QAction::triggered, menu,
                     [weak = QPointer<UpdateChecker>(&checker)] {
                         // The menu does not own the checker: once the checker is destroyed,
                         // choosing the item does nothing.
                         if (weak)
                             weak->checkForUpdates(true);
                     });
    return menu;
}

QMenuBar* installApplicationMenu(QWidget* window, UpdateChecker& checker)
{
    QMenuBar* bar = nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        bar = main->menuBar();
    } else {
        // Parented to the window, which frees the bar even when there is no layout to set it on.
        bar = new QMenuBar(window);
        if (QLayout* layout = window->layout())
            layout->setMenuBar(bar);
    }
    addApplicationMenu(bar, checker);
    return bar;
}
