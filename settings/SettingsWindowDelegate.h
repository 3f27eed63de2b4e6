#pragma once

#include <QObject>
#include <QPointer>

class MenuBarManager;
class QWidget;

// Watches the settings windows of one manager. When one closes, the manager lets it
// go (the next opening builds a new one), and once the close is through the
// application drops to the accessory policy if no titled window is left in view.
class SettingsWindowDelegate : public QObject {
    Q_OBJECT

public:
    SettingsWindowDelegate() = default;

    void setManager(MenuBarManager* manager) { manager_ = manager; }
    MenuBarManager* manager() const { return manager_; }
    // Starts watching a window for its close.
    void watch(QWidget* window);

    void windowWillClose(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<MenuBarManager> manager_;
};
