#pragma once

#include "panel/StatusItem.h"

#include <QObject>
#include <QPointer>


// Watches the quick-stats menu and detaches it from the status item once it closes,
// so that the next left click reaches the manager instead of reopening a stale menu.
class MenuContextDelegate : public QObject {
    Q_OBJECT
public:
    explicit MenuContextDelegate(QObject* parent = nullptr);

    StatusItem* statusItem() const { return statusItem_; }
    // Not owned; follows the item's menuClosed() from now on.
    void setStatusItem(StatusItem* item);

public Q_SLOTS:
    void menuDidClose();

private:
    QPointer<StatusItem> statusItem_;
};
