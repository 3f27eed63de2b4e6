/*
 * Builds a grid of controls with a pair of lines for each alert kind and keeps it in step with two
 * sources. A user's change goes through the constructor's edit helper into the shared preferences;
 * their change signal brings the values back through refreshValues, which blocks the controls'
 * signals so that nothing is stored again. Snapshots from the monitor go through
 * refreshAvailability, which greys the controls of a kind that has no figure. Both refreshes look
 * a kind up as rows_[int(kind)], so AlertKinds::all must list the kinds in the order of their
 * values, from zero and without gaps.
 */
#include "views/settings/AlertsTab.h"

#include "alerts/AlertInputs.h"
#include "engine/Snapshot.h"
#include "alerts/AlertSettings.h"
#include "engine/SystemMonitor.h"
#include "platform/widgets/TextStyle.h"
#include "views/settings/SettingsStyle.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

namespace {

// Both bounds can be reached. Prefix and suffix are display only: value() and valueChanged(int)
// carry the bare number, so the slots can store it as it comes. The box has no parent until a
// layout takes it.
QSpinBox* ruleSpinBox(int low, int high, const QString& prefix, const QString& suffix, const QString& name)
{
    auto* box = new QSpinBox;
    box->setRange(low, high);
    box->setPrefix(prefix);
    box->setSuffix(suffix);
    box->setAccessibleName(name);
    // Typing "95" is one change, not a "9" first.
    box->setKeyboardTracking(false);
    box->setAlignment(Qt::AlignRight);
    return box;
}

} // namespace

AlertsTab::AlertsTab(AlertPreferences* preferences, SystemMonitor* monitor, QWidget* parent)
    : QWidget(parent), preferences_(preferences), monitor_(monitor)
{
    // A user's edit (keyboard, mouse or the accessibility bus alike): change one rule
    // in a copy, and hand it over only when something changed.
    const auto edit = [this](auto change) {
        // The pointer turns null if the preferences are destroyed before the tab; edits are then
        // dropped.
        if (!preferences_)
            return;
        AlertSettings s = preferences_->settings();
        change(s);
        if (s != preferences_->settings())
            preferences_->setSettings(s);
    };

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(0, 1);
    // Column heads; each control also carries the whole of it in its own name.
    for (const auto& [column, text] : {std::pair{1, "Alert at"}, std::pair{2, "For"}}) {
        QLabel* head = SettingsStyle::caption(QString::fromUtf8(text));
        TextStyle::makeSecondary(head);
        grid->addWidget(head, 0, column);
    }
    int line = 1;
    for (AlertKind kind : AlertKinds::all) {
        const AlertKindInfo& info = AlertKinds::info(kind);
        const QString title = QString::fromUtf8(info.title);
        Row row;
        row.on = new QCheckBox(title);
        row.on->setAccessibleName(title + QStringLiteral(" alert"));
        // The slot keeps its own copies of edit and kind, since both locals are gone by the time
        // the user clicks. The inner lambda may capture by reference because edit runs it before
        // returning.
        connect(row.on, &QCheckBox::toggled, this,
                [edit, kind](bool on) { edit([&](AlertSettings& s) { s.rule(kind).on = on; }); });
        grid->addWidget(row.on, line, 0);
        // A kind without a threshold leaves row.threshold null and its grid cell empty; the
        // refreshes must check for that.
        if (info.hasThreshold) {
            // The sign shows which side raises the alert: "≤ " for a kind that alerts below its
            // threshold, "≥ " for the others.
            const QString sign = QString(QChar(info.below ? 0x2264 : 0x2265)) + QLatin1Char(' ');
            row.threshold = ruleSpinBox(info.minThreshold, info.maxThreshold, sign, QString::fromUtf8(info.unit),
                                        title + QStringLiteral(" threshold"));
            connect(row.threshold, &QSpinBox::valueChanged, this,
                    [edit, kind](int v) { edit([&](AlertSettings& s) { s.rule(kind).threshold = v; }); });
            grid->addWidget(row.threshold, line, 1);
        }
        row.duration = ruleSpinBox(0, kAlertMaxDurationS, QString(), QStringLiteral(" s"),
                                   title + QStringLiteral(" duration"));
        connect(row.duration, &QSpinBox::valueChanged, this,
                [edit, kind](int v) { edit([&](AlertSettings& s) { s.rule(kind).durationS = v; }); });
        grid->addWidget(row.duration, line, 2);
        ++line;
        row.reason = SettingsStyle::caption();
        TextStyle::makeSecondary(row.reason);
        // Hidden explicitly, so that showing the window does not bring up an empty line;
        // refreshAvailability shows it when there is a reason.
        row.reason->hide();
        grid->addWidget(row.reason, line, 0, 1, 3);
        ++line;
        // Appended in the loop's order, which is what makes the lookup by int(kind) work.
        rows_ << row;
    }
    QLabel* caption = SettingsStyle::caption(QStringLiteral(
        "An alert comes when a figure stays past its threshold for the time given; each rule at most once in 5 "
        "minutes."));
    TextStyle::makeSecondary(caption);
    auto* rules = new QVBoxLayout;
    rules->setSpacing(8);
    rules->addLayout(grid);
    rules->addWidget(caption);

    bell_ = new QCheckBox(QStringLiteral("Ring the bell in a terminal"));
    connect(bell_, &QCheckBox::toggled, this, [edit](bool on) { edit([&](AlertSettings& s) { s.bell = on; }); });
    auto* terminal = new QVBoxLayout;
    terminal->addWidget(bell_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsStyle::tabPage({
        SettingsStyle::groupHeader(QStringLiteral("Alert Me When")),
        SettingsStyle::group(rules),
        SettingsStyle::groupHeader(QStringLiteral("Terminal")),
        SettingsStyle::group(terminal),
    }));

    if (preferences_)
        connect(preferences_, &AlertPreferences::settingsChanged, this, &AlertsTab::refreshValues);
    if (monitor_)
        connect(monitor_, &SystemMonitor::snapshotChanged, this, &AlertsTab::refreshAvailability);
    // The signals tell only of later changes, so the present state is fetched once here, after
    // rows_ and bell_ are filled.
    refreshValues();
    refreshAvailability();
}

void AlertsTab::refreshValues()
{
    if (!preferences_)
        return;
    const AlertSettings& s = preferences_->settings();
    for (AlertKind kind : AlertKinds::all) {
        // Safe to index only once the constructor has appended a row for each kind.
        const Row& row = rows_[int(kind)];
        const AlertRule& rule = s.rule(kind);
        // Showing a value is no edit.
        const QSignalBlocker a(row.on);
        row.on->setChecked(rule.on);
        if (row.threshold) {
            // Each blocker lasts to the end of its scope, so the controls report the user's edits
            // again as soon as their value is shown.
            const QSignalBlocker b(row.threshold);
            row.threshold->setValue(rule.threshold);
        }
        const QSignalBlocker c(row.duration);
        row.duration->setValue(rule.durationS);
    }
    const QSignalBlocker d(bell_);
    bell_->setChecked(s.bell);
}

void AlertsTab::refreshAvailability()
{
    if (!monitor_)
        return;
    const auto& sample = monitor_->sample();
    for (AlertKind kind : AlertKinds::all) {
        // Without a sample nothing new is known: what the last one said stands.
        if (!sample)
            continue;
        const Row& row = rows_[int(kind)];
        // Holds the reason when the kind's figure cannot be had, and nothing when it can.
        const std::optional<QString> why =
            AlertInputsText::unavailableReason(kind, monitor_->snapshot());
        const QString text = why.value_or(QString());
        // Snapshots keep coming, so a row already in the right state is left alone.
        // isVisibleTo(this) asks whether the line would show if the tab did; isVisible() would be
        // false on a hidden tab and make the row look out of date each time.
        if (row.reason->text() == text && row.reason->isVisibleTo(this) == why.has_value())
            continue;
        row.reason->setText(text);
        row.reason->setVisible(why.has_value());
        // The casts give the list one element type. The threshold may be null and is skipped.
        for (QWidget* w : {static_cast<QWidget*>(row.on), static_cast<QWidget*>(row.threshold),
                           static_cast<QWidget*>(row.duration)}) {
            if (!w)
                continue;
            w->setEnabled(!why);
            // An available kind has an empty text here, which also clears the description an
            // earlier reason left behind.
            w->setAccessibleDescription(text);
        }
    }
}
