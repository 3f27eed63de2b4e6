#pragma once

#include "panel/LabelSettings.h"
#include "panel/MenuContextDelegate.h"
#include "panel/StatusLabel.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QMenu;
class QWidget;
class StatusItem;
class SystemMonitor;

// Owns everything Brimlo shows in the panel: the status item, its live label, the
// routing of clicks on it and the quick-stats menu. What they ask for (the dashboard,
// the settings) goes out as requests; the windows are the coordinator's.
class PanelManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(LabelSettings settings READ settings WRITE setSettings NOTIFY settingsChanged)

public:
    // Loads the settings from the shared store.
    explicit PanelManager(QObject* parent = nullptr);
    ~PanelManager() override;

    // A panel that may show the menu without a word (it has not asked the menu to
    // prepare itself yet) has its figures renewed at the first poll this long after
    // the last renewal.
    static constexpr qint64 menuRefreshMs = 3000;

    const LabelSettings& settings() const { return settings_; }
    // Every assignment notifies, the same value too.
    void setSettings(const LabelSettings& settings);
    // Stores the current settings; the manager never saves by itself.
    void saveSettings();

    // Called once, right after construction: creates the status item, subscribes to
    // the monitor and to the settings, and writes the first label.
    void setup(SystemMonitor* monitor);

    SystemMonitor* monitor() const { return monitor_; }
    StatusItem* statusItem() const { return statusItem_.get(); }
    MenuContextDelegate* menuDelegate() { return &menuDelegate_; }
    // The most recently built quick-stats menu; from setup() on, the standing one.
    QMenu* contextMenu() const { return contextMenu_.get(); }

    // What the label and the menu read from the monitor right now.
    const Snapshot& currentSnapshot() const;

    // The status item is on a panel, from where it can bring the dashboard back.
    bool isInPanel() const;
    // Without a panel: what the user can install or turn on.
    QString noPanelNotice() const;
    // How long start-up gives a panel host before the user is told there is none.
    static constexpr int panelGraceMs = 5000;

public Q_SLOTS:
    // Rebuilds the label from the current values.
    void updateLabel();
    // The status item's action: a right click opens the menu, anything else asks for
    // the dashboard.
    void statusItemClicked();
    // Ask for the dashboard (shown, or hidden when on screen) and the settings.
    void openMainWindow();
    void openSettingsFromMenu();
    void openSettings();
    // Opens the quick-stats menu at the item.
    void showContextMenu();

Q_SIGNALS:
    void settingsChanged();
    // After every rebuild of the label.
    void labelUpdated();
    // Every request to open or hide the dashboard window.
    void mainWindowRequested();
    void settingsWindowRequested();
    // "Quit Brimlo" chosen.
    void quitRequested();
    void inPanelChanged();

private:
    std::unique_ptr<QMenu> buildContextMenu();
    // The current menu's figures as they are now, changed in place: its other items,
    // and the figures that stay, keep their place (and their ids on the bus).
    void renewMenuFigures();
    // After a rebuild of the label: the figures renewed if a panel may show them
    // unannounced, the menu is closed and they are due.
    void renewStandingMenu();
    // A rebuild scheduled by a store. The stores of one poll schedule several, which
    // all run after the last store: only the first composes the text, the rest find
    // nothing new and hand the item the same strings.
    void rebuildLabel();
    // Once, a while after start-up: a notification when no panel shows the item.
    void tellIfNotInPanel();
    // The informational lines: the figures, then the process groups (a null string
    // stands for a separator).
    QStringList infoLines() const;
    // The menu was opened on a click (true) or closed: the processes are wanted while
    // it is open.
    void setMenuOpen(bool open);
    void processesChanged();

    LabelSettings settings_;
    // Set by every store the label reads, cleared when the text is composed.
    bool labelStale_ = true;
    std::unique_ptr<StatusItem> statusItem_;
    QPointer<SystemMonitor> monitor_;
    MenuContextDelegate menuDelegate_;
    std::unique_ptr<QMenu> contextMenu_;
    qint64 menuFiguresAt_ = 0; // when the current menu's figures were taken
    bool menuOpen_ = false;
    // The open menu's lines were taken before its first process list came.
    bool menuAwaitsProcesses_ = false;
};
