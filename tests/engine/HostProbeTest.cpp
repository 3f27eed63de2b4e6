/*
 * Runs a whole SystemMonitor against made-up power supply folders and a temporary home, then reads
 * the battery and disk figures through its getters. Each test builds its own Monitor, whose
 * sysRoot decides which supplies are found. Figures are first checked straight after construction,
 * without a turn of the event loop. Later changes to the files are picked up by calling
 * fetchBattery() or fetchDisk() directly, with a signal spy showing what was published.
 */
#include "LoopbackServer.h"
#include "MonitorFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QStorageInfo>

#include <gtest/gtest.h>

namespace {

// The order of the members matters: the monitor's configuration points into place, to its settings
// store among others, so monitor is declared last and destroyed first.
struct Monitor {
    MonitorPlace place;
    std::unique_ptr<SystemMonitor> monitor;

    explicit Monitor(const QString& sysRoot)
    {
        MonitorConfig c = place.config(unusedLoopbackPort());
        c.sysRoot = sysRoot;
        monitor = std::make_unique<SystemMonitor>(c);
    }
};

// Copies files and creates the folders they need, so an empty folder is not carried over. Cutting
// from's length off the path keeps the leading slash: with from "/a" and to "/b", "/a/BAT0/type"
// lands at "/b/BAT0/type". QFile::copy does not replace a file that is already there.
void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

} // namespace

TEST(BatteryProbe, RecordedPowerSupplyTrees)
{
    struct Case {
        const char* tree;
        double level;
        bool onBattery;
        bool charging;
    };
    // A tree without a system battery must give level 0 and both flags false. The flags are not
    // opposites: a battery held on mains power is neither on battery nor charging.
    const Case cases[] = {
        {"laptop-on-battery", 57, true, false},
        {"laptop-charging", 81, false, true},        // the mouse's battery is not the system's
        {"laptop-energy-only", 50, false, false},    // "Not charging": held at a threshold on AC
        {"laptop-charge-counters", 37.5, true, false},
        {"discharging-on-mains", 99, false, false},
        {"desktop-with-mouse", 0, false, false},
        {"battery-removed", 0, false, false},
        {"no-such-tree", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        Monitor m(fixturePath(QStringLiteral("sys/") + QLatin1String(c.tree)));
        EXPECT_DOUBLE_EQ(m.monitor->batteryLevel(), c.level);
        EXPECT_EQ(m.monitor->isOnBattery(), c.onBattery);
        EXPECT_EQ(m.monitor->isCharging(), c.charging);
    }
}

// As in sysfs: the class folder holds links to the supplies' device folders.
TEST(BatteryProbe, SuppliesListedAsLinks)
{
    QTemporaryDir sys;
    const QString devices = sys.path() + QStringLiteral("/devices/platform");
    copyTree(fixturePath(QStringLiteral("sys/laptop-charging/class/power_supply")), devices);
    const QString classDir = sys.path() + QStringLiteral("/class/power_supply");
    // The links are relative to this folder, so two steps up from class/power_supply is the
    // temporary root, and "../../devices/platform/BAT1" resolves inside it.
    ASSERT_TRUE(QDir().mkpath(classDir));
    for (const char* name : {"ACAD", "BAT1", "hidpp_battery_0"})
        ASSERT_TRUE(QFile::link(QStringLiteral("../../devices/platform/") + QLatin1String(name),
                                classDir + QLatin1Char('/') + QLatin1String(name)));
    // A dangling link is no supply.
    ASSERT_TRUE(QFile::link(QStringLiteral("../../devices/gone"), classDir + QStringLiteral("/AAA0")));

    Monitor m(sys.path());
    EXPECT_TRUE(m.monitor->hasBattery());
    EXPECT_DOUBLE_EQ(m.monitor->batteryLevel(), 81);
    EXPECT_FALSE(m.monitor->isOnBattery());
    EXPECT_TRUE(m.monitor->isCharging());
}

TEST(BatteryProbe, UnreportedFiguresKeepTheirValues)
{
    QTemporaryDir sys;
    copyTree(fixturePath(QStringLiteral("sys/laptop-on-battery")), sys.path());
    Monitor m(sys.path());
    ASSERT_TRUE(m.monitor->isOnBattery());

    // The battery stops reporting its status and its charge.
    const QString bat = sys.path() + QStringLiteral("/class/power_supply/BAT0/");
    // energy_now goes along with capacity so that the level cannot be worked out from the energy
    // files instead.
    for (const char* name : {"status", "capacity", "energy_now"})
        QFile::remove(bat + QLatin1String(name));
    // Created after the constructor's own reading, so the count covers just the fetch below.
    QSignalSpy charging(m.monitor.get(), &SystemMonitor::isChargingChanged);
    m.monitor->fetchBattery();
    EXPECT_TRUE(m.monitor->isOnBattery());
    EXPECT_DOUBLE_EQ(m.monitor->batteryLevel(), 57);
    EXPECT_FALSE(m.monitor->isCharging());
    EXPECT_EQ(charging.count(), 1); // still published, as false

    // A zero full charge is not divided by.
    QFile full(bat + QStringLiteral("energy_full"));
    QFile now(bat + QStringLiteral("energy_now"));
    // Opening for writing also brings back energy_now, which was removed above.
    ASSERT_TRUE(full.open(QIODevice::WriteOnly) && now.open(QIODevice::WriteOnly));
    full.write("0\n");
    now.write("100\n");
    // Closing flushes the buffered text; the probe would otherwise find empty files.
    full.close();
    now.close();
    m.monitor->fetchBattery();
    EXPECT_DOUBLE_EQ(m.monitor->batteryLevel(), 57);
}

TEST(DiskProbe, HomeVolumeSizesAndAFailingProbe)
{
    Monitor m(fixturePath(QStringLiteral("sys/desktop-with-mouse")));
    const QStorageInfo volume(m.place.home());
    constexpr double GiB = 1024.0 * 1024 * 1024;
    // The total is fixed, but other programs may write to the volume between the two readings, so
    // the free figure below gets a wider margin.
    EXPECT_NEAR(m.monitor->diskTotalGB(), static_cast<double>(volume.bytesTotal()) / GiB, 0.01);
    // Available to the user, not free including root's reserve.
    EXPECT_NEAR(m.monitor->diskFreeGB(), static_cast<double>(volume.bytesAvailable()) / GiB, 0.5);
    EXPECT_GT(m.monitor->diskFreeGB(), 0);

    const double free = m.monitor->diskFreeGB();
    // With the home folder gone its volume can't be looked up. The last good figure has to stay,
    // and no change may be announced.
    QDir(m.place.home()).removeRecursively();
    QSignalSpy spy(m.monitor.get(), &SystemMonitor::diskFreeGBChanged);
    m.monitor->fetchDisk();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(m.monitor->diskFreeGB(), free);
}
