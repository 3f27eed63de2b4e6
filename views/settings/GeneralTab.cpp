/*
 * Lays out three cards: the refresh interval, launch at login and the metrics server's status. The
 * interval picker writes straight to the monitor, and the monitor's change signals all lead to
 * refresh, which reads interval, running state and error anew and sets the widgets from them. The
 * launch-at-login box and its error line are handed to a LoginItemToggle, and refresh leaves them
 * alone. Without a monitor the tab is still built, but refresh returns at once and a chosen
 * interval goes nowhere.
 */
#include "views/settings/GeneralTab.h"

#include "login/LoginItemToggle.h"
#include "engine/SystemMonitor.h"
#include "engine/MetricsServer.h"
#include "platform/widgets/NamedColor.h"
#include "platform/session/OpenAddress.h"
#include "platform/widgets/SegmentedControl.h"
#include "platform/widgets/TextStyle.h"
#include "views/settings/SettingsStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The server's status light: an 8 × 8 circle.
class StatusDot : public QWidget {
public:
    StatusDot() { setFixedSize(8, 8); }
    void setColor(const QColor& color)
    {
        color_ = color;
        // Only schedules a repaint; the new colour is drawn when paintEvent next runs.
        update();
    }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without this the default pen would draw an outline around the small circle.
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(rect());
    }

private:
    QColor color_;
};

} // namespace

const QList<std::pair<QString, qint64>>& GeneralTab::intervals()
{
    // Built on the first call and shared from then on, so the returned reference stays valid. Each
    // pair holds the text shown and the milliseconds it stands for: "0.5 s" goes with 500.
    static const QList<std::pair<QString, qint64>> list = {
        {QStringLiteral("0.5 s"), 500},
        {QStringLiteral("1 s"), 1000},
        {QStringLiteral("2 s"), 2000},
        {QStringLiteral("5 s"), 5000},
    };
    return list;
}

GeneralTab::GeneralTab(SystemMonitor* monitor, QWidget* parent) : QWidget(parent), monitor_(monitor)
{
    QList<SegmentedControl::Segment> segments;
    // The milliseconds become the segment's value, so the picker hands them to setIntervalMs
    // without any conversion: choosing "2 s" passes 2000.
    for (const auto& [text, ms] : intervals())
        segments.append({text, ms});
    interval_ = new SegmentedControl(segments);
    interval_->setAccessibleName(QStringLiteral("Refresh Interval"));
    connect(interval_, &SegmentedControl::chosen, this, [this](qint64 ms) {
        // The monitor is held by a QPointer, which turns null if it is destroyed while the tab
        // still exists.
        if (monitor_)
            monitor_->setIntervalMs(ms);
    });
    auto* caption = SettingsStyle::caption();
    caption->setText(QStringLiteral("Lower intervals use more CPU. 1 s recommended."));
    TextStyle::makeSecondary(caption);
    auto* intervalRows = new QVBoxLayout;
    intervalRows->setSpacing(6);
    intervalRows->addWidget(interval_);
    intervalRows->addWidget(caption);

    launchAtLogin_ = new QCheckBox(QStringLiteral("Launch at Login"));
    launchError_ = SettingsStyle::caption();
    TextStyle::setTextColor(launchError_, namedColor(NamedColor::Red));
    // From here on the toggle works with both widgets; the tab keeps its pointers only to hand
    // them out through the accessors.
    new LoginItemToggle(launchAtLogin_, launchError_);
    auto* startupRows = new QVBoxLayout;
    startupRows->setSpacing(4);
    startupRows->addWidget(launchAtLogin_);
    startupRows->addWidget(launchError_);

    auto* dot = new StatusDot;
    // The header knows nothing of StatusDot, which is local here, so the member is a plain QWidget
    // and refresh has to cast it back.
    dot_ = dot;
    status_ = new QLabel;
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    statusRow->addWidget(dot_, 0, Qt::AlignVCenter);
    // The stretch gives the text the spare width, which keeps the dot close to its left.
    statusRow->addWidget(status_, 1, Qt::AlignVCenter);
    serverError_ = SettingsStyle::caption();
    TextStyle::makeSecondary(serverError_);
    // Lets the user select the error text with the mouse and copy it.
    serverError_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    link_ = new QPushButton(MetricsServer::pageLabel());
    link_->setFlat(true);
    link_->setCursor(Qt::PointingHandCursor);
    link_->setFont(TextStyle::font(link_->font(), TextStyle::caption));
    // The border is there unseen, so that the focus ring takes no room of its own.
    link_->setStyleSheet(QStringLiteral("QPushButton { border: 2px solid transparent; border-radius: 3px; padding: 1px 3px;"
                                        " text-align: left; color: palette(link); }"
                                        "QPushButton:hover { text-decoration: underline; }"
                                        "QPushButton:focus { border-color: palette(highlight); }"));
    // The button's label need not be the address, so assistive tools get the address as the
    // description.
    link_->setAccessibleDescription(MetricsServer::page().toString());
    connect(link_, &QPushButton::clicked, this, [] { openAddress(MetricsServer::page()); });
    auto* statusRows = new QVBoxLayout;
    statusRows->setSpacing(6);
    statusRows->addLayout(statusRow);
    statusRows->addWidget(serverError_);
    statusRows->addWidget(link_, 0, Qt::AlignLeft);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsStyle::tabPage({
        SettingsStyle::groupHeader(QStringLiteral("Refresh Interval")),
        SettingsStyle::group(intervalRows),
        SettingsStyle::groupHeader(QStringLiteral("Startup")),
        SettingsStyle::group(startupRows),
        SettingsStyle::groupHeader(MetricsServer::name() + QStringLiteral(" Status")),
        SettingsStyle::group(statusRows),
    }));

    if (monitor_) {
        // The braced list needs a single type, so a signal added here must have the same signature
        // as the others. refresh takes no arguments and reads all values itself, so it does not
        // matter which signal fired.
        for (auto signal : {&SystemMonitor::intervalMsChanged, &SystemMonitor::serverRunningChanged,
                            &SystemMonitor::serverErrorChanged})
            connect(monitor_, signal, this, &GeneralTab::refresh);
    }
    // Fills the widgets for the first time; the signals report only what changes later.
    refresh();
}

void GeneralTab::refresh()
{
    if (!monitor_)
        return;
    interval_->setValue(monitor_->intervalMs());
    const bool running = monitor_->serverRunning();
    // The cast is valid because the constructor puts nothing but a StatusDot in dot_. Another kind
    // of widget there would make it undefined behaviour.
    static_cast<StatusDot*>(dot_)->setColor(namedColor(running ? NamedColor::Mint : NamedColor::Red));
    status_->setText(running ? QStringLiteral("Running") : QStringLiteral("Not running"));
    dot_->setAccessibleName(MetricsServer::name() + QStringLiteral(" status"));
    // Colour alone tells a screen reader nothing, so the dot carries the status in words. It is
    // read back from the label and therefore has to come after setText.
    dot_->setAccessibleDescription(status_->text());
    const auto& error = monitor_->serverError();
    serverError_->setText(error.value_or(QString()));
    // An error that is present but empty hides the line as well, so no blank row is left in the
    // card.
    serverError_->setVisible(error.has_value() && !error->isEmpty());
}
