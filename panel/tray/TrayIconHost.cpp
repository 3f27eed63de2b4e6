/*
 * Hides Qt's tray icon behind two signals: activations are translated into clicked(), and a menu
 * handed to popup() reports its hiding as menuClosed().
 */
#include "panel/tray/TrayIconHost.h"

#include "panel/AppIcon.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

TrayIconHost::TrayIconHost(QObject* parent)
    : QObject(parent), tray_(std::make_unique<QSystemTrayIcon>(AppIcon::icon()))
{
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Context:
            Q_EMIT clicked(StatusRequest::ContextMenu);
            break;
        case QSystemTrayIcon::Trigger:
        case QSystemTrayIcon::DoubleClick:
            Q_EMIT clicked(StatusRequest::Activate);
            break;
        // Other reasons, such as a middle click, emit nothing.
        default:
            break;
        }
    });
}

TrayIconHost::~TrayIconHost() = default;

void TrayIconHost::setVisible(bool visible)
{
    tray_->setVisible(visible);
}

bool TrayIconHost::isVisible() const
{
    return tray_->isVisible();
}

void TrayIconHost::setToolTip(const QString& title, const QString& body)
{
    // An empty body adds no trailing line break.
    tray_->setToolTip(body.isEmpty() ? title : title + QLatin1Char('\n') + body);
}

void TrayIconHost::popup(QMenu* menu)
{
    // The same menu can be shown many times; the unique connection keeps one hiding from emitting
    // menuClosed() more than once.
    connect(menu, &QMenu::aboutToHide, this, &TrayIconHost::menuClosed, Qt::UniqueConnection);
    menu->popup(QCursor::pos());
}
