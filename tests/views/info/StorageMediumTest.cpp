#include "support/QtPrinters.h"
#include "views/info/InfoRows.h"
#include "platform/system/StorageMedium.h"
#include "platform/files/UserFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

QString storageFixture(const char* name)
{
    return QStringLiteral(HARDWARE_FIXTURES "/storage/") + QLatin1String(name);
}

} // namespace

TEST(StorageMedium, TypeOfTheVolumeFromRecordedSysfsTrees)
{
    struct Case {
        const char* tree;
        unsigned major, minor;
        const char* type;
    };
    const Case cases[] = {
        {"nvme-partition", 259, 2, "SSD / NVMe"},
        {"sata-ssd", 8, 1, "SSD / NVMe"},
        {"hdd", 8, 18, "Rotational"},
        // dm-crypt's own flag says rotational; the NVMe disk under it decides.
        {"dm-crypt-nvme", 253, 0, "SSD / NVMe"},
        // LVM on LUKS: two device-mapper layers down to the SATA SSD.
        {"lvm-luks-sata", 253, 1, "SSD / NVMe"},
        // A mirror is as slow as its spinning half.
        {"md-mixed", 9, 0, "Rotational"},
        {"loop", 7, 0, "Unknown"},
        {"virtio", 254, 0, "Unknown"},
        {"nvme-partition", 8, 1, "Unknown"}, // no such device
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tree << " " << c.major << ":" << c.minor);
        const QString node = blockDeviceNode(c.major, c.minor, storageFixture(c.tree));
        EXPECT_EQ(storageTypeText(storageMediumOfNode(node)), QString::fromLatin1(c.type));
    }
}

TEST(StorageMedium, AnonymousDeviceNumbersAreFoundThroughTheMountSource)
{
    // btrfs gives every subvolume a device number of its own with major 0.
    const QString root = storageFixture("btrfs-mountinfo");
    for (unsigned minor : {22u, 31u}) {
        SCOPED_TRACE(minor);
        const QString node = blockDeviceNodeOfMount(0, minor, root);
        EXPECT_TRUE(node.endsWith(QStringLiteral("/nvme0n1/nvme0n1p2"))) << node.toStdString();
        EXPECT_EQ(storageMediumOfNode(node), StorageMedium::SolidState);
    }
    // tmpfs has no device file behind it; proc no matching line at all.
    EXPECT_TRUE(blockDeviceNodeOfMount(0, 32, root).isEmpty());
    EXPECT_TRUE(blockDeviceNodeOfMount(0, 99, root).isEmpty());
    EXPECT_TRUE(blockDeviceNodeOfMount(0, 31, storageFixture("loop")).isEmpty()); // no mountinfo
}

TEST(StorageMedium, HomeVolumeOfThisMachineMatchesItsDeviceNumber)
{
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(homeDirectory()).constData(), &st), 0);
    const QString node = blockDeviceNodeOfPath(homeDirectory());
    if (major(st.st_dev) == 0 || !QDir(QStringLiteral("/sys/dev/block")).exists())
        GTEST_SKIP() << "home is not on a block device of its own here";
    ASSERT_FALSE(node.isEmpty());
    QFile dev(node + QStringLiteral("/dev"));
    ASSERT_TRUE(dev.open(QIODevice::ReadOnly));
    EXPECT_EQ(dev.readAll().trimmed(), QByteArray::number(major(st.st_dev)) + ':' + QByteArray::number(minor(st.st_dev)));
    EXPECT_TRUE(blockDeviceNodeOfPath(QStringLiteral("/nonexistent/path")).isEmpty());
}
