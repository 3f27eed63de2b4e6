#pragma once

#include "alerts/AlertRule.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AlertPreferences;
class QCheckBox;
class QLabel;
class QSpinBox;
class SystemMonitor;

// "Alerts": each rule on or off, its threshold and how long the figure must stay
// past it, and the terminal bell. Edits the shared preferences, which store at
// once, and follows them both ways. A rule whose figure this machine cannot measure
// is greyed, with the reason beside it.
class AlertsTab : public QWidget {
    Q_OBJECT

public:
    AlertsTab(AlertPreferences* preferences, SystemMonitor* monitor, QWidget* parent = nullptr);

    QCheckBox* ruleSwitch(AlertKind kind) const { return rows_.value(int(kind)).on; }
    // None for a rule without a threshold.
    QSpinBox* threshold(AlertKind kind) const { return rows_.value(int(kind)).threshold; }
    QSpinBox* duration(AlertKind kind) const { return rows_.value(int(kind)).duration; }
    QLabel* reason(AlertKind kind) const { return rows_.value(int(kind)).reason; }
    QCheckBox* bell() const { return bell_; }

private:
    struct Row {
        QCheckBox* on = nullptr;
        QSpinBox* threshold = nullptr;
        QSpinBox* duration = nullptr;
        QLabel* reason = nullptr;
    };

    void refreshValues();
    void refreshAvailability();

    QPointer<AlertPreferences> preferences_;
    QPointer<SystemMonitor> monitor_;
    QList<Row> rows_;
    QCheckBox* bell_ = nullptr;
};
