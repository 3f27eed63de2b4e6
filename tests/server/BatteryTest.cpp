// The system's battery as the sampler serves it: its charge, whether the machine runs
// on it and whether it charges, from recorded /sys/class/power_supply trees.

#include "TempTree.h"

#include "server/Sampler.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::filesystem::path supplyTree(const std::string& name)
{
    return std::filesystem::path(BRIMLO_SOURCE_DIR) / "tests/server/power-supply-fixtures" / name;
}

// Whether the sample's "unmeasured" list names the figure.
bool namedUnmeasured(const std::string& json, const std::string& name)
{
    const auto list = json.find("\"unmeasured\":[");
    return list != std::string::npos && json.find("\"" + name + "\"", list) != std::string::npos;
}

// A recorded machine's /proc with this /sys.
server::Roots rootsWithSys(const std::filesystem::path& sys)
{
    server::Roots roots;
    roots.proc = (fixtureDir("vm") / "root/proc").string();
    roots.sys = sys.string();
    roots.home = (sys / "no-home").string();
    return roots;
}

TEST(Battery, RecordedPowerSupplyTrees)
{
    struct Case {
        const char* tree;
        bool present;
        double level;
        bool onBattery;
        bool charging;
    };
    const Case cases[] = {
        {"laptop-on-battery", true, 57, true, false},
        {"laptop-charging", true, 81, false, true}, // the mouse's battery is not the system's
        {"laptop-full-on-ac", true, 100, false, false},
        {"laptop-energy-only", true, 50, false, false}, // "Not charging": held at a threshold on AC
        {"laptop-charge-counters", true, 37.5, true, false},
        {"discharging-on-mains", true, 99, false, false},
        {"desktop-with-mouse", false, 0, false, false},
        {"battery-removed", false, 0, false, false},
        {"no-such-tree", false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        server::Sampler sampler(rootsWithSys(supplyTree(c.tree)));
        sampler.prime(0);
        const server::Sample s = sampler.take(1);
        const std::string json = server::toJson(s);
        EXPECT_EQ(namedUnmeasured(json, "battery"), !c.present) << json;
        ASSERT_EQ(s.battery.has_value(), c.present);
        if (!c.present) continue;
        EXPECT_EQ(s.battery->level, c.level);
        EXPECT_EQ(s.battery->onBattery, c.onBattery);
        EXPECT_EQ(s.battery->charging, c.charging);
        const std::string member = std::string("\"battery\":{\"level\":") + testing::PrintToString(c.level) +
                                   ",\"on_battery\":" + (c.onBattery ? "true" : "false") +
                                   ",\"charging\":" + (c.charging ? "true" : "false") + "}";
        EXPECT_NE(json.find(member), std::string::npos) << json;
    }
}

// As in sysfs: the class folder holds links to the supplies' device folders.
TEST(Battery, SuppliesListedAsLinks)
{
    TempTree sys;
    const std::filesystem::path devices = sys.path() / "devices/platform";
    std::filesystem::create_directories(devices);
    std::filesystem::copy(supplyTree("laptop-charging") / "class/power_supply", devices, std::filesystem::copy_options::recursive);
    const std::filesystem::path classDir = sys.path() / "class/power_supply";
    std::filesystem::create_directories(classDir);
    for (const char* name : {"ACAD", "BAT1", "hidpp_battery_0"})
        std::filesystem::create_directory_symlink(std::filesystem::path("../../devices/platform") / name, classDir / name);
    // A dangling link is no supply.
    std::filesystem::create_directory_symlink("../../devices/gone", classDir / "AAA0");

    server::Sampler sampler(rootsWithSys(sys.path()));
    sampler.prime(0);
    const auto battery = sampler.take(1).battery;
    ASSERT_TRUE(battery);
    EXPECT_EQ(battery->level, 81);
    EXPECT_FALSE(battery->onBattery);
    EXPECT_TRUE(battery->charging);
}

// The charge is read every five seconds and served from the last reading in
// between, to samples and scrapes alike.
TEST(Battery, ChargeIsReadEveryFiveSeconds)
{
    TempTree sys;
    sys.overlay(supplyTree("laptop-on-battery"));
    const std::filesystem::path supplies = sys.path() / "class/power_supply";
    server::Sampler sampler(rootsWithSys(sys.path()));
    sampler.prime(100);
    std::ofstream(supplies / "BAT0/capacity", std::ios::trunc) << "58\n";
    std::ofstream(supplies / "BAT0/status", std::ios::trunc) << "Charging\n";
    std::ofstream(supplies / "AC/online", std::ios::trunc) << "1\n";
    for (const double t : {101.0, 104.9}) {
        SCOPED_TRACE(t);
        const auto held = sampler.take(t).battery;
        ASSERT_TRUE(held);
        EXPECT_EQ(held->level, 57);
        EXPECT_TRUE(held->onBattery);
        EXPECT_EQ(sampler.read(t + 0.05).charge->level, 57);
    }
    const server::Reading scrape = sampler.read(105.0);
    ASSERT_TRUE(scrape.charge);
    EXPECT_EQ(scrape.charge->level, 58);
    const auto fresh = sampler.take(105.5).battery;
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->level, 58);
    EXPECT_FALSE(fresh->onBattery);
    EXPECT_TRUE(fresh->charging);
}

// A battery that stops reporting its status or its charge keeps its last level and
// power source; one that never reported a level has it named unmeasured; one pulled
// out is gone at the next discovery.
TEST(Battery, UnreportedFiguresKeepTheirValues)
{
    TempTree sys;
    sys.overlay(supplyTree("laptop-on-battery"));
    const std::filesystem::path bat = sys.path() / "class/power_supply/BAT0";
    server::Sampler sampler(rootsWithSys(sys.path()), 30.0);
    sampler.prime(0);
    ASSERT_TRUE(sampler.take(1).battery->onBattery);

    for (const char* name : {"status", "capacity", "energy_now"})
        std::filesystem::remove(bat / name);
    auto battery = sampler.take(6).battery;
    ASSERT_TRUE(battery);
    EXPECT_TRUE(battery->onBattery);
    EXPECT_EQ(battery->level, 57);
    EXPECT_FALSE(battery->charging);

    // A zero full charge is not divided by.
    std::ofstream(bat / "energy_full", std::ios::trunc) << "0\n";
    std::ofstream(bat / "energy_now") << "100\n";
    EXPECT_EQ(sampler.take(12).battery->level, 57);

    std::filesystem::remove_all(sys.path() / "class/power_supply");
    const server::Sample gone = sampler.take(40);
    EXPECT_FALSE(gone.battery);
    EXPECT_TRUE(namedUnmeasured(server::toJson(gone), "battery"));

    TempTree bare;
    std::filesystem::create_directories(bare.path() / "class/power_supply/BAT0");
    std::ofstream(bare.path() / "class/power_supply/BAT0/type") << "Battery\n";
    std::ofstream(bare.path() / "class/power_supply/BAT0/status") << "Discharging\n";
    server::Sampler bareSampler(rootsWithSys(bare.path()));
    bareSampler.prime(0);
    const server::Sample levelless = bareSampler.take(1);
    ASSERT_TRUE(levelless.battery);
    EXPECT_FALSE(levelless.battery->level);
    EXPECT_TRUE(levelless.battery->onBattery);
    const std::string json = server::toJson(levelless);
    EXPECT_NE(json.find("\"battery\":{\"level\":0,\"on_battery\":true"), std::string::npos) << json;
    EXPECT_TRUE(namedUnmeasured(json, "battery_level")) << json;
}

} // namespace
