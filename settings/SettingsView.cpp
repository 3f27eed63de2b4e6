/*
 * Builds the settings window: a fixed-size tab widget with the menu bar and general pages.
 * makeSettingsWindow wraps that view in a top-level window, sets its title and frame, and hands it
 * back without a parent.
 */
#include "settings/SettingsView.h"

#include "platform/widgets/FrameAutosave.h"
#include "platform/widgets/WindowRoles.h"
#include "settings/GeneralTab.h"
#include "settings/MenuBarTab.h"

#include <QIcon>
#include <QTabWidget>
#include <QVBoxLayout>

SettingsView::SettingsView(MenuBarManager* menuBar, SystemMonitor* monitor, QWidget* parent) : QWidget(parent)
{
    // Created without a parent; the layout below adopts it, and addTab adopts the pages, so they
    // are deleted along with the view.
    tabs_ = new QTabWidget;
    tabs_->setFixedSize(360, 540);
    tabs_->setDocumentMode(true);
    menuBarTab_ = new MenuBarTab(menuBar);
    generalTab_ = new GeneralTab(monitor);
    tabs_->addTab(menuBarTab_, QIcon::fromTheme(QStringLiteral("preferences-desktop")), QStringLiteral("Menu Bar"));
    tabs_->addTab(generalTab_, QIcon::fromTheme(QStringLiteral("preferences-system")), QStringLiteral("General"));
    tabs_->setCurrentIndex(0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tabs_, 0, Qt::AlignCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* makeSettingsWindow(MenuBarManager* menuBar, SystemMonitor* monitor)
{
    auto* window = new SettingsView(menuBar, monitor);
    // CustomizeWindowHint drops the default decorations, leaving a title and a close button but no
    // minimize or maximize.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(QStringLiteral("Brimlo Settings"));
    WindowRoles::markAsFrame(window);
    window->setAccessibleName(window->windowTitle());
    window->adjustSize();
    FrameAutosave::attach(window, QStringLiteral("BrimloSettings"));
    return window;
}
