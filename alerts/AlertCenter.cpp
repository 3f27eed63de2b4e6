#include "alerts/AlertCenter.h"

#include "alerts/AlertInputs.h"
#include "alerts/AlertSettings.h"
#include "engine/Snapshot.h"
#include "engine/SystemMonitor.h"
#include "platform/events/Clock.h"

#include <algorithm>

AlertCenter::AlertCenter(SystemMonitor* monitor, AlertPreferences* preferences, Clock* clock, QObject* parent)
    : QObject(parent), monitor_(monitor), preferences_(preferences), clock_(clock)
{
    // Figures count as missing from the start until the first sample.
    lastFiguresS = clockInUse().nowS();
    if (!monitor_)
        return;
    // A sample withdrawn (the engine gave up on a silent server) is no sample.
    connect(monitor_, &SystemMonitor::sampleChanged, this,
            [this] { sampleArrived_ = monitor_->sample().has_value(); });
    // The battery comes with the sample: one evaluation per poll covers every figure.
    connect(monitor_, &SystemMonitor::pollFinished, this, &AlertCenter::pollFinished);
}

Clock& AlertCenter::clockInUse() const
{
    return clock_ ? *clock_ : Clock::app();
}

void AlertCenter::pollFinished()
{
    // A failed fetch or an unreadable body brings no sample, and a fetch that fails
    // leaves the server marked not running.
    figuresPresent_ = sampleArrived_ && monitor_->serverRunning() && monitor_->sample().has_value();
    sampleArrived_ = false;
    if (figuresPresent_)
        lastFiguresS = clockInUse().nowS();
    evaluate();
}

std::optional<QString> AlertCenter::unavailableReason(AlertKind kind) const
{
    if (!monitor_)
        return std::nullopt;
    return AlertInputsText::unavailableReason(kind, monitor_->snapshot());
}

void AlertCenter::evaluate()
{
    if (!monitor_ || !preferences_)
        return;
    AlertInputs in;
    in.timeS = clockInUse().nowS();
    in.snapshot = &monitor_->snapshot();
    in.figuresPresent = figuresPresent_;
    in.secondsWithoutFigures = figuresPresent_ ? 0 : in.timeS - lastFiguresS;

    AlertStep step = AlertEngine::step(state_, preferences_->settings(), in.readings());
    state_ = step.state;
    if (!step.fired.empty())
        Q_EMIT alerted(AlertMessage::compose(step.fired));
    const bool alerting = std::any_of(state_.rules.begin(), state_.rules.end(),
                                      [](const AlertRuleState& rule) { return !rule.armed; });
    if (alerting != alerting_) {
        alerting_ = alerting;
        Q_EMIT alertingChanged(alerting);
    }
}
