// Disk throughput from /proc/diskstats: which block devices count as the
// machine's disks, how their counters become rates and totals, and what a disk
// that goes away or comes back does to them.

#include "TempTree.h"

#include "server/Exposition.h"
#include "server/Sampler.h"
#include "server/readers/DiskIo.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A diskstats line as kernels since 5.5 write it: 17 counters after the name.
std::string statLine(const std::string& name, std::uint64_t sectorsRead, std::uint64_t sectorsWritten)
{
    return "   8       0 " + name + " 100 0 " + std::to_string(sectorsRead) + " 40 200 0 " +
           std::to_string(sectorsWritten) + " 90 0 120 130 0 0 0 0 0 0\n";
}

// Whole disks by their sysfs nodes, whatever their names; virtual devices and
// optical and floppy drives by name too; a device's "/" is a "!" in sysfs.
TEST(DiskIo, OnlyWholeDisksAreCounted)
{
    TempTree tree;
    const auto block = tree.path() / "sys/class/block";
    const auto virtualBlock = tree.path() / "sys/devices/virtual/block";
    struct Device {
        const char* name;
        const char* sysfs; // "disk", "partition", "virtual" (under devices/virtual/block), "none"
        bool counted;
    };
    const Device devices[] = {
        {"nvme0n1", "disk", true},
        {"nvme0n1p1", "partition", false},
        {"sda", "disk", true},
        {"sda1", "partition", false},
        {"mmcblk0", "disk", true},
        {"mmcblk0p2", "partition", false},
        {"cciss/c0d0", "disk", true},
        {"vda", "none", false}, // no sysfs to tell a disk from a partition
        {"xvdb", "virtual", false},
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
    std::string diskstats;
    std::vector<std::string> expected;
    for (const Device& d : devices) {
        diskstats += statLine(d.name, 10, 20);
        std::string sysName = d.name;
        std::replace(sysName.begin(), sysName.end(), '/', '!');
        const std::string kind = d.sysfs;
        if (kind != "none") writeText(block / sysName / "dev", "8:0\n");
        if (kind == "partition") writeText(block / sysName / "partition", "1\n");
        if (kind == "virtual") writeText(virtualBlock / sysName / "dev", "8:0\n");
        if (d.counted) expected.push_back(d.name);
    }
    // On a live system a block device's node is a link to where the device sits.
    std::filesystem::create_directories(tree.path() / "sys/devices/virtual/ubi/ubi0/block/ubiblock0_0");
    std::filesystem::create_directory_symlink("../../devices/virtual/ubi/ubi0/block/ubiblock0_0",
                                              block / "ubiblock0_0");
    std::filesystem::create_directories(tree.path() / "sys/devices/platform/ahci/ata1/block/sdb");
    std::filesystem::create_directory_symlink("../../devices/platform/ahci/ata1/block/sdb", block / "sdb");
    diskstats += statLine("ubiblock0_0", 1, 1) + statLine("sdb", 1, 1);
    expected.push_back("sdb");

    EXPECT_EQ(server::discoverDisks(rootsOf(tree), diskstats), expected);
}

// Sectors are 512 bytes; a line too short to hold both counters (partitions on
// kernels before 2.6.25 had four fields) and a disk not in the text read as none.
TEST(DiskIo, CountersAreReadInSectorsOf512Bytes)
{
    const std::string text = "   8       0 sda 1 2 3 4 5 6 7 8 9 10 11\n"
                             "   8       1 sda1 9 8 7 6\n" +
                             statLine("nvme0n1", 4294967296, 1);
    const auto got = server::parseDiskStats(text, {"nvme0n1", "sda", "sda1", "sdb"});
    ASSERT_EQ(got.size(), 4u);
    ASSERT_TRUE(got[0] && got[1]);
    EXPECT_EQ(got[0]->read, 4294967296ull * 512);
    EXPECT_EQ(got[0]->written, 512u);
    EXPECT_EQ(got[1]->read, 3u * 512);
    EXPECT_EQ(got[1]->written, 7u * 512);
    EXPECT_FALSE(got[2]);
    EXPECT_FALSE(got[3]);
}

// What each reading adds: nothing at a disk's first reading or when its counter
// steps back, the rise otherwise; a reading a disk is missing from keeps its last value.
TEST(DiskIo, TotalsOnlyGrow)
{
    const std::vector<std::string> disks = {"a", "b"};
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
    const auto diskstats = tree.path() / "proc/diskstats";
    const auto sda = tree.path() / "sys/class/block/sda";
    auto stats = [&](std::uint64_t nvmeRead, std::optional<std::uint64_t> sdaWritten) {
        std::string text = statLine("nvme0n1", nvmeRead, 0) + statLine("nvme0n1p1", nvmeRead, 0);
        if (sdaWritten) text += statLine("sda", 0, *sdaWritten) + statLine("sda1", 0, *sdaWritten);
        writeText(diskstats, text);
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

    stats(1300, std::nullopt); // pulled out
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
    writeText(diskstats, statLine("loop0", 9, 9));
    EXPECT_TRUE(sampler.take(36).unmeasured.diskIo);
    EXPECT_TRUE(sampler.take(37.5).unmeasured.diskIo);
    EXPECT_TRUE(sampler.sources().disks.empty());
}

} // namespace
