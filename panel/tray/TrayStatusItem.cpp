/*
 * Joins the status item to the tray icon: clicks and menu closings flow up into StatusItem, text
 * and menu flow down.
 */
#include "panel/tray/TrayStatusItem.h"

#include "panel/tray/TrayIconHost.h"

#include <QSystemTrayIcon>

TrayStatusItem::TrayStatusItem(QObject* parent)
    : StatusItem(parent), tray_(std::make_unique<TrayIconHost>())
{
    connect(tray_.get(), &TrayIconHost::clicked, this, [this](StatusRequest type) { handleClick(type); });
    connect(tray_.get(), &TrayIconHost::menuClosed, this, &StatusItem::menuClosed);
    tray_->setVisible(true);
    setInPanel(QSystemTrayIcon::isSystemTrayAvailable());
}

TrayStatusItem::~TrayStatusItem() = default;

void TrayStatusItem::titleChanged()
{
    // The tooltip is the heading and the title goes below it; both are sent because setToolTip()
    // replaces the whole text.
    tray_->setToolTip(toolTip(), title());
}

void TrayStatusItem::toolTipChanged()
{
    tray_->setToolTip(toolTip(), title());
}

void TrayStatusItem::openMenu()
{
    tray_->popup(menu());
}
