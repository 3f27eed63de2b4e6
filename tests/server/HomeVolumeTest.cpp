// The volume holding the home folder: its sizes on the user's basis, and the medium
// under it, from recorded sysfs trees of block devices.

#include "TempTree.h"

#include "server/readers/StorageMedium.h"
#include "server/readers/VolumeSpace.h"
#include "server/Sampler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace {

namespace fs = std::filesystem;

fs::path storageTree(const std::string& name)
{
    return fs::path(BRIMLO_SOURCE_DIR) / "tests/server/storage-fixtures" / name;
}

server::Roots storageRoots(const fs::path& tree)
{
    server::Roots roots;
    roots.proc = (tree / "proc").string();
    roots.sys = (tree / "sys").string();
    roots.dev = (tree / "dev").string();
    roots.home = (tree / "home").string();
    return roots;
}

TEST(StorageMedium, TypeOfTheVolumeFromRecordedSysfsTrees)
{
    struct Case {
        const char* tree;
        unsigned major, minor;
        const char* medium;
    };
    const Case cases[] = {
        {"nvme-partition", 259, 2, "ssd"},
        {"sata-ssd", 8, 1, "ssd"},
        {"hdd", 8, 18, "hdd"},
        // dm-crypt's own flag says rotational; the NVMe disk under it decides.
        {"dm-crypt-nvme", 253, 0, "ssd"},
        // LVM on LUKS: two device-mapper layers down to the SATA SSD.
        {"lvm-luks-sata", 253, 1, "ssd"},
        // A mirror is as slow as its spinning half.
        {"md-mixed", 9, 0, "hdd"},
        {"loop", 7, 0, "unknown"},
        {"virtio", 254, 0, "unknown"},
        {"nvme-partition", 8, 1, "unknown"}, // no such device
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tree << " " << c.major << ":" << c.minor);
        const std::string node = server::blockDeviceNode(c.major, c.minor, storageRoots(storageTree(c.tree)));
        EXPECT_STREQ(server::mediumName(server::storageMediumOfNode(node)), c.medium);
    }
}

TEST(StorageMedium, AnonymousDeviceNumbersAreFoundThroughTheMountSource)
{
    // btrfs gives every subvolume a device number of its own with major 0; the
    // second is mounted from a link in /dev.
    const server::Roots roots = storageRoots(storageTree("btrfs-mountinfo"));
    for (unsigned minor : {22u, 31u}) {
        SCOPED_TRACE(minor);
        const std::string node = server::blockDeviceNodeOf(0, minor, roots);
        EXPECT_TRUE(node.ends_with("/nvme0n1/nvme0n1p2")) << node;
        EXPECT_EQ(server::storageMediumOfNode(node), server::StorageMedium::SolidState);
    }
    // tmpfs has no device file behind it; proc no matching line at all.
    EXPECT_EQ(server::blockDeviceNodeOf(0, 32, roots), "");
    EXPECT_EQ(server::blockDeviceNodeOf(0, 99, roots), "");
    EXPECT_EQ(server::blockDeviceNodeOf(0, 31, storageRoots(storageTree("loop"))), ""); // no mountinfo

    const std::string mountinfo =
        "24 1 0:22 / / rw,relatime shared:1 master:3 - btrfs /dev/nvme0n1p2 rw,ssd\n"
        "60 24 0:40 / /mnt/my\\040disk rw - ext4 /dev/disk/by-label/my\\040disk rw\n"
        "61 24 0:22 /snap /snap rw - btrfs /dev/sda1 rw\n"
        "62 24 0:41 / /broken rw shared:9\n"
        "63 24 0:42 / /odd rw - fuse \\04 rw\n";
    const std::pair<unsigned, std::vector<std::string>> cases[] = {
        {22, {"/dev/nvme0n1p2", "/dev/sda1"}}, // the last is the visible one
        {40, {"/dev/disk/by-label/my disk"}},
        {41, {}},
        {42, {"\\04"}},
        {43, {}},
    };
    for (const auto& [minor, sources] : cases)
        EXPECT_EQ(server::mountSources(mountinfo, 0, minor), sources) << minor;
}

// f_frsize is the unit of the block counts (f_bsize is only the preferred I/O size),
// and free is what the user may write: f_bavail, never more than there is.
TEST(VolumeSpace, TheUsersBasisFromStatvfs)
{
    struct Case {
        unsigned long blocks, bfree, bavail, frsize, bsize;
        std::uint64_t free, total;
    };
    const Case cases[] = {
        {1000, 300, 200, 4096, 1 << 20, 819200, 4096000},
        {1000, 1000, 1000, 512, 4096, 512000, 512000},
        {1000, 1200, 1200, 4096, 4096, 4096000, 4096000}, // a file system that counts wrong
        {0, 0, 0, 4096, 4096, 0, 0},
    };
    for (const Case& c : cases) {
        struct statvfs st {};
        st.f_blocks = c.blocks;
        st.f_bfree = c.bfree;
        st.f_bavail = c.bavail;
        st.f_frsize = c.frsize;
        st.f_bsize = c.bsize;
        const server::VolumeSpace v = server::volumeSpaceOf(st);
        EXPECT_EQ(v.freeBytes, c.free) << c.blocks << " " << c.bavail;
        EXPECT_EQ(v.totalBytes, c.total) << c.blocks << " " << c.bavail;
    }
    EXPECT_FALSE(server::volumeSpace("/nonexistent/home"));
    EXPECT_FALSE(server::volumeSpace(""));
}

// The home folder's volume through the sampler: the recorded SATA SSD stands behind
// the real device number of the folder, through /sys/dev/block or, for a file system
// with an anonymous number, the mount's source. The medium is worked out at
// discovery, for a folder on another device than before; the sizes every five
// seconds, from the last reading in between.
TEST(HomeVolume, SizesAndMediumOfTheVolumeHoldingHome)
{
    TempTree tree;
    tree.overlay(storageTree("sata-ssd"));
    const server::Roots roots = storageRoots(tree.path());
    fs::create_directory(roots.home);
    struct stat st {};
    ASSERT_EQ(::stat(roots.home.c_str(), &st), 0);
    const std::string number = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    const fs::path partition = "../../devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda1";
    fs::remove(tree.path() / "sys/dev/block/8:1");
    if (major(st.st_dev) != 0) fs::create_directory_symlink(partition, tree.path() / "sys/dev/block" / number);
    fs::create_directories(tree.path() / "proc/self");
    std::ofstream(tree.path() / "proc/self/mountinfo") << "24 1 " << number << " / / rw - btrfs /dev/sda1 rw\n";
    fs::create_directories(tree.path() / "dev");
    std::ofstream(tree.path() / "dev/sda1") << "";
    fs::create_directories(tree.path() / "sys/class/block");
    fs::create_directory_symlink(fs::path("../..") / fs::path(partition).lexically_relative("../.."),
                                 tree.path() / "sys/class/block/sda1");
    fs::copy(fixtureDir("vm") / "root/proc", roots.proc, fs::copy_options::recursive);

    server::Sampler sampler(roots, 30.0);
    sampler.prime(0);
    const server::Sample s = sampler.take(1);
    ASSERT_TRUE(s.disk);
    EXPECT_STREQ(s.disk->medium, "ssd");
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(roots.home.c_str(), &vfs), 0);
    EXPECT_EQ(s.disk->totalBytes, static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize);
    EXPECT_LE(s.disk->freeBytes, s.disk->totalBytes);
    const std::string json = server::toJson(s);
    EXPECT_NE(json.find(",\"disk\":{\"free_bytes\":" + std::to_string(s.disk->freeBytes) +
                        ",\"total_bytes\":" + std::to_string(s.disk->totalBytes) + ",\"medium\":\"ssd\"}"),
              std::string::npos)
        << json;

    // The disk's flag changes nothing once the medium is known.
    std::ofstream(tree.path() / "sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/"
                                "queue/rotational",
                  std::ios::trunc)
        << "1\n";
    fs::remove(roots.home);
    const server::Sample held = sampler.take(4);
    ASSERT_TRUE(held.disk) << "served from the last reading";
    EXPECT_EQ(held.disk->totalBytes, s.disk->totalBytes);
    const server::Sample gone = sampler.take(6);
    EXPECT_FALSE(gone.disk);
    const std::string goneJson = server::toJson(gone);
    const std::size_t unmeasured = goneJson.find("\"unmeasured\":[");
    ASSERT_NE(unmeasured, std::string::npos);
    EXPECT_NE(goneJson.find("\"disk\"", unmeasured), std::string::npos) << goneJson;
    fs::create_directory(roots.home);
    const server::Sample back = sampler.take(40); // rediscovered: the folder is on the same device
    ASSERT_TRUE(back.disk);
    EXPECT_STREQ(back.disk->medium, "ssd");
}

} // namespace
