#pragma once

#include "views/cards/CardsModel.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class CardGrid;
class LiveDot;
class MetricCard;
class ProcessPanel;
class QPushButton;
class QCheckBox;
class QLabel;
class QScrollArea;
class QToolButton;
class SegmentedControl;
class SystemMonitor;

// The dashboard: header, fifteen cards in three titled rows, and the control bar.
// Narrower than the window's least size (tiling window managers ignore it), the cards
// take more rows and the control bar more lines.
// It draws what cardsModel() computes from the monitor, and does no work at all
// while the window is hidden or minimised: changes only mark it stale.
class DashboardView : public QWidget {
    Q_OBJECT

public:
    explicit DashboardView(SystemMonitor* monitor, QWidget* parent = nullptr);

    // The cards shown: the fixed fifteen, then those of the fourth row this machine has.
    QList<MetricCard*> cards() const;
    bool alwaysOnTop() const { return alwaysOnTop_; }
    // True while the window can be seen (shown and not minimised).
    bool isOnScreen() const;
    // The processes section under the cards (hidden until its toggle is on).
    ProcessPanel* processPanel() const { return processPanel_; }
    QPushButton* processesToggle() const { return processesToggle_; }
    // How many times the cards were rebuilt from the monitor (for the idle checks).
    int refreshCount() const { return refreshCount_; }

public Q_SLOTS:
    // Rebuilds the model from the monitor now and draws it.
    void refresh();
    // A line under the header saying that no panel shows the item; none: hidden.
    void setPanelNotice(const QString& notice);

Q_SIGNALS:
    // The gear.
    void settingsRequested();
    // "Always on Top", by click, key or assistive tool.
    void alwaysOnTopChanged(bool onTop);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildPanelNotice();
    QWidget* buildCards();
    QWidget* buildControlBar();
    void monitorChanged();
    void visibilityChanged();
    void findSystemMonitor();
    void setAlwaysOnTop(bool on);
    // The processes section shown or hidden; the window grows or shrinks by its height.
    void showProcesses(bool shown);
    void retint();
    // Fits the cards to the width.
    void reflow();

    QPointer<SystemMonitor> monitor_;
    bool alwaysOnTop_ = false;
    QPointer<QWidget> infoWindow_;
    bool stale_ = true;
    bool refreshQueued_ = false;
    int refreshCount_ = 0;
    QWidget* watchedWindow_ = nullptr;

    QLabel* subtitle_ = nullptr;
    QLabel* panelNotice_ = nullptr;
    LiveDot* liveDot_ = nullptr;
    QLabel* liveText_ = nullptr;
    QToolButton* systemMonitorButton_ = nullptr;
    QString systemMonitorId_;
    QScrollArea* scroll_ = nullptr;
    CardGrid* grid_ = nullptr;
    QList<MetricCard*> cards_;
    SegmentedControl* refreshControl_ = nullptr;
    QCheckBox* alwaysOnTopBox_ = nullptr;
    ProcessPanel* processPanel_ = nullptr;
    QPushButton* processesToggle_ = nullptr;
};
