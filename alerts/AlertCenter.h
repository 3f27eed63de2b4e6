#pragma once

#include "alerts/AlertEngine.h"
#include "alerts/AlertMessage.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class AlertPreferences;
class Clock;
class SystemMonitor;

// Runs the alert rules over the engine's figures, in the wake-ups the engine already
// has: after each poll, and at each battery refresh (which keeps going while the
// server gives nothing). Tells whoever listens when rules fire.
class AlertCenter : public QObject {
    Q_OBJECT

public:
    // No clock: the app's.
    AlertCenter(SystemMonitor* monitor, AlertPreferences* preferences, Clock* clock = nullptr,
                QObject* parent = nullptr);

    // Why this machine cannot measure a rule's figure; none when it can (or no sample
    // has told yet).
    std::optional<QString> unavailableReason(AlertKind kind) const;
    const AlertEngineState& state() const { return state_; }
    // Some rule has fired and its figure has not come back past its margin yet.
    bool alerting() const { return alerting_; }

    // Applies the rules to the figures as they are now.
    void evaluate();

Q_SIGNALS:
    void alerted(const AlertMessage& message);
    void alertingChanged(bool alerting);

private:
    void pollFinished();

    QPointer<SystemMonitor> monitor_;
    QPointer<AlertPreferences> preferences_;
    Clock& clockInUse() const;

    Clock* clock_; // none: the app's
    AlertEngineState state_;
    // A sample arrived since the last poll finished.
    bool sampleArrived_ = false;
    // The last poll brought a good sample.
    bool figuresPresent_ = false;
    double lastFiguresS = 0;
    bool alerting_ = false;
};
