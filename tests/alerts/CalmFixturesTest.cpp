#include "alerts/AlertEngine.h"
#include "alerts/AlertInputs.h"
#include "support/FigureInputs.h"
#include "alerts/AlertSettings.h"
#include "engine/SampleDecoder.h"

#include "MonitorFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every rule on at its default threshold and duration; returns when each fired.
std::vector<std::pair<double, AlertKind>> tenMinutesOf(const ServerSample& sample, bool onBattery, double battery)
{
    AlertSettings settings;
    for (AlertRule& rule : settings.rules)
        rule.on = true;
    AlertEngineState state;
    std::vector<std::pair<double, AlertKind>> fired;
    const Snapshot snap = StatusInputs{&sample, battery, onBattery, false, 0, 0, true}.snapshot();
    for (double t = 0; t <= 600; t += 1) {
        AlertInputs in;
        in.timeS = t;
        in.snapshot = &snap;
        AlertStep step = AlertEngine::step(state, settings, in.readings());
        state = step.state;
        for (const AlertFiring& f : step.fired)
            fired.emplace_back(t, f.kind);
    }
    return fired;
}

} // namespace

// The recorded samples of calm machines (our server on four recorded systems, and the
// engine's typical sample) raise nothing, with every rule on; the same sample with its
// CPU at 96 °C raises one alert, once its 30 seconds are up.
TEST(CalmFixtures, NothingFiresOnCalmMachinesAndAHotOneFiresOnce)
{
    QStringList files = {fixturePath(QStringLiteral("sample.json"))};
    const QDir servers(QStringLiteral(SERVER_FIXTURES));
    for (const QString& machine : servers.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        files << servers.filePath(machine + QStringLiteral("/expected.json"));
    ASSERT_GE(files.size(), 5);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const auto sample = decodeSample(readAll(file));
        ASSERT_TRUE(sample.has_value());
        EXPECT_TRUE(tenMinutesOf(*sample, true, 57).empty());
    }

    QByteArray hot = readFixture(QStringLiteral("sample.json"));
    hot.replace("\"cpu_temp_avg\": 47.3125", "\"cpu_temp_avg\": 96");
    const auto sample = decodeSample(hot);
    ASSERT_TRUE(sample.has_value());
    const auto fired = tenMinutesOf(*sample, false, 100);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], std::make_pair(30.0, AlertKind::CpuTemp));
}
