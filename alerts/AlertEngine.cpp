/*
 * Moves every rule on by one reading and collects those that fire. Nothing is remembered here: the
 * caller must pass the returned state into the next step, or waits and re-arming would start
 * afresh.
 */
#include "alerts/AlertEngine.h"

#include "alerts/AlertSettings.h"

namespace {

AlertRuleState stepRule(AlertRuleState s, AlertKind kind, const AlertRule& rule, const AlertReading& reading,
                        double now, std::vector<AlertFiring>& fired)
{
    // The rule starts over armed, but keeps its last firing time, so switching it off and on does
    // not get round the minimum gap.
    if (!rule.on || reading.state == AlertReading::State::Unmeasurable)
        return AlertRuleState{true, std::nullopt, s.lastFiredS};
    // Missing figures end the wait but do not re-arm: they are no proof that the figure came back.
    if (reading.state == AlertReading::State::Absent) {
        s.pastSince.reset();
        return s;
    }
    if (reading.state == AlertReading::State::Clear) {
        s.pastSince.reset();
        s.armed = true;
        return s;
    }

    const AlertKindInfo& info = AlertKinds::info(kind);
    const double v = reading.value;
    bool past = false;
    bool backInside = false;
    double duration = rule.durationS;
    if (!info.hasThreshold) {
        // The reading is itself a duration: the seconds without figures.
        past = v > 0 && v >= rule.durationS;
        backInside = v <= 0;
        // The reading already includes the wait; counting it again would delay a 60 s rule to
        // about 120 s.
        duration = 0;
    } else if (info.below) {
        past = v <= rule.threshold;
        backInside = v > rule.threshold + info.rearmMargin;
    } else {
        past = v >= rule.threshold;
        backInside = v < rule.threshold - info.rearmMargin;
    }

    // With a threshold of 90 and a margin of 5, 90 is past and only a figure below 85 re-arms. At
    // 87 the wait is dropped and armed stays as it was, so a figure hovering around 90 does not
    // fire repeatedly.
    if (!past) {
        s.pastSince.reset();
        if (backInside)
            s.armed = true;
        return s;
    }
    if (!s.pastSince)
        s.pastSince = now;
    const bool longEnough = now - *s.pastSince >= duration;
    const bool quietLongEnough = !s.lastFiredS || now - *s.lastFiredS >= AlertEngine::kMinGapS;
    // A rule held back only by the gap stays armed and keeps pastSince, so it fires at the first
    // step after the gap if the figure is still past.
    if (s.armed && longEnough && quietLongEnough) {
        fired.push_back(AlertFiring{kind, v, rule});
        s.armed = false;
        s.lastFiredS = now;
    }
    return s;
}

} // namespace

namespace AlertEngine {

AlertStep step(const AlertEngineState& state, const AlertSettings& settings, const AlertReadings& readings)
{
    AlertStep out;
    for (AlertKind kind : AlertKinds::all) {
        const std::size_t i = AlertKinds::index(kind);
        out.state.rules[i] = stepRule(state.rules[i], kind, settings.rule(kind), readings.at(kind), readings.timeS,
                                      out.fired);
    }
    return out;
}

} // namespace AlertEngine
