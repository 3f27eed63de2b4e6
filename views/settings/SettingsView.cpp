/*
 * Puts the three tabs and a line for save problems into one view, and wraps that view as a window.
 * Each tab gets the object it edits and follows it by itself; the view's own work is to watch the
 * standard settings store and show or hide the problem line. makeSettingsWindow then adds flags,
 * title and frame keeping from outside, so the view can also be used without them.
 */
#include "views/settings/SettingsView.h"

#include "alerts/AlertSettings.h"
#include "platform/files/SettingsStore.h"
#include "platform/widgets/FrameAutosave.h"
#include "platform/widgets/NamedColor.h"
#include "platform/widgets/TextStyle.h"
#include "views/settings/AlertsTab.h"
#include "platform/widgets/WindowRoles.h"
#include "views/settings/GeneralTab.h"
#include "views/settings/PanelTab.h"

#include <QIcon>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

SettingsView::SettingsView(PanelManager* menuBar, SystemMonitor* monitor, QWidget* parent) : QWidget(parent)
{
    tabs_ = new QTabWidget;
    tabs_->setFixedSize(360, 540);
    tabs_->setDocumentMode(true);
    menuBarTab_ = new PanelTab(menuBar);
    generalTab_ = new GeneralTab(monitor);
    alertsTab_ = new AlertsTab(&AlertPreferences::shared(), monitor);
    tabs_->addTab(menuBarTab_, QIcon::fromTheme(QStringLiteral("preferences-desktop")), QStringLiteral("Panel"));
    tabs_->addTab(generalTab_, QIcon::fromTheme(QStringLiteral("preferences-system")), QStringLiteral("General"));
    tabs_->addTab(alertsTab_, QIcon::fromTheme(QStringLiteral("preferences-system-notifications")),
                  QStringLiteral("Alerts"));
    tabs_->setCurrentIndex(0);

    // Shown under every tab once a change could not be written.
    saveProblem_ = new QLabel;
    saveProblem_->setWordWrap(true);
    // Reads the width fixed above, 360, so the tabs must be sized first. A fixed width makes a
    // long message wrap and not widen the window.
    saveProblem_->setFixedWidth(tabs_->width());
    saveProblem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    saveProblem_->setFont(TextStyle::font(saveProblem_->font(), TextStyle::caption));
    TextStyle::setTextColor(saveProblem_, namedColor(NamedColor::Red));
    SettingsStore& defaults = SettingsStore::standard();
    const auto showSaveProblem = [this, &defaults] {
        const auto problem = defaults.saveProblem();
        saveProblem_->setText(problem ? *problem + QLatin1Char(' ') + SettingsStore::changesKeptNote : QString());
        saveProblem_->setAccessibleName(saveProblem_->text());
        saveProblem_->setVisible(problem.has_value());
    };
    // The connection ends with either the store or the view, so the lambda never runs with one of
    // them gone.
    connect(&defaults, &SettingsStore::saveProblemFound, this, showSaveProblem);
    // A problem found before this view existed sends no new signal, so it is looked up once here.
    showSaveProblem();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tabs_, 0, Qt::AlignCenter);
    layout->addWidget(saveProblem_);
    // Ties the view to its size hint: 368 × 548 with the line hidden, and taller while it shows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* makeSettingsWindow(PanelManager* menuBar, SystemMonitor* monitor)
{
    auto* window = new SettingsView(menuBar, monitor);
    // CustomizeWindowHint drops the default window buttons, so only the title and close hints
    // listed here are asked for.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(QStringLiteral("Brimlo Settings"));
    WindowRoles::markAsFrame(window);
    window->setAccessibleName(window->windowTitle());
    // The size is settled before the frame keeping is attached.
    window->adjustSize();
    FrameAutosave::attach(window, QStringLiteral("BrimloSettings"));
    return window;
}
