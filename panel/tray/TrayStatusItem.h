#pragma once

#include "panel/StatusItem.h"

#include <memory>

class TrayIconHost;

// The panel item for sessions without a session bus: a plain tray icon.
class TrayStatusItem : public StatusItem {
    Q_OBJECT
public:
    explicit TrayStatusItem(QObject* parent = nullptr);
    ~TrayStatusItem() override;

protected:
    void titleChanged() override;
    void toolTipChanged() override;
    void openMenu() override;

private:
    std::unique_ptr<TrayIconHost> tray_;
};
