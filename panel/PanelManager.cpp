#include "panel/PanelManager.h"

#include "engine/ProcessWatch.h"
#include "engine/Snapshot.h"

#include "engine/SystemMonitor.h"
#include "platform/events/Clock.h"
#include "platform/session/DesktopNotification.h"
#include "panel/PanelAdvice.h"
#include "panel/ProcessLines.h"
#include "panel/StatusItem.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <utility>

PanelManager::PanelManager(QObject* parent) : QObject(parent), settings_(LabelSettings::load())
{
}

// The menu goes before the item, so the item never points at a menu being destroyed.
PanelManager::~PanelManager()
{
    setMenuOpen(false);
    contextMenu_.reset();
    statusItem_.reset();
}


void PanelManager::setSettings(const LabelSettings& settings)
{
    settings_ = settings;
    Q_EMIT settingsChanged();
}

void PanelManager::saveSettings()
{
    settings_.save();
}


void PanelManager::setup(SystemMonitor* monitor)
{
    monitor_ = monitor;
    statusItem_ = StatusItem::create();
    connect(statusItem_.get(), &StatusItem::action, this, &PanelManager::statusItemClicked);
    connect(statusItem_.get(), &StatusItem::inPanelChanged, this, &PanelManager::inPanelChanged);
    connect(statusItem_.get(), &StatusItem::menuClosed, this, [this] { setMenuOpen(false); });
    if (monitor)
        connect(&monitor->processes(), &ProcessWatch::listChanged, this, &PanelManager::processesChanged);
    Clock::app().runAfter(panelGraceMs, this, [this] { tellIfNotInPanel(); });

    // Each store schedules exactly one rebuild on a later turn of the event loop, which
    // then reads the stored value. Connections end with either object.
    const auto markStale = [this] { labelStale_ = true; };
    if (monitor) {
        connect(monitor, &SystemMonitor::snapshotChanged, this, markStale);
        connect(monitor, &SystemMonitor::snapshotChanged, this, &PanelManager::rebuildLabel, Qt::QueuedConnection);
    }
    connect(this, &PanelManager::settingsChanged, this, markStale);
    connect(this, &PanelManager::settingsChanged, this, &PanelManager::rebuildLabel,
            Qt::QueuedConnection);
    // Why there are no figures, for items that show it themselves (the terminal).
    const auto passError = [this] {
        if (monitor_ && statusItem_)
            statusItem_->setErrorText(monitor_->serverError().value_or(QString()));
    };
    if (monitor)
        connect(monitor, &SystemMonitor::serverErrorChanged, this, passError, Qt::QueuedConnection);
    passError();

    updateLabel();
    // Complete before any host reads it: hosts show the layout they read when they
    // took the item, and XFCE's tray plugins open no menu that has no items.
    if (statusItem_->usesStandingMenu()) {
        contextMenu_ = buildContextMenu();
        menuFiguresAt_ = Clock::app().nowMs();
        statusItem_->setStandingMenu(contextMenu_.get());
    }
}

const Snapshot& PanelManager::currentSnapshot() const
{
    static const Snapshot none = makeSnapshot(std::nullopt, {});
    return monitor_ ? monitor_->snapshot() : none;
}

bool PanelManager::isInPanel() const
{
    return statusItem_ && statusItem_->isInPanel();
}

QString PanelManager::noPanelNotice() const
{
    return QStringLiteral("No panel on this desktop shows Brimlo's label. ") + panelAdvice();
}

void PanelManager::tellIfNotInPanel()
{
    if (!isInPanel())
        sendDesktopNotification(QStringLiteral("Brimlo has no place in the panel"),
                                noPanelNotice() + QStringLiteral(" Until then, start Brimlo again to see its dashboard."));
}

void PanelManager::updateLabel()
{
    labelStale_ = true;
    rebuildLabel();
}

void PanelManager::rebuildLabel()
{
    if (!monitor_)
        return;
    if (statusItem_ && labelStale_) {
        labelStale_ = false;
        const StatusLabel::Texts texts = StatusLabel::composeAll(settings_, currentSnapshot());
        statusItem_->setLabel(texts.guide, texts.hostTitle, texts.title);
        statusItem_->setToolTip(statusItem_->showsFiguresInToolTip()
                                    ? StatusLabel::quickStatsLines(currentSnapshot()).join(QLatin1Char('\n'))
                                    : StatusLabel::toolTip);
    }
    renewStandingMenu();
    Q_EMIT labelUpdated();
}

void PanelManager::statusItemClicked()
{
    if (statusItem_ && statusItem_->currentEvent() == StatusRequest::ContextMenu)
        showContextMenu();
    else
        openMainWindow();
}

void PanelManager::openMainWindow()
{
    Q_EMIT mainWindowRequested();
}


void PanelManager::openSettingsFromMenu()
{
    openSettings();
}

void PanelManager::openSettings()
{
    Q_EMIT settingsWindowRequested();
}




std::unique_ptr<QMenu> PanelManager::buildContextMenu()
{
    auto menu = std::make_unique<QMenu>();
    if (monitor_) {
        // Enabled, so that the desktop's keyboard navigation stops at each figure and a
        // screen reader reads it; choosing one only closes the menu.
        for (const QString& line : infoLines()) {
            if (line.isNull())
                menu->addSeparator();
            else
                menu->addAction(line);
        }
    }
    // A menu whose items cannot be chosen (printed in a terminal) lists no commands.
    if (!statusItem_ || statusItem_->menuItemsCanBeChosen()) {
        menu->addSeparator()->setData(QStringLiteral("commands"));
        menu->addAction(QStringLiteral("Open Brimlo"), this, &PanelManager::openMainWindow);
        QAction* settingsItem = menu->addAction(QStringLiteral("Settings\u2026"), this,
                                                &PanelManager::openSettingsFromMenu);
        settingsItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
        menu->addSeparator();
        QAction* quit = menu->addAction(QStringLiteral("Quit Brimlo"));
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        quit->setMenuRole(QAction::QuitRole);
        // Queued, so the menu and the D-Bus call that chose the item finish first.
        connect(quit, &QAction::triggered, this, &PanelManager::quitRequested, Qt::QueuedConnection);
    }
    return menu;
}

void PanelManager::renewMenuFigures()
{
    QMenu* menu = contextMenu_.get();
    menuFiguresAt_ = Clock::app().nowMs();
    const QStringList lines = monitor_ ? infoLines() : QStringList();
    const QList<QAction*> actions = menu->actions();
    // The informational items are those before the commands' separator.
    qsizetype info = 0;
    while (info < actions.size() && actions[info]->data().toString() != QLatin1String("commands"))
        ++info;
    const auto made = [menu](const QString& line) {
        auto* action = new QAction(line, menu);
        action->setSeparator(line.isNull());
        return action;
    };
    qsizetype kept = std::min(info, lines.size());
    for (qsizetype i = 0; i < kept; ++i) {
        if (actions[i]->isSeparator() == lines[i].isNull()) {
            if (!lines[i].isNull())
                actions[i]->setText(lines[i]); // an unchanged text is not announced
            continue;
        }
        // A line where a separator was, or the other way: from here on, made anew.
        kept = i;
        break;
    }
    for (qsizetype i = kept; i < info; ++i)
        delete actions[i];
    QAction* before = actions.value(info);
    for (qsizetype i = kept; i < lines.size(); ++i)
        menu->insertAction(before, made(lines[i]));
}

void PanelManager::renewStandingMenu()
{
    // Rides on the poll's own turn; where every opening is announced it stops here.
    if (!contextMenu_ || !statusItem_ || statusItem_->menu() || !statusItem_->hostShowsMenuUnannounced())
        return;
    if (Clock::app().nowMs() - menuFiguresAt_ >= menuRefreshMs)
        renewMenuFigures();
}

QStringList PanelManager::infoLines() const
{
    QStringList lines = StatusLabel::quickStatsLines(currentSnapshot());
    if (monitor_)
        lines += ProcessLines::menuLines(monitor_->processes().list());
    return lines;
}

void PanelManager::setMenuOpen(bool open)
{
    if (open == menuOpen_ || !monitor_)
        return;
    menuOpen_ = open;
    menuAwaitsProcesses_ = open && !monitor_->processes().list();
    if (open)
        monitor_->processes().want(ProcessWatch::Scope::Top);
    else
        monitor_->processes().release(ProcessWatch::Scope::Top);
}

void PanelManager::processesChanged()
{
    // The open menu takes its first list at once, with the figures of that moment;
    // later lists wait for the next opening, as the figures do.
    if (!contextMenu_ || !menuOpen_ || !std::exchange(menuAwaitsProcesses_, false))
        return;
    renewMenuFigures();
}

void PanelManager::showContextMenu()
{
    menuDelegate_.setStatusItem(statusItem_.get());
    if (!statusItem_)
        return;
    setMenuOpen(statusItem_->menuItemsCanBeChosen());
    if (contextMenu_ && statusItem_->hostShowsMenuUnannounced()) {
        // The host draws the layout it holds: the figures change in place, so the
        // menu it may show already keeps its items.
        renewMenuFigures();
        statusItem_->setMenu(contextMenu_.get());
        statusItem_->performClick();
        return;
    }
    // The previous menu may still be attached (a host that never reported it closed).
    QMenu* previous = contextMenu_.release();
    contextMenu_ = buildContextMenu();
    menuFiguresAt_ = Clock::app().nowMs();
    statusItem_->setMenu(contextMenu_.get());
    statusItem_->setStandingMenu(contextMenu_.get());
    if (previous)
        previous->deleteLater();
    statusItem_->performClick();
}
