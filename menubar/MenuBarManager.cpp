#include "menubar/MenuBarManager.h"

#include "monitor/Snapshot.h"

#include "app/Application.h"
#include "app/ApplicationMenu.h"
#include "dashboard/AccessoryCheck.h"
#include "dashboard/MainWindow.h"
#include "dashboard/MinSizeWindowDelegate.h"
#include "monitor/SystemMonitor.h"
#include "onboarding/OnboardingWindowHelper.h"
#include "platform/Clock.h"
#include "platform/session/DesktopNotification.h"
#include "platform/statusitem/PanelAdvice.h"
#include "platform/statusitem/StatusItem.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsView.h"
#include "update/UpdateChecker.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <algorithm>

MenuBarManager::MenuBarManager(QObject* parent) : QObject(parent), settings_(MenuBarSettings::load())
{
}

// The menu goes before the item, so the item never points at a menu being destroyed;
// the window before its delegate.
MenuBarManager::~MenuBarManager()
{
    mainWindow_.reset();
    mainWinDelegate_.reset();
    contextMenu_.reset();
    statusItem_.reset();
    delete settingsWindow_;
}

QWidget* MenuBarManager::mainWindow() const
{
    return mainWindow_.get();
}

void MenuBarManager::setSettings(const MenuBarSettings& settings)
{
    settings_ = settings;
    Q_EMIT settingsChanged();
}

void MenuBarManager::saveSettings()
{
    settings_.save();
}

void MenuBarManager::settingsWindowClosed()
{
    if (settingsWindow_)
        settingsWindow_->deleteLater();
    settingsWindow_ = nullptr;
}

void MenuBarManager::setup(SystemMonitor* monitor)
{
    monitor_ = monitor;
    statusItem_ = StatusItem::create();
    connect(statusItem_.get(), &StatusItem::action, this, &MenuBarManager::statusItemClicked);
    connect(statusItem_.get(), &StatusItem::inPanelChanged, this, &MenuBarManager::inPanelChanged);
    Clock::app().runAfter(panelGraceMs, this, [this] { tellIfNotInPanel(); });

    // Each store schedules exactly one rebuild on a later turn of the event loop, which
    // then reads the stored value. Connections end with either object.
    const auto markStale = [this] { labelStale_ = true; };
    if (monitor) {
        connect(monitor, &SystemMonitor::snapshotChanged, this, markStale);
        connect(monitor, &SystemMonitor::snapshotChanged, this, &MenuBarManager::rebuildLabel, Qt::QueuedConnection);
    }
    connect(this, &MenuBarManager::settingsChanged, this, markStale);
    connect(this, &MenuBarManager::settingsChanged, this, &MenuBarManager::rebuildLabel,
            Qt::QueuedConnection);
    // Why there are no figures, for items that show it themselves (the terminal).
    const auto passError = [this] {
        if (monitor_ && statusItem_)
            statusItem_->setErrorText(monitor_->macmonError().value_or(QString()));
    };
    if (monitor)
        connect(monitor, &SystemMonitor::macmonErrorChanged, this, passError, Qt::QueuedConnection);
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

const Snapshot& MenuBarManager::currentSnapshot() const
{
    static const Snapshot none = makeSnapshot(std::nullopt, {});
    return monitor_ ? monitor_->snapshot() : none;
}

bool MenuBarManager::isInPanel() const
{
    return statusItem_ && statusItem_->isInPanel();
}

QString MenuBarManager::noPanelNotice() const
{
    return QStringLiteral("No panel on this desktop shows Brimlo's label. ") + panelAdvice();
}

void MenuBarManager::tellIfNotInPanel()
{
    if (!isInPanel())
        sendDesktopNotification(QStringLiteral("Brimlo has no place in the panel"),
                                noPanelNotice() + QStringLiteral(" Until then, start Brimlo again to see its dashboard."));
}

void MenuBarManager::updateLabel()
{
    labelStale_ = true;
    rebuildLabel();
}

void MenuBarManager::rebuildLabel()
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

void MenuBarManager::statusItemClicked()
{
    if (statusItem_ && statusItem_->currentEvent() == StatusEventType::RightMouseUp)
        showContextMenu();
    else
        openMainWindow();
}

void MenuBarManager::openMainWindow()
{
    Q_EMIT mainWindowRequested();
    // A minimised window counts as off screen: the click brings it back.
    if (mainWindow_ && mainWindow_->isVisible() && !mainWindow_->isMinimized()) {
        mainWindow_->hide();
        retractToAccessoryIfIdle();
        return;
    }
    showMainWindow();
    if (!UserDefaults::standard().boolean(QStringLiteral("brimlo.onboardingDone")))
        showOnboarding();
}

void MenuBarManager::showMainWindow()
{
    if (!mainWindow_) {
        if (!monitor_)
            return;
        mainWindow_ = std::make_unique<MainWindow>(monitor_, this, UserDefaults::standard());
        installApplicationMenu(mainWindow_.get(), UpdateChecker::shared());
        mainWinDelegate_ = std::make_unique<MinSizeWindowDelegate>(QSize(700, 520), mainWindow_.get());
        // Hidden with nothing on a panel to bring it back, Brimlo would be out of reach.
        mainWinDelegate_->setWayBack([this] { return isInPanel(); },
                                     [] { QMetaObject::invokeMethod(qApp, [] { Application::terminate(); }, Qt::QueuedConnection); });
    }
    if (Application* app = Application::instance())
        app->setActivationPolicy(Application::Regular);
    // Minimised stays minimised until the bring-forward below restores it.
    mainWindow_->show();
    QTimer::singleShot(150, this, &MenuBarManager::raiseMainWindow);
}

void MenuBarManager::openSettingsFromMenu()
{
    openSettings();
}

void MenuBarManager::openSettings()
{
    Q_EMIT settingsWindowRequested();
    if (!settingsWindow_) {
        if (!monitor_)
            return;
        settingsWindow_ = makeSettingsWindow(this, monitor_);
        settingsDelegate_.setManager(this);
        settingsDelegate_.watch(settingsWindow_);
    }
    if (Application* app = Application::instance())
        app->setActivationPolicy(Application::Regular);
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

void MenuBarManager::setWindowLevel(bool floating)
{
    if (!mainWindow_ || mainWindow_->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == floating)
        return;
    // Changing the hint re-creates the native window (X11) and hides it: put it back
    // where it was, as it was.
    const bool visible = mainWindow_->isVisible();
    const QPoint pos = mainWindow_->pos();
    const QSize size = mainWindow_->size();
    mainWindow_->setWindowFlag(Qt::WindowStaysOnTopHint, floating);
    if (visible) {
        mainWindow_->resize(size);
        mainWindow_->move(pos);
        mainWindow_->show();
    }
}

void MenuBarManager::showOnboarding()
{
    if (Application* app = Application::instance())
        app->setActivationPolicy(Application::Regular);
    QTimer::singleShot(300, this, [this] {
        if (!monitor_)
            return;
        OnboardingWindowHelper::shared().show(monitor_, [weak = QPointer<MenuBarManager>(this)] {
            UserDefaults::standard().setBoolean(QStringLiteral("brimlo.onboardingDone"), true);
            // Ordered front, so a dashboard hidden meanwhile is shown again.
            if (weak)
                weak->showMainWindow();
        });
    });
}

void MenuBarManager::raiseMainWindow()
{
    if (!mainWindow_)
        return;
    if (mainWindow_->isMinimized())
        mainWindow_->showNormal();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

std::unique_ptr<QMenu> MenuBarManager::buildContextMenu()
{
    auto menu = std::make_unique<QMenu>();
    if (monitor_) {
        // Enabled, so that the desktop's keyboard navigation stops at each figure and a
        // screen reader reads it; choosing one only closes the menu.
        for (const QString& line : StatusLabel::quickStatsLines(currentSnapshot()))
            menu->addAction(line);
    }
    // A menu whose items cannot be chosen (printed in a terminal) lists no commands.
    if (!statusItem_ || statusItem_->menuItemsCanBeChosen()) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Open Brimlo"), this, &MenuBarManager::openMainWindow);
        QAction* settingsItem = menu->addAction(QStringLiteral("Settings\u2026"), this,
                                                &MenuBarManager::openSettingsFromMenu);
        settingsItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
        menu->addSeparator();
        QAction* quit = menu->addAction(QStringLiteral("Quit Brimlo"));
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        quit->setMenuRole(QAction::QuitRole);
        // Queued, so the menu and the D-Bus call that chose the item finish first.
        connect(quit, &QAction::triggered, qApp, &Application::terminate, Qt::QueuedConnection);
    }
    return menu;
}

void MenuBarManager::renewMenuFigures()
{
    QMenu* menu = contextMenu_.get();
    menuFiguresAt_ = Clock::app().nowMs();
    const QStringList lines = monitor_ ? StatusLabel::quickStatsLines(currentSnapshot()) : QStringList();
    const QList<QAction*> actions = menu->actions();
    // The figures are the items before the first separator.
    qsizetype figures = 0;
    while (figures < actions.size() && !actions[figures]->isSeparator())
        ++figures;
    for (qsizetype i = 0; i < std::min(figures, lines.size()); ++i)
        actions[i]->setText(lines[i]); // an unchanged text is not announced
    for (qsizetype i = figures; i < lines.size(); ++i)
        menu->insertAction(actions.value(figures), new QAction(lines[i], menu));
    for (qsizetype i = lines.size(); i < figures; ++i)
        delete actions[i];
}

void MenuBarManager::renewStandingMenu()
{
    // Rides on the poll's own turn; where every opening is announced it stops here.
    if (!contextMenu_ || !statusItem_ || statusItem_->menu() || !statusItem_->hostShowsMenuUnannounced())
        return;
    if (Clock::app().nowMs() - menuFiguresAt_ >= menuRefreshMs)
        renewMenuFigures();
}

void MenuBarManager::showContextMenu()
{
    menuDelegate_.setStatusItem(statusItem_.get());
    if (!statusItem_)
        return;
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
