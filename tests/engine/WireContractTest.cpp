#include "engine/SampleDecoder.h"
#include "engine/Snapshot.h"
#include "server/Sample.h"

#include <gtest/gtest.h>

// The server's writer and the app's reader share one schema (figures/Wire.h): each of
// our members, written by the server, reaches the app's snapshot as the same figure;
// one the server names as not measured reaches it as not measurable.
TEST(WireContract, WhatTheServerWritesTheAppReads)
{
    server::Sample s;
    s.cpuUsage = 0.25;
    s.unmeasured = {};
    s.unmeasured.gpu = true;
    s.network = server::NetworkFigures{1536, 512, 10, 20};
    s.battery = server::BatteryFigures{57, true, false};
    s.disk = server::DiskFigures{70ull << 30, 252ull << 30, "ssd"};
    s.fans = server::FanSpeeds{2400, {{"cpu fan", 2400}, {"case fan", 0}}};
    s.diskIo = server::DiskIo{3.5 * 1048576, 512, 1, 2};
    s.unmeasured.fans = false;
    s.unmeasured.diskIo = false;

    const auto decoded = decodeSample(QByteArray::fromStdString(server::toJson(s)));
    ASSERT_TRUE(decoded);
    const Snapshot snap = makeSnapshot(decoded, machineReadingsOf(&*decoded));
    EXPECT_EQ(snap.shown(Figure::Cpu), 25.0);
    EXPECT_EQ(snap.state(Figure::Gpu), FigureState::NotMeasurable);
    EXPECT_EQ(snap.shown(Figure::NetDown), 1536.0);
    EXPECT_EQ(snap.shown(Figure::NetUp), 512.0);
    EXPECT_EQ(snap.shown(Figure::Battery), 57.0);
    EXPECT_TRUE(snap.machine.isOnBattery);
    EXPECT_EQ(snap.shown(Figure::DiskFree), 70.0);
    EXPECT_EQ(decoded->disk->medium, StorageMedium::SolidState);
    EXPECT_EQ(snap.shown(Figure::FanSpeed), 2400.0);
    EXPECT_EQ(snap.shown(Figure::DiskRead), 3.5 * 1048576);
    EXPECT_EQ(snap.shown(Figure::DiskWrite), 512.0);

    // A machine without them: named in "unmeasured", absent in the app.
    server::Sample bare;
    const auto none = decodeSample(QByteArray::fromStdString(server::toJson(bare)));
    ASSERT_TRUE(none);
    const Snapshot empty = makeSnapshot(none, machineReadingsOf(&*none));
    for (const Figure f : {Figure::Battery, Figure::FanSpeed, Figure::DiskRead, Figure::DiskWrite})
        EXPECT_EQ(empty.state(f), FigureState::NotMeasurable) << int(f);
    EXPECT_EQ(empty.state(Figure::DiskFree), FigureState::Unknown);
}
