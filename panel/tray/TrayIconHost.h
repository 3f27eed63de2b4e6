#pragma once

#include "panel/StatusItem.h"

#include <QObject>
#include <QPoint>

#include <memory>

class QMenu;
class QSystemTrayIcon;

// The XEmbed tray icon used where no StatusNotifierWatcher runs. It shows the
// square icon with the label in its tooltip; clicks come back as click types.
class TrayIconHost : public QObject {
    Q_OBJECT
public:
    explicit TrayIconHost(QObject* parent = nullptr);
    ~TrayIconHost() override;

    void setVisible(bool visible);
    bool isVisible() const;
    void setToolTip(const QString& title, const QString& body);
    // Pops the menu up where the pointer is; menuClosed() follows when it hides.
    void popup(QMenu* menu);

Q_SIGNALS:
    void clicked(StatusRequest type);
    void menuClosed();

private:
    std::unique_ptr<QSystemTrayIcon> tray_;
};
