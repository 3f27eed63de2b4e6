/*
 * Checks the default alert rules, their storage and how damaged JSON is read. Edits go through
 * AlertPreferences into a SettingsStore file and come back through AlertSettings::load, while
 * fromJson and toJson are also tried directly on text. Expected values start from a default
 * AlertSettings and change only what the case changes, so a side effect on another rule shows up
 * too.
 */
#include "alerts/AlertSettings.h"
#include "panel/LabelSettings.h"
#include "platform/files/SettingsStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(AlertSettings, DefaultsAreOnForHeatBatteryMemoryAndMissingFigures)
{
    const AlertSettings s;
    const auto rule = [&](AlertKind kind) { return s.rule(kind); };
    EXPECT_EQ(rule(AlertKind::CpuTemp), (AlertRule{true, 90, 30}));
    EXPECT_EQ(rule(AlertKind::RamUsed), (AlertRule{true, 90, 60}));
    EXPECT_TRUE(rule(AlertKind::BatteryLevel).on);
    EXPECT_EQ(rule(AlertKind::BatteryLevel).threshold, 10);
    EXPECT_TRUE(rule(AlertKind::FiguresUnavailable).on);
    EXPECT_EQ(rule(AlertKind::FiguresUnavailable).durationS, 60);
    for (AlertKind kind : {AlertKind::GpuTemp, AlertKind::CpuUsage, AlertKind::GpuUsage, AlertKind::SwapUsed,
                           AlertKind::SystemPower})
        EXPECT_FALSE(rule(kind).on) << AlertKinds::info(kind).key;
    EXPECT_TRUE(s.bell);
}

// Stored beside the other settings in the same file; a file from before alerts reads
// as it did, with the alerts at their defaults.
TEST(AlertSettings, StoredBesideTheOtherSettingsAndOldFilesReadAsBefore)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brimlo.conf"));
    {
        // What a Brimlo from before alerts left behind.
        SettingsStore old(path);
        // The first two stores each live in a block and are gone before the next one opens the
        // path, so nothing carries over in a live object.
        old.setInteger(QStringLiteral("brimlo.intervalMs"), 2000);
        LabelSettings menuBar;
        menuBar.show(Figure::Gpu) = true;
        menuBar.separator = StatSeparator::pipe;
        menuBar.save(old);
    }
    {
        SettingsStore store(path);
        EXPECT_EQ(AlertSettings::load(store), AlertSettings{});
        AlertPreferences preferences(store);
        QSignalSpy changed(&preferences, &AlertPreferences::settingsChanged);
        AlertSettings edited = preferences.settings();
        edited.rule(AlertKind::SwapUsed) = {true, 4, 120};
        edited.rule(AlertKind::CpuTemp).on = false;
        edited.bell = false;
        preferences.setSettings(edited);
        // Three edits handed over in one call make one signal.
        EXPECT_EQ(changed.count(), 1);
    }
    SettingsStore reread(path);
    AlertSettings expected;
    expected.rule(AlertKind::SwapUsed) = {true, 4, 120};
    expected.rule(AlertKind::CpuTemp).on = false;
    expected.bell = false;
    EXPECT_EQ(AlertSettings::load(reread), expected);
    // Saving the alerts must leave the other keys alone.
    EXPECT_EQ(reread.integer(QStringLiteral("brimlo.intervalMs")), 2000);
    const LabelSettings menuBar = LabelSettings::load(reread);
    EXPECT_TRUE(menuBar.show(Figure::Gpu));
    EXPECT_EQ(menuBar.separator, StatSeparator::pipe);
}

// One bad entry costs only itself: hand edits and files from later versions.
TEST(AlertSettings, UnreadableEntriesFallBackOneByOne)
{
    const struct {
        const char* json;
        AlertSettings expected;
    } cases[] = {
        {"not json", AlertSettings{}},
        {"[1,2]", AlertSettings{}},
        {R"({"rules":{"cpuTemp":{"on":false,"threshold":85,"duration":10},"ramUsed":{"on":"yes"}},"bell":0})",
         [] {
             // "yes" and 0 are not booleans, so the RAM rule and the bell keep their defaults,
             // while the CPU rule beside them is taken as written.
             AlertSettings s;
             s.rule(AlertKind::CpuTemp) = {false, 85, 10};
             return s;
         }()},
        {R"({"rules":{"cpuTemp":{"on":true,"threshold":1e9,"duration":-5},"gpuUsage":{"on":true,"threshold":50.6,"duration":7}}})",
         [] {
             // Numbers out of range are pulled to the nearest end: 1e9 becomes 120 and -5 becomes
             // 0. A fraction is rounded, 50.6 to 51.
             AlertSettings s;
             s.rule(AlertKind::CpuTemp) = {true, 120, 0};
             s.rule(AlertKind::GpuUsage) = {true, 51, 7};
             return s;
         }()},
        {R"({"rules":{"figuresUnavailable":{"on":false,"duration":30},"newRule":{"on":true}}})",
         [] {
             // An unknown rule name is ignored, and the threshold missing from the entry stays at
             // 0.
             AlertSettings s;
             s.rule(AlertKind::FiguresUnavailable) = {false, 0, 30};
             return s;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(AlertSettings::fromJson(c.json), c.expected);
    }
    // A round trip with a rule and the bell away from their defaults, so that a value lost in
    // writing or reading would show.
    AlertSettings all;
    all.rule(AlertKind::SystemPower) = {true, 250, 90};
    all.bell = false;
    EXPECT_EQ(AlertSettings::fromJson(all.toJson()), all);
}
