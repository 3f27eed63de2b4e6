// Fan speeds from hwmon: which inputs count as fans and under what names, and
// how a fan that stops answering leaves the samples and the metrics.

#include "TempTree.h"

#include "server/Exposition.h"
#include "server/Sampler.h"
#include "server/readers/Fans.h"

#include <gtest/gtest.h>

namespace {

// A label names a fan, else its chip and input do; a fault or an input that does
// not read leaves a fan out, a fan at rest is in; two chips of one name still
// give distinct names; old drivers keep their attributes under device/.
TEST(FanSpeeds, DiscoveryNamesEachReadableFan)
{
    TempTree tree;
    const auto hwmon = tree.path() / "sys/class/hwmon";
    const struct {
        const char* file;
        const char* text;
    } files[] = {
        {"hwmon0/name", "thinkpad"},    {"hwmon0/fan1_input", "2874"},
        {"hwmon0/fan2_input", "0"},     {"hwmon0/fan2_label", "GPU fan"},
        {"hwmon0/pwm1", "128"},         {"hwmon0/fan1_target", "3000"},
        {"hwmon0/fan_input", "1"},      {"hwmon0/fanA_input", "1"},
        {"hwmon1/name", "nct6798"},     {"hwmon1/fan1_input", "1095"},
        {"hwmon1/fan1_label", ""},      {"hwmon1/fan2_input", "0"},
        {"hwmon1/fan2_fault", "1"},     {"hwmon1/fan3_input", "846"},
        {"hwmon1/fan3_fault", "0"},     {"hwmon1/fan5_input", "n/a"},
        {"hwmon2/name", "nct6798"},     {"hwmon2/fan1_input", "700"},
        {"hwmon3/device/name", "it87"}, {"hwmon3/device/fan1_input", "1500"},
        {"hwmon4/fan1_input", "900"}, // no chip name: not a chip
    };
    for (const auto& [file, text] : files)
        writeText(hwmon / file, std::string(text) + "\n");
    // Root reads any file, so a directory stands in for an input that cannot be read.
    std::filesystem::create_directories(hwmon / "hwmon1/fan4_input");

    struct Fan {
        std::string chip;
        std::string name;
        std::string file;
        bool operator==(const Fan&) const = default;
    };
    std::vector<Fan> got;
    for (const server::FanInput& f : server::discoverFans(rootsOf(tree)))
        got.push_back({f.chip, f.name, std::filesystem::relative(f.path, hwmon).string()});
    const std::vector<Fan> expected = {
        {"thinkpad", "thinkpad fan1", "hwmon0/fan1_input"},
        {"thinkpad", "GPU fan", "hwmon0/fan2_input"},
        {"nct6798", "nct6798 fan1", "hwmon1/fan1_input"},
        {"nct6798", "nct6798 fan3", "hwmon1/fan3_input"},
        {"nct6798", "nct6798 fan1 #2", "hwmon2/fan1_input"},
        {"it87", "it87 fan1", "hwmon3/device/fan1_input"},
    };
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i])
            << i << ": " << got[i].chip << ", " << got[i].name << ", " << got[i].file;
}

// Each sample reads the inputs again. A fan that stops answering leaves the
// sample (a fan at rest stays in it); with none left the figure is unmeasured and
// absent from both documents; the chip is found again at the next discovery.
TEST(FanSpeeds, SamplesFollowTheFans)
{
    TempTree tree;
    tree.overlay(fixtureDir("intel-hybrid") / "root");
    const auto chip = tree.path() / "sys/class/hwmon/hwmon3";
    server::Sampler sampler(rootsOf(tree), 30.0);
    server::Exposition exposition;
    sampler.prime(0);
    auto metrics = [&](double t) { return exposition.render(sampler.read(t), sampler.sources()); };

    writeText(chip / "fan1_input", "3100\n");
    server::Sample s = sampler.take(1);
    EXPECT_EQ(s.fans.maxRpm, 3100u);
    ASSERT_EQ(s.fans.fans.size(), 2u);
    EXPECT_EQ(s.fans.fans[0].rpm, 3100u);
    std::string m = metrics(1.5);
    EXPECT_NE(m.find("\nbrimlo_fan_speed_rpm{fan=\"thinkpad fan1\",chip=\"thinkpad\"} 3100\n"),
              std::string::npos)
        << m;
    EXPECT_NE(m.find("\nbrimlo_fan_speed_rpm{fan=\"GPU fan\",chip=\"thinkpad\"} 0\n"), std::string::npos)
        << m;

    std::filesystem::remove(chip / "fan1_input");
    s = sampler.take(2);
    EXPECT_FALSE(s.unmeasured.fans);
    EXPECT_EQ(s.fans.maxRpm, 0u);
    ASSERT_EQ(s.fans.fans.size(), 1u);
    EXPECT_EQ(s.fans.fans[0].name, "GPU fan");

    const auto saved = tree.path() / "hwmon3-saved";
    std::filesystem::rename(chip, saved);
    for (double t : {3.0, 4.5}) { // at once, and after
        s = sampler.take(t);
        EXPECT_TRUE(s.unmeasured.fans);
        const std::string json = server::toJson(s);
        EXPECT_EQ(json.find("\"fans\":{"), std::string::npos) << json;
        EXPECT_NE(json.find("\"fans\"]"), std::string::npos) << json;
        m = metrics(t + 0.25);
        EXPECT_EQ(m.find("brimlo_fan_speed_rpm"), std::string::npos) << m;
    }

    std::filesystem::rename(saved, chip);
    writeText(chip / "fan1_input", "2500\n");
    EXPECT_TRUE(sampler.take(10).unmeasured.fans); // until the next discovery
    s = sampler.take(35);
    EXPECT_FALSE(s.unmeasured.fans);
    EXPECT_EQ(s.fans.maxRpm, 2500u);
    EXPECT_EQ(s.fans.fans.size(), 2u);
}

} // namespace
