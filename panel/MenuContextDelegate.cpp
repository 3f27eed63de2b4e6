/*
 * Keeps a connection to one status item at a time and takes the menu off that item when it reports
 * the menu closed.
 */
#include "panel/MenuContextDelegate.h"

#include "panel/StatusItem.h"

MenuContextDelegate::MenuContextDelegate(QObject* parent) : QObject(parent) {}

void MenuContextDelegate::setStatusItem(StatusItem* item)
{
    if (item == statusItem_)
        return;
    // The QPointer is null once the old item is destroyed, and its connection is gone too.
    if (statusItem_)
        disconnect(statusItem_, &StatusItem::menuClosed, this, &MenuContextDelegate::menuDidClose);
    statusItem_ = item;
    if (item)
        connect(item, &StatusItem::menuClosed, this, &MenuContextDelegate::menuDidClose);
}

void MenuContextDelegate::menuDidClose()
{
    if (statusItem_)
        statusItem_->setMenu(nullptr);
}
