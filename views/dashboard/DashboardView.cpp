/*
 * Stacks the header, a notice line, the scrolling cards, the process panel and the control bar,
 * and keeps them in step with the monitor. A monitor change marks the view stale and queues at
 * most one refresh(), which builds a new model and hands it to the widgets. Show, hide and window
 * state events meet in visibilityChanged(), which pauses the live dot and the process panel while
 * the view is off screen and catches up on a stale view once it is back. Width changes, and cards
 * that appear or vanish, go through reflow() to set the row length and the scroll bar.
 */
#include "views/dashboard/DashboardView.h"

#include "views/about/AboutWindowHelper.h"
#include "views/dashboard/CardGrid.h"
#include "views/dashboard/CardStyle.h"
#include "views/info/InfoWindow.h"
#include "views/dashboard/LiveDot.h"
#include "views/dashboard/MetricCard.h"
#include "views/dashboard/ProcessPanel.h"
#include "engine/SystemMonitor.h"
#include "platform/files/SettingsStore.h"
#include "platform/session/DesktopApps.h"
#include "platform/widgets/SegmentedControl.h"
#include "platform/widgets/WrapRow.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QShowEvent>
#include <QStyle>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// How early a step of the live dot's pulse may come to share a sample's repaint.
constexpr int kDotStepEarlyMs = 150;
// The processes section: about ten rows.
constexpr int kProcessPanelHeight = 260;
// Written when the toggle changes and read back in buildControlBar().
constexpr char kProcessesShownKey[] = "brimlo.processesShown";

// The desktops' own system monitors, most common first.
const QStringList kSystemMonitors = {
    QStringLiteral("org.gnome.SystemMonitor.desktop"),   QStringLiteral("gnome-system-monitor.desktop"),
    QStringLiteral("org.kde.plasma-systemmonitor.desktop"), QStringLiteral("org.kde.ksysguard.desktop"),
    QStringLiteral("xfce4-taskmanager.desktop"),         QStringLiteral("org.xfce.taskmanager.desktop"),
    QStringLiteral("mate-system-monitor.desktop"),
};

// Secondary text: the palette's text colour, dimmed. Marked widgets are re-tinted
// whenever the palette changes (light or dark).
void dimmed(QWidget* w, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    w->setFont(systemFont(pixelSize, weight));
    // Only the mark is set here; the colour comes with the next retint(). A widget marked after
    // the constructor's retint() keeps its normal colour until the palette changes.
    w->setProperty("brimloDimmed", true);
}

void applyDimmed(QWidget* w, const QPalette& base)
{
    QPalette pal = base;
    // Labels draw with WindowText and buttons with ButtonText, so one colour in all three roles
    // suits whichever kind of widget is marked.
    const QColor c = secondaryText(base);
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::ButtonText, c);
    pal.setColor(QPalette::Text, c);
    w->setPalette(pal);
}

QPushButton* plainButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(text);
    dimmed(b, 11);
    return b;
}

} // namespace

// The build order matters: the control bar restores the toggle's state, which is then applied to
// the process panel, and the closing retint() and refresh() need the widgets in place.
DashboardView::DashboardView(SystemMonitor* monitor, QWidget* parent) : QWidget(parent), monitor_(monitor)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildPanelNotice());

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("cardScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    // The cards are the stops; the area scrolls to the one with focus.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidget(buildCards());
    // setWidget() turns on the background fill of the widget it takes, so both fills are switched
    // off after it and the window shows through between the cards.
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->widget()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    processPanel_ = new ProcessPanel(monitor, this);
    processPanel_->setFixedHeight(kProcessPanelHeight);
    processPanel_->hide();
    column->addWidget(processPanel_);

    auto* hairline = new QWidget(this);
    hairline->setFixedHeight(1);
    hairline->setAutoFillBackground(true);
    // The line is the widget's filled background, so retint() colours it through the Window role.
    hairline->setProperty("brimloHairline", true);
    column->addWidget(hairline);
    column->addWidget(buildControlBar());
    // The panel is shown directly rather than through showProcesses(), so restoring the saved
    // state does not change the window's height.
    processPanel_->setVisible(processesToggle_->isChecked());

    // Every published change of the monitor ends in one coalesced redraw.
    if (monitor)
        onCardsInputsChanged(monitor, this, [this] { monitorChanged(); });
    // Reaches only widgets that already exist, so it comes after the last build step.
    retint();
    refresh();
}

QWidget* DashboardView::buildPanelNotice()
{
    panelNotice_ = new QLabel(this);
    panelNotice_->setObjectName(QStringLiteral("panelNotice"));
    panelNotice_->setWordWrap(true);
    panelNotice_->setContentsMargins(16, 0, 16, 8);
    panelNotice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    panelNotice_->setFont(systemFont(11));
    panelNotice_->hide();
    return panelNotice_;
}

void DashboardView::setPanelNotice(const QString& notice)
{
    // An empty notice only hides the label; the previous text stays in it, unseen, until the next
    // notice replaces it.
    if (!notice.isEmpty()) {
        panelNotice_->setText(notice);
        panelNotice_->setAccessibleName(notice);
    }
    panelNotice_->setVisible(!notice.isEmpty());
}

void DashboardView::retint()
{
    // Starts from the application's palette and not from a child's own, which an earlier retint()
    // has already changed.
    const QPalette base = QApplication::palette(this);
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->property("brimloDimmed").toBool())
            applyDimmed(w, base);
        if (w->property("brimloHairline").toBool()) {
            QPalette pal = base;
            QColor line = base.color(QPalette::WindowText);
            line.setAlphaF(0.15f);
            pal.setColor(QPalette::Window, line);
            w->setPalette(pal);
        }
    }
}

void DashboardView::changeEvent(QEvent* event)
{
    // retint() sets palettes on the children only, and their change events go to them, so this
    // handler does not call itself again.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        retint();
    QWidget::changeEvent(event);
}

QWidget* DashboardView::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 14, 16, 10);
    row->setSpacing(10);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* title = new QLabel(QStringLiteral("Brimlo"), header);
    title->setFont(systemFont(17, QFont::Bold));
    titles->addWidget(title);
    subtitle_ = new QLabel(header);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    dimmed(subtitle_, 10);
    titles->addWidget(subtitle_);
    row->addLayout(titles);
    row->addStretch(1);

    auto* live = new QHBoxLayout;
    live->setSpacing(4);
    liveDot_ = new LiveDot(header);
    liveDot_->setObjectName(QStringLiteral("liveDot"));
    live->addWidget(liveDot_, 0, Qt::AlignVCenter);
    liveText_ = new QLabel(QStringLiteral("Offline"), header);
    liveText_->setObjectName(QStringLiteral("liveText"));
    dimmed(liveText_, 10, QFont::Medium);
    live->addWidget(liveText_);
    row->addLayout(live);

    systemMonitorButton_ = new QToolButton(header);
    systemMonitorButton_->setObjectName(QStringLiteral("systemMonitorButton"));
    systemMonitorButton_->setAutoRaise(true);
    systemMonitorButton_->setFixedSize(22, 22);
    systemMonitorButton_->setIconSize(QSize(22, 22));
    systemMonitorButton_->setCursor(Qt::PointingHandCursor);
    systemMonitorButton_->hide();
    // The id is read at the click, so the button follows whatever findSystemMonitor() found last.
    connect(systemMonitorButton_, &QToolButton::clicked, this, [this] { launchDesktopApp(systemMonitorId_); });
    row->addWidget(systemMonitorButton_);

    auto* gear = new QToolButton(header);
    gear->setObjectName(QStringLiteral("settingsButton"));
    gear->setAutoRaise(true);
    gear->setCursor(Qt::PointingHandCursor);
    gear->setAccessibleName(QStringLiteral("Settings"));
    gear->setToolTip(QStringLiteral("Settings"));
    // The gear glyph in the dimmed text colour: icon themes draw their settings icons in
    // every colour and size, the glyph matches the header's type.
    gear->setText(QStringLiteral("\u2699"));
    dimmed(gear, 15);
    connect(gear, &QToolButton::clicked, this, &DashboardView::settingsRequested);
    row->addWidget(gear);
    // Sets up the button's icon, name and visibility, so the button must exist by now.
    findSystemMonitor();
    return header;
}

QWidget* DashboardView::buildCards()
{
    const int perRow = CardsModel::cardsPerRow;
    // The grid numbers its cards straight through the sections, and refresh() pairs card i with
    // entry i of the model. The order and sizes of the sections must therefore match the model's.
    // The grid has no parent here; the scroll area takes ownership in setWidget().
    grid_ = new CardGrid({{QStringLiteral("CPU"), perRow},
                          {QStringLiteral("GPU  -  POWER"), perRow},
                          {QStringLiteral("MEMORY  -  SYSTEM"), perRow},
                          {QStringLiteral("FANS  -  DISKS"), static_cast<int>(extraCardFigures().size())}},
                         perRow);
    cards_ = grid_->cards();
    // Hidden until a sample says the machine has them.
    for (qsizetype i = CardsModel::fixedCards; i < cards_.size(); ++i)
        grid_->setCardVisible(static_cast<int>(i), false);
    return grid_;
}

QList<MetricCard*> DashboardView::cards() const
{
    QList<MetricCard*> shown;
    for (MetricCard* card : cards_) {
        // Tests the card's own hidden state, so the list is the same while the window is closed or
        // minimised.
        if (!card->isHidden())
            shown << card;
    }
    return shown;
}

void DashboardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    reflow();
}

void DashboardView::reflow()
{
    // Five cards to a row whenever they fit, as at the window's least size. Tiling
    // window managers give less than that: fewer to a row then, and a scroll bar,
    // whose room is kept aside so that it cannot change the count once it shows.
    int perRow = grid_->cardsPerRowFor(width());
    // cardsPerRowFor() never returns more than the full count, so anything below it means the
    // cards do not all fit. If the full width holds 4 but only 3 remain beside the scroll bar, 3
    // are used from the start.
    const bool narrow = perRow < CardsModel::cardsPerRow;
    if (narrow)
        perRow = grid_->cardsPerRowFor(width() - scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_));
    // A fourth row does not fit the window's least height either: it scrolls too.
    const bool scrolls = narrow || grid_->showsSectionsBeyond(3);
    scroll_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    grid_->setCardsPerRow(perRow);
}

QWidget* DashboardView::buildControlBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("controlBar"));
    // One line as wide as the window's least size; narrower, the buttons wrap below.
    auto* row = new WrapRow(bar);
    row->setContentsMargins(16, 9, 16, 9);
    row->setSpacing(16);
    row->setLineSpacing(8);

    auto* refreshRow = new QHBoxLayout;
    refreshRow->setSpacing(6);
    auto* refreshLabel = new QLabel(QStringLiteral("Refresh"), bar);
    dimmed(refreshLabel, 11);
    refreshRow->addWidget(refreshLabel);
    refreshControl_ = new SegmentedControl({{QStringLiteral("0.5s"), 500},
                                            {QStringLiteral("1s"), 1000},
                                            {QStringLiteral("2s"), 2000},
                                            {QStringLiteral("5s"), 5000}},
                                           bar);
    refreshControl_->setObjectName(QStringLiteral("refreshControl"));
    refreshControl_->setAccessibleName(QStringLiteral("Refresh interval"));
    refreshControl_->setFixedWidth(170);
    // monitor_ is a QPointer and turns null if the monitor is destroyed first; a choice made then
    // has no effect.
    connect(refreshControl_, &SegmentedControl::chosen, this, [this](qint64 ms) {
        if (monitor_)
            monitor_->setIntervalMs(ms);
    });
    refreshRow->addWidget(refreshControl_);
    row->addLayout(refreshRow);
    row->addStretch();

    processesToggle_ = ProcessPanel::makeToggle(bar);
    dimmed(processesToggle_, 11);
    // Remembered: the table comes back with the window.
    processesToggle_->setChecked(SettingsStore::standard().boolean(QLatin1String(kProcessesShownKey)));
    // Connected after the stored state is set, so restoring it neither writes the setting again
    // nor resizes the window.
    connect(processesToggle_, &QPushButton::toggled, this, [this](bool shown) {
        SettingsStore::standard().setBoolean(QLatin1String(kProcessesShownKey), shown);
        showProcesses(shown);
    });
    row->addWidget(processesToggle_);

    auto* info = plainButton(QStringLiteral("Hardware Info"), bar);
    info->setObjectName(QStringLiteral("hardwareInfoButton"));
    connect(info, &QPushButton::clicked, this, [this] {
        // Null when there is no monitor or it holds no sample.
        const ServerSample* sample = monitor_ && monitor_->sample() ? &*monitor_->sample() : nullptr;
        openInfoWindow(infoWindow_, sample, alwaysOnTop_);
    });
    row->addWidget(info);

    auto* about = plainButton(QStringLiteral("About"), bar);
    about->setObjectName(QStringLiteral("aboutButton"));
    connect(about, &QPushButton::clicked, this, [] { AboutWindowHelper::open(); });
    row->addWidget(about);

    alwaysOnTopBox_ = new QCheckBox(QStringLiteral("Always on Top"), bar);
    alwaysOnTopBox_->setObjectName(QStringLiteral("alwaysOnTop"));
    alwaysOnTopBox_->setFont(systemFont(11));
    alwaysOnTopBox_->setAccessibleName(QStringLiteral("Always on Top"));
    connect(alwaysOnTopBox_, &QCheckBox::toggled, this, &DashboardView::setAlwaysOnTop);
    row->addWidget(alwaysOnTopBox_);
    return bar;
}

void DashboardView::setAlwaysOnTop(bool on)
{
    // Stored before the signal, so a slot that asks alwaysOnTop() gets the new value. The view
    // leaves the window's own flags alone; acting on the signal is up to its receivers.
    alwaysOnTop_ = on;
    Q_EMIT alwaysOnTopChanged(on);
}

void DashboardView::showProcesses(bool shown)
{
    // isVisibleTo() ignores whether the window itself is shown, so a repeated request is
    // recognised even while the window is hidden.
    if (shown == processPanel_->isVisibleTo(this))
        return;
    processPanel_->setVisible(shown);
    QWidget* w = window();
    // The window absorbs the panel's height so that the cards keep theirs: 700 pixels become 960
    // and go back to 700. A maximised or full-screen window has a size that is not ours to change,
    // and a hidden one is left as it is.
    if (w != this && w->isVisible() && !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        w->resize(w->width(), w->height() + (shown ? kProcessPanelHeight : -kProcessPanelHeight));
    // Toggling the panel sends the view no show or hide event, so the panel is told here whether
    // it is wanted.
    visibilityChanged();
}

// Runs when the header is built and again at each show the program asks for, so an application
// installed or removed in between is noticed. Without a match the button is hidden and the id
// empty.
void DashboardView::findSystemMonitor()
{
    const std::optional<DesktopApp> app = findDesktopApp(kSystemMonitors);
    systemMonitorButton_->setVisible(app.has_value());
    systemMonitorId_ = app ? app->id : QString();
    if (app) {
        // Without an icon theme the app's own icon may be missing: a letter would not fit
        // the button, the style's computer icon does.
        systemMonitorButton_->setIcon(app->icon.isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : app->icon);
        systemMonitorButton_->setAccessibleName(app->name);
        systemMonitorButton_->setToolTip(app->name);
    }
}

bool DashboardView::isOnScreen() const
{
    // isVisible() stays true for a minimised window, hence the second test. A window merely
    // covered by others counts as on screen.
    return isVisible() && !(window()->windowState() & Qt::WindowMinimized);
}

void DashboardView::monitorChanged()
{
    // Marked before the early return, so a change that comes while the view is hidden is
    // remembered for visibilityChanged().
    stale_ = true;
    if (refreshQueued_ || !isOnScreen())
        return;
    refreshQueued_ = true;
    // Runs once control is back in the event loop: of three changes in a row the first queues the
    // call and the other two only find refreshQueued_ set. With `this` as context, the call is
    // dropped if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            refreshQueued_ = false;
            // Hidden or minimised since the change was queued: stay stale until shown.
            if (isOnScreen())
                refresh();
        },
        Qt::QueuedConnection);
}

void DashboardView::refresh()
{
    refreshQueued_ = false;
    if (!monitor_)
        return;
    // Cleared before the monitor is read, so a change signalled while the widgets are being
    // updated marks the view stale again.
    stale_ = false;
    ++refreshCount_;
    const CardsModel model = cardsModel(cardsInputs(*monitor_));
    subtitle_->setText(model.header.subtitle);
    liveDot_->setLive(model.header.live);
    liveText_->setText(model.header.live ? QStringLiteral("Live") : QStringLiteral("Offline"));
    for (qsizetype i = 0; i < cards_.size(); ++i) {
        // Uses one index for both lists, so the model must hold at least as many entries as the
        // grid has cards.
        const CardModel& card = model.cards[static_cast<size_t>(i)];
        cards_[i]->setModel(card);
        // Only a card whose visibility really changes costs a new layout. reflow() follows because
        // a section that appears or vanishes can change whether the cards need to scroll.
        if (card.visible != !cards_[i]->isHidden()) {
            grid_->setCardVisible(static_cast<int>(i), card.visible);
            reflow();
        }
    }
    // Taken from the monitor each time, so the control shows the interval in force even if it was
    // set elsewhere.
    refreshControl_->setValue(monitor_->intervalMs());
    // A step of the pulse a little early is not seen (each fade takes 1.2 s), and taken
    // now it reaches the screen in the same flush as the new figures.
    liveDot_->stepWithRepaint(kDotStepEarlyMs);
}

void DashboardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The top-level window is known for certain only when the view is shown, as the view may have
    // been placed in it after construction. The filter moves along if the window is a different
    // one than last time.
    if (watchedWindow_ != window()) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    // A spontaneous show comes from the window system, such as a restore from minimised; the
    // search for the application is skipped then.
    if (!event->spontaneous())
        findSystemMonitor();
    visibilityChanged();
}

void DashboardView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    visibilityChanged();
}

bool DashboardView::eventFilter(QObject* watched, QEvent* event)
{
    // A change of window state is sent to the top-level window only, so the view learns of
    // minimising and restoring through this filter.
    if (watched == watchedWindow_ && event->type() == QEvent::WindowStateChange)
        visibilityChanged();
    return QWidget::eventFilter(watched, event);
}

// Every route that can change what is seen ends here: show, hide, window state and the process
// toggle. Repeated calls do no harm, since each step sets a state and refresh() runs only when a
// change was missed.
void DashboardView::visibilityChanged()
{
    const bool seen = isOnScreen();
    liveDot_->setPulsing(seen);
    // The panel needs both conditions: a checked toggle alone does not keep it working behind a
    // minimised window.
    processPanel_->setWanted(seen && processesToggle_->isChecked());
    if (seen && stale_)
        refresh();
}
