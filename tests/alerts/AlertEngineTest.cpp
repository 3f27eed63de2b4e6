/*
 * Plays alert rules against made-up figures and checks when they fire, what the message says and
 * how a machine's figures become readings. AlertEngine::step takes the previous state and returns
 * a new one, so a run over time must feed each returned state into the next call. Readings come
 * from hand-written functions of time or from a ServerSample by way of StatusInputs and
 * AlertInputs. The firings of a step go on to AlertMessage::compose.
 */
#include "alerts/AlertEngine.h"
#include "alerts/AlertInputs.h"
#include "support/FigureInputs.h"
#include "alerts/AlertMessage.h"
#include "alerts/AlertSettings.h"
#include "engine/ServerSample.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using R = AlertReading;

// One rule alone, fed a figure as a function of time once a second.
struct RuleCase {
    std::string name;
    AlertKind kind;
    AlertRule rule;
    double until; // seconds
    std::function<AlertReading(double)> figure;
    // Seconds on the case's own clock, counted from 0; an empty list means the rule must stay
    // silent.
    std::vector<double> firedAt;
};

// Plays one case from 0 to its last second, inclusive. The state goes round the loop, so a count
// begun in one second carries on in the next.
std::vector<double> run(const RuleCase& c)
{
    AlertSettings settings;
    // Some rules are on by default, so all are turned off before the case's own goes in. The other
    // order would switch off the rule under test.
    for (AlertRule& r : settings.rules)
        r.on = false;
    settings.rule(c.kind) = c.rule;
    AlertEngineState state;
    std::vector<double> fired;
    // Whole numbers are exact in a double, so the recorded times can be compared with the table by
    // plain equality.
    for (double t = 0; t <= c.until; t += 1) {
        AlertReadings readings;
        readings.timeS = 1000 + t; // a monotonic clock starts anywhere
        readings.at(c.kind) = c.figure(t);
        AlertStep step = AlertEngine::step(state, settings, readings);
        state = step.state;
        for (const AlertFiring& f : step.fired) {
            EXPECT_EQ(f.kind, c.kind);
            fired.push_back(t);
        }
    }
    return fired;
}

// Piecewise figures: the value of the last piece that started at or before t.
std::function<AlertReading(double)> pieces(std::vector<std::pair<double, AlertReading>> list)
{
    // The list is captured by value because the function is called after the parameter is gone.
    return [list](double t) {
        AlertReading r = R::absent();
        for (const auto& [from, reading] : list) {
            // Later matches overwrite earlier ones, so pieces must be listed in rising order of
            // start. With starts at 0, 10 and 35, t = 20 ends on the second piece.
            if (t >= from)
                r = reading;
        }
        return r;
    };
}

const AlertRule kHot{true, 90, 30}; // CPU at or above 90 °C for 30 s; re-arms below 85 °C

} // namespace

TEST(AlertEngine, RulesOverSequencesOfSamples)
{
    // A rule fires once its figure has been past the threshold for the duration, if it is armed
    // and 300 s have gone by since it last fired. A rise at 10 with a 30 s duration fires at 40.
    // After a firing at 30, a drop to 80 re-arms; past again from 60, the duration is over at 90,
    // but the limit holds the alert until 330. Past again from 500, only the duration counts,
    // giving 530. For missing figures the reading itself is the seconds without them: t - 10
    // reaches 60 at 70.
    const std::vector<RuleCase> cases = {
        {"a spike shorter than the duration", AlertKind::CpuTemp, kHot, 120,
         pieces({{0, R::of(50)}, {10, R::of(99)}, {35, R::of(50)}}), {}},
        {"a sustained rise fires once, when the duration is over", AlertKind::CpuTemp, kHot, 200,
         pieces({{0, R::of(50)}, {10, R::of(96)}}), {40}},
        {"exactly at the threshold counts as past it", AlertKind::CpuTemp, kHot, 60, pieces({{0, R::of(90)}}), {30}},
        {"flapping around the threshold never adds up", AlertKind::CpuTemp, kHot, 300,
         [](double t) { return R::of(int(t) % 2 ? 91 : 89); }, {}},
        {"no re-arm while the figure stays within the margin", AlertKind::CpuTemp, kHot, 1000,
         pieces({{0, R::of(96)}, {40, R::of(87)}, {60, R::of(96)}}), {30}},
        {"back below the margin re-arms, after the rate limit", AlertKind::CpuTemp, kHot, 1000,
         pieces({{0, R::of(96)}, {40, R::of(80)}, {60, R::of(96)}}), {30, 330}},
        {"re-armed and past again after the quiet time fires at once", AlertKind::CpuTemp, kHot, 800,
         pieces({{0, R::of(96)}, {40, R::of(80)}, {500, R::of(96)}}), {30, 530}},
        {"a gap in the figures restarts the count", AlertKind::CpuTemp, kHot, 100,
         pieces({{0, R::of(96)}, {20, R::absent()}, {21, R::of(96)}, {45, R::of(50)}}), {}},
        {"an unmeasurable figure never fires", AlertKind::GpuTemp, {true, 40, 0}, 100,
         pieces({{0, R::unmeasurable()}}), {}},
        {"a rule turned off never fires", AlertKind::CpuTemp, {false, 90, 30}, 100, pieces({{0, R::of(110)}}), {}},
        {"no duration: the first sample past it", AlertKind::RamUsed, {true, 90, 0}, 10,
         pieces({{0, R::of(50)}, {3, R::of(95)}}), {3}},
        {"battery: at or below the threshold, and plugging in re-arms", AlertKind::BatteryLevel, {true, 10, 10}, 800,
         pieces({{0, R::of(40)}, {5, R::of(9)}, {100, R::clear()}, {200, R::of(8)}, {600, R::of(8)}}), {15, 315}},
        {"battery on mains never fires", AlertKind::BatteryLevel, {true, 10, 0}, 100, pieces({{0, R::clear()}}), {}},
        {"figures unavailable for the duration", AlertKind::FiguresUnavailable, {true, 0, 60}, 700,
         [](double t) { return R::of(t < 10 ? 0 : t - 10); }, {70}},
        {"figures back and gone again: told again after the quiet time", AlertKind::FiguresUnavailable,
         {true, 0, 60}, 800, [](double t) { return R::of(t < 100 ? t : t < 120 ? 0 : t - 120); }, {60, 360}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing whole lists catches a firing too many as well as one that is late or missing.
        EXPECT_EQ(run(c), c.firedAt);
    }
}

TEST(AlertEngine, RulesFiringTogetherMakeOneSummary)
{
    AlertSettings settings;
    settings.rule(AlertKind::RamUsed).durationS = 0;
    settings.rule(AlertKind::CpuTemp).durationS = 0;
    AlertReadings readings;
    readings.timeS = 5;
    readings.at(AlertKind::CpuTemp) = R::of(96.4);
    readings.at(AlertKind::RamUsed) = R::of(93);
    const AlertStep step = AlertEngine::step({}, settings, readings);
    ASSERT_EQ(step.fired.size(), 2u);

    const AlertMessage both = AlertMessage::compose(step.fired);
    EXPECT_EQ(both.summary, QStringLiteral("2 alerts"));
    EXPECT_EQ(both.body, QStringLiteral("CPU Temperature 96 \u00B0C (alert at \u2265 90 \u00B0C)\n"
                                        "RAM Used 93% (alert at \u2265 90%)"));
    EXPECT_TRUE(both.critical) << "a temperature among them";
    EXPECT_EQ(both.line, QStringLiteral("Brimlo alert: CPU temperature reached 90 \u00B0C: CPU Temperature 96 \u00B0C "
                                        "(alert at \u2265 90 \u00B0C); Memory use reached 90%: RAM Used 93% (alert at "
                                        "\u2265 90%)"));

    // The CPU comes first and the RAM second, the order the body above has already checked.
    const AlertMessage ram = AlertMessage::compose({step.fired[1]});
    EXPECT_EQ(ram.summary, QStringLiteral("Memory use reached 90%"));
    EXPECT_FALSE(ram.critical);
    // A firing can be built by hand from a kind, a value and its rule. A duration above 0 adds the
    // "for 10 s" that the messages above, with 0, do not have.
    const AlertMessage battery = AlertMessage::compose({{AlertKind::BatteryLevel, 8, {true, 10, 10}}});
    EXPECT_EQ(battery.body, QStringLiteral("Battery Level 8% (alert at \u2264 10% for 10 s)"));
    EXPECT_TRUE(battery.critical);
    const AlertMessage offline = AlertMessage::compose({{AlertKind::FiguresUnavailable, 61.5, {true, 0, 60}}});
    // Seconds are cut, not rounded: 61.5 reads as 61.
    EXPECT_EQ(offline.body, QStringLiteral("No figures from the metrics server for 61 s (alert after 60 s)"));
}

// What the engine's figures become: a figure this machine cannot measure is never
// read as 0, so "battery at or below 10 %" cannot fire without a battery.
// A title says what the rule said, in its direction and at its threshold: a memory
// rule set at 10% firing at 18% is no "nearly full".
TEST(AlertMessage, TitlesFitTheirRuleAtEveryThreshold)
{
    struct Case {
        AlertKind kind;
        double value;
        int threshold;
        const char* title;
    };
    const Case cases[] = {
        {AlertKind::RamUsed, 18, 10, "Memory use reached 10%"},
        {AlertKind::RamUsed, 97, 95, "Memory use reached 95%"},
        {AlertKind::CpuTemp, 41, 40, "CPU temperature reached 40 \u00B0C"},
        {AlertKind::GpuTemp, 120, 120, "GPU temperature reached 120 \u00B0C"},
        {AlertKind::CpuUsage, 12, 10, "CPU usage reached 10%"},
        {AlertKind::GpuUsage, 100, 100, "GPU usage reached 100%"},
        {AlertKind::SwapUsed, 1.2, 1, "Swap use reached 1 GB"},
        {AlertKind::SystemPower, 3, 1, "Power draw reached 1 W"},
        {AlertKind::BatteryLevel, 90, 95, "Battery down to 95%"},
        {AlertKind::BatteryLevel, 4, 5, "Battery down to 5%"},
        {AlertKind::FiguresUnavailable, 700, 0, "Figures unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const AlertMessage m = AlertMessage::compose({{c.kind, c.value, {true, c.threshold, 30}}});
        EXPECT_EQ(m.summary, QString::fromUtf8(c.title));
        EXPECT_TRUE(m.line.startsWith(QStringLiteral("Brimlo alert: ") + m.summary + QStringLiteral(": ")));
    }

    // Every threshold the settings allow: the title names the rule's own limit, and
    // reads "reached" for a rule that fires at or above it, "down to" at or below.
    for (AlertKind kind : AlertKinds::all) {
        const AlertKindInfo& info = AlertKinds::info(kind);
        // Kinds without a threshold fail the condition on the first pass and are skipped; the
        // others are tried at both ends of their range too.
        for (int t = info.minThreshold; info.hasThreshold && t <= info.maxThreshold; ++t) {
            // The duration is 0 so that the rule's text ends at the limit; a "for 30 s" behind it
            // could not match the end of a title.
            const AlertRule rule{true, t, 0};
            const QString limit = AlertKinds::ruleText(kind, rule).mid(2); // past "≥ " or "≤ "
            const QString title = AlertMessage::compose({{kind, double(t), rule}}).summary;
            ASSERT_TRUE(title.endsWith((info.below ? QStringLiteral(" down to ") : QStringLiteral(" reached ")) + limit))
                << title.toStdString() << " for " << limit.toStdString();
        }
    }
}

TEST(AlertEngine, InputsMarkUnmeasurableFiguresInsteadOfZeros)
{
    ServerSample sample;
    sample.measured.gpu = false;
    sample.measured.gpuTemp = false;
    sample.measured.power = false;
    sample.temp.cpuTempAvg = 71;
    sample.memory.ramTotal = 100;
    sample.memory.ramUsage = 95;
    // A battery level of 0 while on battery, but with the last flag false: this has to come out as
    // unmeasurable, not as an empty battery.
    const Snapshot snap = StatusInputs{&sample, 0, true, false, 0, 0, false}.snapshot();
    AlertInputs in;
    in.snapshot = &snap;
    const AlertReadings r = in.readings();
    for (AlertKind kind : {AlertKind::GpuTemp, AlertKind::GpuUsage, AlertKind::SystemPower, AlertKind::SwapUsed,
                           AlertKind::BatteryLevel}) {
        SCOPED_TRACE(AlertKinds::info(kind).key);
        EXPECT_EQ(r.at(kind).state, R::State::Unmeasurable);
        EXPECT_TRUE(AlertInputsText::unavailableReason(kind, snap).has_value());
    }
    EXPECT_EQ(AlertInputsText::unavailableReason(AlertKind::GpuUsage, snap), QStringLiteral("No GPU found"));
    EXPECT_EQ(r.at(AlertKind::CpuTemp).value, 71);
    EXPECT_EQ(r.at(AlertKind::RamUsed).value, 95);
    EXPECT_EQ(r.at(AlertKind::FiguresUnavailable).value, 0);

    // Every rule on with no duration: only RAM (95 %) is past its threshold.
    AlertSettings all;
    for (AlertRule& rule : all.rules) {
        rule.on = true;
        rule.durationS = 0;
    }
    // With a limit of at or below 50, a battery level wrongly read as 0 would fire here.
    all.rule(AlertKind::BatteryLevel).threshold = 50;
    all.rule(AlertKind::GpuTemp).threshold = 40;
    const AlertStep step = AlertEngine::step({}, all, r);
    // The CPU at 71 is under its 90, and 0 seconds without figures must not fire even with a
    // duration of 0.
    ASSERT_EQ(step.fired.size(), 1u);
    EXPECT_EQ(step.fired[0].kind, AlertKind::RamUsed);

    // No sample (the server gives nothing): figures are absent, not zero, and what
    // cannot be measured is not known yet.
    const Snapshot noSample = StatusInputs{nullptr, 0, false, false, 0, 0, true}.snapshot();
    AlertInputs none;
    none.snapshot = &noSample;
    none.secondsWithoutFigures = 12;
    const AlertReadings nothing = none.readings();
    EXPECT_EQ(nothing.at(AlertKind::CpuTemp).state, R::State::Absent);
    EXPECT_EQ(nothing.at(AlertKind::GpuUsage).state, R::State::Absent);
    // Being on mains is known without a sample, so the battery reads as clear, the state that
    // re-arms its rule in the table of sequences.
    EXPECT_EQ(nothing.at(AlertKind::BatteryLevel).state, R::State::Clear);
    EXPECT_EQ(nothing.at(AlertKind::FiguresUnavailable).value, 12);
}

// The label reads "—W" unless both the power counters and a system-wide reading
// (psys or a discharging battery) are there; the rule must agree, and Settings greys it.
TEST(AlertEngine, SystemPowerIsMeasuredByTheLabelsRule)
{
    struct Case {
        const char* what;
        bool power;
        bool sysPower;
        bool measurable;
    };
    const Case cases[] = {
        {"RAPL and psys", true, true, true},
        {"RAPL alone, no psys and no battery", true, false, false},
        {"no counters at all", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerSample sample;
        sample.measured.power = c.power;
        sample.measured.sysPower = c.sysPower;
        // Without a system reading the figure stays 0, which must not pass for a real 0 W. In the
        // third case the figure is 23.5, yet it must be ignored because the counters are missing.
        sample.sysPower = c.sysPower ? 23.5 : 0;
        const Snapshot snap = StatusInputs{&sample, 0, false, false, 0, 0, false}.snapshot();
        AlertInputs in;
        in.snapshot = &snap;
        const AlertReading reading = in.readings().at(AlertKind::SystemPower);
        // A reason is expected exactly when the figure cannot be measured, so the explanation and
        // the reading's state must agree.
        EXPECT_EQ(AlertInputsText::unavailableReason(AlertKind::SystemPower, snap).has_value(),
                  !c.measurable);
        if (c.measurable) {
            EXPECT_EQ(reading.state, R::State::Value);
            EXPECT_EQ(reading.value, 23.5);
        } else {
            EXPECT_EQ(reading.state, R::State::Unmeasurable);
        }
    }
}
