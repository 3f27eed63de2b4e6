/*
 * Works out whether a path's volume sits on solid-state or rotating disks, going from a device
 * number to a sysfs node and from there to the disks underneath. stat() gives the number; its
 * sysfs link is tried first, and mountinfo is searched when that gives no node. The node is then
 * followed down through slaves and partitions, and the verdicts on the disks found are merged into
 * one. A lookup that fails gives an empty string or Unknown, not an error.
 */
#include "platform/system/StorageMedium.h"

#include "platform/system/KernelFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Empty when the path or a link's target does not exist, which is how the callers learn that a
// device is not there.
QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

// A failed read becomes empty text, which is neither "0" nor "1", so classifyDisk() ends at
// Unknown.
QByteArray readTrimmed(const QString& path)
{
    return readKernelFile(path, 256).value_or(QByteArray()).trimmed();
}

// Octal escapes in mountinfo fields ("\040" for a space).
QString unescapeMountField(const QByteArray& field)
{
    // Collected as bytes and decoded once at the end, since a UTF-8 character can span several of
    // them.
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(static_cast<char>(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

} // namespace

QString blockDeviceNodeOfMount(unsigned major, unsigned minor, const QString& root)
{
    // A line per mount; hosts of many containers have tens of thousands.
    const auto mountinfo = readKernelFile(root + QStringLiteral("/proc/self/mountinfo"), 64 << 20);
    if (!mountinfo)
        return {};
    const QByteArray wanted = QByteArray::number(major) + ':' + QByteArray::number(minor);
    QString node;
    // "36 35 0:31 / /home rw,relatime shared:1 - btrfs /dev/nvme0n1p2 rw,..."
    const QList<QByteArray> lines = mountinfo->split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields[2] != wanted)
            continue;
        // The number of optional fields ("shared:1") varies, so the source is found from the "-"
        // separator: in the example that is field 7, and the source is field 9.
        const qsizetype dash = fields.indexOf("-");
        if (dash < 0 || dash + 2 >= fields.size())
            continue;
        const QString source = unescapeMountField(fields[dash + 2]);
        if (!source.startsWith(QLatin1String("/dev/")))
            continue;
        // /dev/mapper/root -> /dev/dm-0; /dev/disk/by-uuid/... -> /dev/sda2
        const QString device = canonical(root + source);
        if (device.isEmpty())
            continue;
        // sysfs lists devices by kernel name, hence the links in /dev are resolved first and only
        // the last path component is used here.
        const QString candidate = canonical(root + QStringLiteral("/sys/class/block/") + QFileInfo(device).fileName());
        if (!candidate.isEmpty())
            node = candidate; // the last matching mount is the visible one
    }
    return node;
}

namespace {

enum class Leaf { SolidState, Rotational, Unknown };

Leaf classifyDisk(const QString& disk)
{
    const QString name = QFileInfo(disk).fileName();
    if (name.startsWith(QLatin1String("nvme")))
        return Leaf::SolidState;
    // Loop devices sit on a file; virtio and Xen disks only repeat a default flag.
    for (const char* prefix : {"loop", "vd", "xvd", "nbd", "ram", "zram"}) {
        if (name.startsWith(QLatin1String(prefix)))
            return Leaf::Unknown;
    }
    const QByteArray rotational = readTrimmed(disk + QStringLiteral("/queue/rotational"));
    if (rotational == "0")
        return Leaf::SolidState;
    if (rotational == "1")
        return Leaf::Rotational;
    return Leaf::Unknown;
}

// Every disk under `node`; `depth` guards against a cycle in a broken tree.
void collectDisks(const QString& node, QStringList& disks, int depth)
{
    if (node.isEmpty() || depth > 16)
        return;
    // Slaves are looked at before the partition file: a stacked device such as dm-0 is replaced by
    // what it is built on, and each slave may be a partition or another stacked device.
    const QStringList slaves =
        QDir(node + QStringLiteral("/slaves")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    if (!slaves.isEmpty()) {
        for (const QString& slave : slaves)
            collectDisks(canonical(node + QStringLiteral("/slaves/") + slave), disks, depth + 1);
        return;
    }
    if (QFileInfo::exists(node + QStringLiteral("/partition"))) {
        // In the resolved sysfs path a partition's folder lies inside its disk's:
        // .../nvme0n1/nvme0n1p2 goes to .../nvme0n1.
        collectDisks(QFileInfo(node).path(), disks, depth + 1);
        return;
    }
    // Two partitions of one disk under the same volume lead here twice.
    if (!disks.contains(node))
        disks.append(node);
}

} // namespace

QString blockDeviceNode(unsigned major, unsigned minor, const QString& root)
{
    return canonical(root + QStringLiteral("/sys/dev/block/%1:%2").arg(major).arg(minor));
}

QString blockDeviceNodeOfPath(const QString& path, const QString& root)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    const unsigned major = ::major(st.st_dev);
    const unsigned minor = ::minor(st.st_dev);
    // Major 0 marks an anonymous device number, which has no entry in sys/dev/block.
    if (major != 0) {
        const QString node = blockDeviceNode(major, minor, root);
        if (!node.isEmpty())
            return node;
    }
    return blockDeviceNodeOfMount(major, minor, root);
}

StorageMedium storageMediumOfNode(const QString& node)
{
    QStringList disks;
    collectDisks(node, disks, 0);
    // Without this, allSolid would keep its initial true and a volume with no known disk would
    // pass for solid state.
    if (disks.isEmpty())
        return StorageMedium::Unknown;
    // A volume spread over several disks is as slow as its slowest one.
    bool anyRotational = false;
    // One rotational disk decides the result, while solid state needs all of them: NVMe plus a
    // virtio disk is Unknown, NVMe plus a hard disk is Rotational.
    bool allSolid = true;
    for (const QString& disk : disks) {
        const Leaf leaf = classifyDisk(disk);
        anyRotational = anyRotational || leaf == Leaf::Rotational;
        allSolid = allSolid && leaf == Leaf::SolidState;
    }
    if (anyRotational)
        return StorageMedium::Rotational;
    return allSolid ? StorageMedium::SolidState : StorageMedium::Unknown;
}

StorageMedium storageMediumOfPath(const QString& path)
{
    return storageMediumOfNode(blockDeviceNodeOfPath(path));
}
