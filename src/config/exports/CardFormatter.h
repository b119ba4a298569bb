#pragma once
// Formatting a logger's memory card in a card reader with FAT16.
//
// Only removable media are offered: a disk whose "removable" flag is set (or an SD slot), not
// holding the root or boot file system, and not mounted anywhere but under the user's media
// folders. The card is unmounted through udisks, then mkfs.fat runs with the cluster size that
// suits the card; when that does not succeed the next smaller size is tried, down to 512 bytes.
// A format counts as done only when mkfs.fat ended with code 0 and the boot sector read back
// carries the cluster size asked for. Nothing here asks the user: the window does that.
//
// The whole tool is off unless the option below is set, since it erases a device.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// "\Options" "Format Compact Flash": 1 offers the formatter in the Tools menu.
bool FormatterEnabled();
void SetFormatterEnabled(bool enabled);

struct TCardDevice {
    QString Name;  // "sdb1"
    QString Node;  // "/dev/sdb1" (an image file in tests)
    QString Model; // the reader's model text
    qint64 SizeBytes = 0;
    QStringList MountPoints;
    // Its folder under the system's block devices ("/sys/block/sdb/sdb1"); empty when not
    // known. What holds it (swap, LVM, RAID, an encrypted volume) is listed there.
    QString SysPath;
};

// What holds the device ("dm-0", "md127"): the entries of its holders folder and, for a
// partition, its disk's.
QStringList DeviceHolders(const TCardDevice &card);
// Where the device is mounted now, by the mount table's text (/proc/self/mounts), a mount by
// a link to the node included.
QStringList MountPointsOf(const QString &node, const QString &mountsText);

// Removable partitions (or unpartitioned removable disks) that nothing holds, under sysRoot ("/sys" normally,
// holding "block/<disk>"), given the mount table's text (/proc/self/mounts) and the folders
// under which the user's media are mounted.
std::vector<TCardDevice> ListRemovablePartitions(const QString &sysRoot, const QString &mountsText,
                                                 const QStringList &mediaRoots,
                                                 const QString &devRoot = QStringLiteral("/dev"));
// The same for this machine and user.
std::vector<TCardDevice> ListRemovablePartitions();

// Cluster sizes, largest first: index 0 is 64 KiB (128 sectors of 512 bytes), 7 is 512 bytes.
inline constexpr int ClusterChoices = 8;
// The first size tried for a card of this many KiB.
int FirstClusterIndex(qint64 sizeKiB);
int SectorsPerCluster(int index);
// "64k", "32k", "16k", "8192" ... "512", as shown while formatting.
QString ClusterText(int index);
QStringList MkfsArguments(int index, const QString &node);

// Sectors per cluster and bytes per sector read from a FAT boot sector; 0 and 0 when the
// sector is not a FAT boot sector.
struct TBootSector {
    int BytesPerSector = 0;
    int SectorsPerCluster = 0;
    bool Fat16 = false;
};
TBootSector ReadBootSector(const QString &node);

// InUse: mounted again, or held by another device, when looked at just before the format.
enum class TFormatStatus { Done, Failed, NoPermission, UnmountFailed, InUse };

struct TFormatOutcome {
    TFormatStatus Status = TFormatStatus::Failed;
    int ClusterIndex = -1; // the size that succeeded, or the last tried
    QString Detail;        // what the tools said
};

struct TFormatTools {
    QString Udisksctl = QStringLiteral("udisksctl");
    QString MkfsFat = QStringLiteral("mkfs.fat");
    // Told before each attempt (cluster index).
    std::function<void(int index)> Attempt;
    // Run while a tool works, every 10 ms (the window lets events run and moves its bar).
    std::function<void()> Waiting;
    // The mount table's text, read again just before each format; none: /proc/self/mounts.
    std::function<QString()> ReadMounts;
};

TFormatOutcome FormatCard(const TCardDevice &card, const TFormatTools &tools = {});
