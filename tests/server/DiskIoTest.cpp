// Disk throughput from each disk's sysfs stat file: which block devices count as
// the machine's disks, how their counters become rates and totals, and what a
// disk that goes away or comes back does to them.

#include "TempTree.h"

#include "server/Exposition.h"
#include "server/Sampler.h"
#include "server/readers/DiskIo.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A block device's stat file as kernels since 5.5 write it: 17 counters.
std::string statText(std::uint64_t sectorsRead, std::uint64_t sectorsWritten)
{
    return "     100        0 " + std::to_string(sectorsRead) + "       40      200        0 " +
           std::to_string(sectorsWritten) + "       90        0      120      130        0        0        0"
           "        0        0        0\n";
}

std::vector<std::string> namesOf(const std::vector<server::Disk>& disks)
{
    std::vector<std::string> names;
    for (const server::Disk& d : disks)
        names.push_back(d.name);
    return names;
}

// Whole disks by their sysfs nodes, whatever their names; virtual devices and
// optical and floppy drives by name too; a device's "/" is a "!" in sysfs; a
// disk without readable counters is none.
TEST(DiskIo, OnlyWholeDisksAreCounted)
{
    TempTree tree;
    const auto block = tree.path() / "sys/block";
    const auto virtualBlock = tree.path() / "sys/devices/virtual/block";
    struct Device {
        const char* name;
        const char* sysfs; // "disk", "partition", "virtual" (under devices/virtual/block), "no stat", "bad stat"
        bool counted;
    };
    const Device devices[] = {
        {"nvme0n1", "disk", true},
        {"sda", "disk", true},
        {"mmcblk0", "disk", true},
        {"cciss/c0d0", "disk", true},
        {"sda1", "partition", false}, // kernels list none here, a recorded tree might
        {"xvdb", "virtual", false},
        {"vdb", "no stat", false},
        {"vdc", "bad stat", false},
        // Left out by name even where sysfs would not say so.
        {"loop0", "disk", false},
        {"ram0", "disk", false},
        {"zram0", "disk", false},
        {"dm-0", "disk", false},
        {"md127", "disk", false},
        {"nbd0", "disk", false},
        {"sr0", "disk", false},
        {"fd0", "disk", false},
    };
    std::vector<std::string> expected;
    for (const Device& d : devices) {
        std::string sysName = d.name;
        std::replace(sysName.begin(), sysName.end(), '/', '!');
        const std::string kind = d.sysfs;
        writeText(block / sysName / "dev", "8:0\n");
        if (kind != "no stat") writeText(block / sysName / "stat", kind == "bad stat" ? "1 2 3 4 5 6\n" : statText(10, 20));
        if (kind == "partition") writeText(block / sysName / "partition", "1\n");
        if (kind == "virtual") writeText(virtualBlock / sysName / "dev", "8:0\n");
        if (d.counted) expected.push_back(d.name);
    }
    // On a live system a block device's node is a link to where the device sits.
    std::filesystem::create_directories(tree.path() / "sys/devices/virtual/ubi/ubi0/block/ubiblock0_0");
    writeText(tree.path() / "sys/devices/virtual/ubi/ubi0/block/ubiblock0_0/stat", statText(1, 1));
    std::filesystem::create_directory_symlink("../devices/virtual/ubi/ubi0/block/ubiblock0_0", block / "ubiblock0_0");
    std::filesystem::create_directories(tree.path() / "sys/devices/platform/ahci/ata1/block/sdb");
    writeText(tree.path() / "sys/devices/platform/ahci/ata1/block/sdb/stat", statText(1, 1));
    std::filesystem::create_directory_symlink("../devices/platform/ahci/ata1/block/sdb", block / "sdb");
    expected.push_back("sdb");
    std::sort(expected.begin(), expected.end(), [](std::string a, std::string b) {
        std::replace(a.begin(), a.end(), '/', '!');
        std::replace(b.begin(), b.end(), '/', '!');
        return a < b;
    });

    server::OpenFiles files;
    const auto disks = server::discoverDisks(rootsOf(tree), files);
    EXPECT_EQ(namesOf(disks), expected);
    const auto cciss = std::find_if(disks.begin(), disks.end(), [](const auto& d) { return d.name == "cciss/c0d0"; });
    ASSERT_NE(cciss, disks.end());
    EXPECT_EQ(cciss->statPath, (block / "cciss!c0d0/stat").string());
}

// Sectors are 512 bytes, read from the third and seventh fields; a text too short
// to hold both counters, or with junk in one, reads as none.
TEST(DiskIo, CountersAreReadInSectorsOf512Bytes)
{
    struct Case {
        const char* text;
        std::optional<server::DiskBytes> bytes;
    };
    const Case cases[] = {
        {"1 2 3 4 5 6 7 8 9 10 11\n", server::DiskBytes{3 * 512, 7 * 512}},
        {"       1 2 4294967296 4 5 6 1", server::DiskBytes{4294967296ull * 512, 512}},
        {"9 8 7 6\n", std::nullopt}, // partitions on kernels before 2.6.25
        {"1 2 3 4 5 6\n", std::nullopt},
        {"1 2 x 4 5 6 7 8\n", std::nullopt},
        {"1 2 3 4 5 6 -7 8\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = server::parseDiskStat(c.text);
        ASSERT_EQ(got.has_value(), c.bytes.has_value());
        if (!got) continue;
        EXPECT_EQ(got->read, c.bytes->read);
        EXPECT_EQ(got->written, c.bytes->written);
    }
}

// What each reading adds: nothing at a disk's first reading or when its counter
// steps back, the rise otherwise; a reading a disk is missing from keeps its last value.
TEST(DiskIo, TotalsOnlyGrow)
{
    const std::vector<server::Disk> disks = {{"a", ""}, {"b", ""}};
    using Reading = std::vector<std::optional<server::DiskBytes>>;
    struct Step {
        const char* name;
        Reading values;
        server::DiskBytes added;
        server::DiskBytes a; // a's counter as the metrics serve it
    };
    const Step steps[] = {
        {"first reading", {server::DiskBytes{1000, 2000}, std::nullopt}, {0, 0}, {1000, 2000}},
        {"both rise, b's first",
         {server::DiskBytes{1500, 2100}, server::DiskBytes{70, 80}},
         {500, 100},
         {1500, 2100}},
        {"a missing", {std::nullopt, server::DiskBytes{90, 80}}, {20, 0}, {1500, 2100}},
        {"a back, risen meanwhile",
         {server::DiskBytes{1600, 2100}, server::DiskBytes{90, 80}},
         {100, 0},
         {1600, 2100}},
        {"a added again, from 0",
         {server::DiskBytes{10, 5}, server::DiskBytes{90, 80}},
         {0, 0},
         {1600, 2100}},
        {"a counts from there", {server::DiskBytes{40, 5}, server::DiskBytes{90, 80}}, {30, 0}, {1630, 2100}},
    };
    server::DiskTotals totals;
    server::DiskBytes all;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const server::DiskBytes added = totals.add(disks, step.values);
        EXPECT_EQ(added.read, step.added.read);
        EXPECT_EQ(added.written, step.added.written);
        all.read += step.added.read;
        all.written += step.added.written;
        EXPECT_EQ(totals.all().read, all.read);
        EXPECT_EQ(totals.all().written, all.written);
        EXPECT_EQ(totals.of("a").read, step.a.read);
        EXPECT_EQ(totals.of("a").written, step.a.written);
    }
}

// Scrapes between two samples read the same counters, and the sample's rates
// still cover the whole time since the sample before.
TEST(DiskIo, ScrapesLeaveTheSampleWindowAlone)
{
    TempTree tree;
    tree.overlay(fixtureDir("intel-hybrid") / "root");
    server::Sampler sampler(rootsOf(tree));
    server::Exposition exposition;
    sampler.prime(0);
    exposition.render(sampler.read(0.25), sampler.sources());
    tree.overlay(fixtureDir("intel-hybrid") / "later");
    exposition.render(sampler.read(0.5), sampler.sources());
    const server::Sample s = sampler.take(1);
    EXPECT_FALSE(s.unmeasured.diskIo);
    EXPECT_DOUBLE_EQ(s.diskIo.readBps, 2048 * 512);
    EXPECT_DOUBLE_EQ(s.diskIo.writeBps, 4096 * 512);
    EXPECT_EQ(s.diskIo.readBytes, 2048u * 512);
    EXPECT_EQ(s.diskIo.writeBytes, 4096u * 512);
}

// A USB disk pulled out: the other disk goes on, the totals keep what the gone
// one counted, and it rejoins at a later discovery without counting its fresh
// counters (from 0 at plug-in) as bytes moved. Its metrics series goes and comes
// back without stepping back.
TEST(DiskIo, DiskThatVanishesAndComesBack)
{
    TempTree tree;
    tree.overlay(fixtureDir("amd-desktop") / "root");
    const auto block = tree.path() / "sys/block";
    const auto sda = block / "sda";
    auto stats = [&](std::uint64_t nvmeRead, std::optional<std::uint64_t> sdaWritten) {
        writeText(block / "nvme0n1/stat", statText(nvmeRead, 0));
        if (sdaWritten) writeText(sda / "stat", statText(0, *sdaWritten));
    };
    server::Sampler sampler(rootsOf(tree), 30.0);
    server::Exposition exposition;
    const std::string sdaSeries = "brimlo_disk_written_bytes_total{device=\"sda\"} ";
    auto scrapeSda = [&](double t) -> std::optional<double> {
        const std::string text = exposition.render(sampler.read(t), sampler.sources());
        const auto at = text.find(sdaSeries);
        if (at == std::string::npos) return std::nullopt;
        return std::stod(text.substr(at + sdaSeries.size()));
    };

    stats(1000, 5000);
    sampler.prime(0);
    EXPECT_EQ(scrapeSda(0), 5000.0 * 512);
    stats(1100, 5400);
    server::Sample s = sampler.take(1);
    EXPECT_DOUBLE_EQ(s.diskIo.readBps, 100 * 512);
    EXPECT_DOUBLE_EQ(s.diskIo.writeBps, 400 * 512);
    EXPECT_EQ(scrapeSda(1.5), 5400.0 * 512);

    // Pulled out. Its counters' file, kept open, fails its reads in sysfs; here,
    // where an open file outlives its removal, it is emptied first.
    stats(1300, std::nullopt);
    writeText(sda / "stat", "");
    std::filesystem::remove_all(sda);
    s = sampler.take(2);
    EXPECT_FALSE(s.unmeasured.diskIo);
    EXPECT_DOUBLE_EQ(s.diskIo.readBps, 200 * 512);
    EXPECT_DOUBLE_EQ(s.diskIo.writeBps, 0);
    EXPECT_EQ(s.diskIo.writeBytes, 400u * 512);
    EXPECT_EQ(scrapeSda(3.5), std::nullopt); // discovered again, without it

    stats(1400, 30); // plugged in again
    writeText(sda / "dev", "8:0\n");
    s = sampler.take(34); // the next discovery finds it
    EXPECT_DOUBLE_EQ(s.diskIo.writeBps, 0);
    EXPECT_EQ(s.diskIo.writeBytes, 400u * 512);
    EXPECT_EQ(scrapeSda(34.5), 5400.0 * 512);
    stats(1400, 50);
    s = sampler.take(35);
    EXPECT_DOUBLE_EQ(s.diskIo.writeBps, 20 * 512);
    EXPECT_EQ(s.diskIo.readBytes, 400u * 512);
    EXPECT_EQ(s.diskIo.writeBytes, 420u * 512);
    EXPECT_EQ(scrapeSda(35.5), 5420.0 * 512);

    // The last disk gone: nothing to measure, not a rate of 0.
    for (const char* disk : {"nvme0n1", "sda"}) {
        writeText(block / disk / "stat", "");
        std::filesystem::remove_all(block / disk);
    }
    writeText(block / "loop0/stat", statText(9, 9));
    EXPECT_TRUE(sampler.take(36).unmeasured.diskIo);
    EXPECT_TRUE(sampler.take(37.5).unmeasured.diskIo);
    EXPECT_TRUE(sampler.sources().disks.empty());
}

} // namespace
