/*
 * Tests the card formatter against a fake sysfs tree written under the test home, and against
 * image files that stand in for cards. Put and Disk lay out block-device attributes: removable
 * flag, size in sectors, model and partitions. Image makes a file of a given length that mkfs.fat
 * can format. Listing tests pass a sysfs root and the text of a mount table to
 * ListRemovablePartitions. Format tests drive FormatCard with a TFormatTools whose hooks record
 * each cluster index tried or replace the mount table, then check the result with ReadBootSector.
 */
#include "config/exports/CardFormatter.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace
{
// Parent directories are made first, so any attribute path can be written in one call. An ASSERT
// failing inside this void helper returns only from Put, not from the calling test.
void Put(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The trailing newline makes each attribute file look like a real sysfs attribute, which ends
    // in one.
    f.write(text + "\n");
}

// A disk under <root>/block with its partitions (name -> sectors).
void Disk(const QString &root, const QString &disk, const char *removable, qint64 sectors,
          const QList<std::pair<QString, qint64>> &parts, const char *model = "Card Reader")
{
    // Each partition is a subdirectory of its disk's directory and is marked by a "partition"
    // file. A disk with no such subdirectory has no partition table.
    const QString d = root + QStringLiteral("/block/") + disk;
    Put(d + QStringLiteral("/removable"), removable);
    Put(d + QStringLiteral("/size"), QByteArray::number(sectors));
    Put(d + QStringLiteral("/device/model"), model);
    for (const auto &[name, size] : parts) {
        Put(d + QLatin1Char('/') + name + QStringLiteral("/partition"), "1");
        Put(d + QLatin1Char('/') + name + QStringLiteral("/size"), QByteArray::number(size));
    }
}

// EXPECT rather than ASSERT is used so the helper can still return the path when open or resize
// fails.
QString Image(const QString &name, qint64 bytes)
{
    const QString path = daxoTestHome() + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_TRUE(f.resize(bytes));
    return path;
}
} // namespace

TEST(CardFormatter, OffersOnlyRemovableMediaOutsideTheSystem)
{
    const QString root = daxoTestHome() + QStringLiteral("/sys");
    // sda is not removable ("0"), so it is left out even though its partition holds the root
    // filesystem.
    Disk(root, QStringLiteral("sda"), "0", 1000000, {{QStringLiteral("sda1"), 999000}});
    // sdb1 is mounted inside the allowed media folder, so it is offered. sdb2 is mounted in a
    // folder whose name only begins with the same characters, and it is not offered. The prefix
    // test must therefore match whole path components.
    Disk(root, QStringLiteral("sdb"), "1", 2000000,
         {{QStringLiteral("sdb1"), 1999000}, {QStringLiteral("sdb2"), 800}});
    // Only sdc1 is mounted at /boot, yet sdc2 is missing from the expected list. A system mount on
    // one partition keeps every partition of that disk off the list.
    Disk(root, QStringLiteral("sdc"), "1", 2000000,
         {{QStringLiteral("sdc1"), 1000}, {QStringLiteral("sdc2"), 1000}}); // a live stick: /boot
    // sdd1 is mounted outside the allowed folders (/mnt/data), so it is left out.
    Disk(root, QStringLiteral("sdd"), "1", 2000000, {{QStringLiteral("sdd1"), 1000}});
    Disk(root, QStringLiteral("sde"), "1", 0, {});                  // reader, no card
    Disk(root, QStringLiteral("sdf"), "1", 4096, {}, "Whole Card"); // no partition table
    // mmcblk0 reports removable "0", but its device type "SD" still gets its partition offered.
    Disk(root, QStringLiteral("mmcblk0"), "0", 8192, {{QStringLiteral("mmcblk0p1"), 8000}});
    Put(root + QStringLiteral("/block/mmcblk0/device/type"), "SD");
    Disk(root, QStringLiteral("mmcblk1"), "0", 8192, {{QStringLiteral("mmcblk1p1"), 8000}});
    // The same layout with type "MMC" is not offered, so the type file decides for mmcblk devices.
    Put(root + QStringLiteral("/block/mmcblk1/device/type"), "MMC"); // built-in flash
    Disk(root, QStringLiteral("sr0"), "1", 700000, {}, "DVD-RW");    // a disc, not a card
    Put(root + QStringLiteral("/block/sr0/device/type"), "5");
    // sdg repeats type "5" under an sd name, which shows that exclusion goes by the type file and
    // not by the sr device name.
    Disk(root, QStringLiteral("sdg"), "1", 700000, {}, "USB DVD");
    Put(root + QStringLiteral("/block/sdg/device/type"), "5");
    const QString mounts = QStringLiteral("/dev/sda1 / ext4 rw 0 0\n"
                                          "/dev/sdb1 /media/ann/LOGGER\\040CARD vfat rw 0 0\n"
                                          "/dev/sdc1 /boot vfat rw 0 0\n"
                                          "/dev/sdd1 /mnt/data ext4 rw 0 0\n"
                                          "/dev/sdb2 /media/annex/x vfat rw 0 0\n");
    const auto found = ListRemovablePartitions(root, mounts, {QStringLiteral("/media/ann")});
    QStringList nodes;
    for (const TCardDevice &d : found)
        nodes << d.Node;
    // The expected order is alphabetical by node path: /dev/mmcblk0p1, /dev/sdb1, /dev/sdf.
    EXPECT_EQ(nodes, (QStringList{QStringLiteral("/dev/mmcblk0p1"), QStringLiteral("/dev/sdb1"),
                                  QStringLiteral("/dev/sdf")}));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[1].Model, QStringLiteral("Card Reader"));
    EXPECT_EQ(found[1].SizeBytes, 1999000LL * 512);
    EXPECT_EQ(found[1].MountPoints, QStringList{QStringLiteral("/media/ann/LOGGER CARD")});
    EXPECT_EQ(found[2].Model, QStringLiteral("Whole Card"));
}

// The table maps a card size in KiB to a cluster index. 2048000 KiB or more gives index 0 (64k),
// and one KiB less gives index 1. Each later index halves the cluster, down to index 7 (512 bytes)
// below 32000 KiB. The sector count is cluster bytes / 512, e.g. 8192 / 512 = 16 for index 3.
// Sizes of 8192 and below are shown as plain byte counts.
TEST(CardFormatter, ClusterSizeAndCommandFollowTheCardSize)
{
    struct TCase {
        qint64 KiB;
        int Index;
        const char *Shown;
        const char *Sectors;
    } cases[] = {
        {2048000, 0, "64k", "128"}, {3000000, 0, "64k", "128"}, {2047999, 1, "32k", "64"},
        {1000000, 2, "16k", "32"},  {256000, 3, "8192", "16"},  {128000, 4, "4096", "8"},
        {64000, 5, "2048", "4"},    {32000, 6, "1024", "2"},    {31999, 7, "512", "1"},
        {30000, 7, "512", "1"},
    };
    for (const TCase &c : cases) {
        const int index = FirstClusterIndex(c.KiB);
        EXPECT_EQ(index, c.Index) << c.KiB;
        EXPECT_EQ(ClusterText(index), QLatin1String(c.Shown));
        // The arguments always force FAT16 (-F 16), set sectors per cluster with -s, and put the
        // device node last.
        EXPECT_EQ(MkfsArguments(index, QStringLiteral("/dev/sdx1")),
                  (QStringList{QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"),
                               QLatin1String(c.Sectors), QStringLiteral("/dev/sdx1")}));
    }
}

// mkfs.fat itself on an image file; the boot sector it leaves decides success.
TEST(CardFormatter, FormatsAnImageAndChecksTheBootSector)
{
    TCardDevice card;
    // 64 MiB is 65536 KiB, which lies between 64000 and 128000, so index 5 (2048-byte clusters) is
    // tried first. That explains the single attempt {5} and the 4 sectors per cluster read back.
    card.Node = Image(QStringLiteral("card.img"), 64LL << 20);
    card.SizeBytes = 64LL << 20;
    std::vector<int> attempts;
    TFormatTools tools;
    tools.Attempt = [&](int index) { attempts.push_back(index); };
    const TFormatOutcome done = FormatCard(card, tools);
    ASSERT_EQ(done.Status, TFormatStatus::Done) << done.Detail.toStdString();
    EXPECT_EQ(attempts, std::vector<int>{5});
    const TBootSector boot = ReadBootSector(card.Node);
    EXPECT_TRUE(boot.Fat16);
    EXPECT_EQ(boot.SectorsPerCluster, 4);
    EXPECT_EQ(boot.BytesPerSector, 512);
}

TEST(CardFormatter, FallsBackToSmallerClustersWhenTheFormatFails)
{
    // The card claims 4 GB: 64k and 32k clusters leave too few clusters for FAT16 on 64 MiB.
    TCardDevice card;
    card.Node = Image(QStringLiteral("small.img"), 64LL << 20);
    // SizeBytes (4 GiB = 4194304 KiB) picks index 0 to start, but the file is only 64 MiB.
    // Attempts fall back through 0, 1 and 2, and the 16k cluster succeeds with 32 sectors per
    // cluster.
    card.SizeBytes = 4LL << 30;
    std::vector<int> attempts;
    TFormatTools tools;
    tools.Attempt = [&](int index) { attempts.push_back(index); };
    const TFormatOutcome done = FormatCard(card, tools);
    ASSERT_EQ(done.Status, TFormatStatus::Done) << done.Detail.toStdString();
    EXPECT_EQ(attempts, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ReadBootSector(card.Node).SectorsPerCluster, 32);
}

TEST(CardFormatter, ReportsFailureWhenNoSizeWorksOrTheToolLies)
{
    // Too small for FAT16 at any size: every attempt fails, down to 512 bytes, and stops there.
    TCardDevice tiny;
    tiny.Node = Image(QStringLiteral("tiny.img"), 256 << 10);
    // The claimed 64000 KiB starts at index 5, but 256 KiB fits no size. Indices 5, 6 and 7 fail,
    // and there is no index after 7 to try.
    tiny.SizeBytes = 64000LL << 10;
    std::vector<int> attempts;
    TFormatTools tools;
    tools.Attempt = [&](int index) { attempts.push_back(index); };
    EXPECT_EQ(FormatCard(tiny, tools).Status, TFormatStatus::Failed);
    EXPECT_EQ(attempts, (std::vector<int>{5, 6, 7}));

    // A tool that ends with 0 but leaves no FAT16 boot sector is no success.
    TCardDevice card;
    card.Node = Image(QStringLiteral("untouched.img"), 1 << 20);
    card.SizeBytes = 1 << 20;
    // "true" exits 0 without writing anything. FormatCard still reports Failed, because the boot
    // sector it reads back is not FAT16.
    tools.MkfsFat = QStringLiteral("true");
    EXPECT_EQ(FormatCard(card, tools).Status, TFormatStatus::Failed);

    // A mounted card that udisks cannot unmount is not formatted.
    card.MountPoints = {QStringLiteral("/media/ann/CARD")};
    tools.Udisksctl = QStringLiteral("false");
    // tools is reused from the previous case, so MkfsFat is set back to the real tool. That way
    // only the unmount can stop the format.
    tools.MkfsFat = QStringLiteral("mkfs.fat");
    EXPECT_EQ(FormatCard(card, tools).Status, TFormatStatus::UnmountFailed);
    EXPECT_FALSE(ReadBootSector(card.Node).Fat16);
}

// Swap, LVM, RAID or an encrypted volume on a card show as holders of the partition or of its
// disk: such a card is not offered.
TEST(CardFormatter, DoesNotOfferWhatAnotherDeviceHolds)
{
    // sdb2 has a holder, sdc's disk has one, and the whole-card sdd has one. Only sdb1 remains.
    const QString root = daxoTestHome() + QStringLiteral("/sysheld");
    Disk(root, QStringLiteral("sdb"), "1", 2000000,
         {{QStringLiteral("sdb1"), 1000000}, {QStringLiteral("sdb2"), 900000}});
    Put(root + QStringLiteral("/block/sdb/sdb2/holders/dm-0"), "");
    Disk(root, QStringLiteral("sdc"), "1", 2000000, {{QStringLiteral("sdc1"), 1000000}});
    Put(root + QStringLiteral("/block/sdc/holders/md127"), "");
    Disk(root, QStringLiteral("sdd"), "1", 4096, {}, "Whole Card");
    Put(root + QStringLiteral("/block/sdd/holders/dm-3"), "");
    // An empty mount table leaves holders as the only filter in this test.
    const auto found = ListRemovablePartitions(root, QString(), {QStringLiteral("/media/ann")});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Node, QStringLiteral("/dev/sdb1"));
    // SysPath keeps the partition's sysfs directory, which DeviceHolders reads.
    EXPECT_EQ(found[0].SysPath, root + QStringLiteral("/block/sdb/sdb1"));
    EXPECT_TRUE(DeviceHolders(found[0]).isEmpty());
}

// The list the user chose from may be old by the time the format runs: just before mkfs.fat
// the mount table and the holders are looked at again, and a card in use is left unwritten.
TEST(CardFormatter, LooksAgainJustBeforeErasing)
{
    const QString root = daxoTestHome() + QStringLiteral("/syslast");
    Disk(root, QStringLiteral("sdb"), "1", 131072, {{QStringLiteral("sdb1"), 131000}});
    TCardDevice card;
    card.Node = Image(QStringLiteral("inuse.img"), 64LL << 20);
    card.SizeBytes = 64LL << 20;
    // Node is an image file, but SysPath points into the fake sysfs. Holder checks read sysfs
    // while writes go to the image.
    card.SysPath = root + QStringLiteral("/block/sdb/sdb1");
    card.MountPoints = {QStringLiteral("/media/ann/CARD")};
    const QString link = daxoTestHome() + QStringLiteral("/by-label-CARD");
    // The symlink lets the second case mount the card under another path that resolves to the same
    // node.
    ASSERT_TRUE(QFile::link(card.Node, link));

    struct TCase {
        const char *Name;
        QString Mounts;     // the mount table after the unmount
        const char *Holder; // a holder appearing meanwhile
        QString Detail;
    } const cases[] = {
        {"mounted again", card.Node + QStringLiteral(" /media/ann/CARD vfat rw 0 0\n"), nullptr,
         QStringLiteral("/media/ann/CARD")},
        {"mounted by a link", link + QStringLiteral(" /mnt/x vfat rw 0 0\n"), nullptr,
         QStringLiteral("/mnt/x")},
        {"held by an encrypted volume", QString(), "sdb1/holders/dm-0", QStringLiteral("dm-0")},
        {"its disk held by a RAID", QString(), "holders/md127", QStringLiteral("md127")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Holders from the previous case are removed so that each case sees only its own.
        QDir(root + QStringLiteral("/block/sdb/sdb1/holders")).removeRecursively();
        QDir(root + QStringLiteral("/block/sdb/holders")).removeRecursively();
        if (c.Holder)
            Put(root + QStringLiteral("/block/sdb/") + QLatin1String(c.Holder), "");
        int attempts = 0;
        TFormatTools tools;
        tools.Udisksctl = QStringLiteral("true"); // the unmount "succeeds"
        // ReadMounts supplies the table read after the unmount. Detail must name the mount point
        // or holder that blocked the format.
        tools.ReadMounts = [&] { return c.Mounts; };
        tools.Attempt = [&](int) { ++attempts; };
        const TFormatOutcome outcome = FormatCard(card, tools);
        EXPECT_EQ(outcome.Status, TFormatStatus::InUse);
        EXPECT_EQ(outcome.Detail, c.Detail);
        // No attempt was made, so the re-check runs before the first mkfs.fat call.
        EXPECT_EQ(attempts, 0);
        EXPECT_FALSE(ReadBootSector(card.Node).Fat16) << "nothing was written";
    }
    // Unmounted and free: formatted.
    QDir(root + QStringLiteral("/block/sdb/holders")).removeRecursively();
    // The loop's last case left md127 on the disk, and the line above removes it. With no holders
    // and a mount table without the card, the format goes ahead.
    TFormatTools tools;
    tools.Udisksctl = QStringLiteral("true");
    tools.ReadMounts = [] { return QStringLiteral("/dev/sda1 / ext4 rw 0 0\n"); };
    EXPECT_EQ(FormatCard(card, tools).Status, TFormatStatus::Done);
}

TEST(CardFormatter, SaysSoWithoutWriteAccess)
{
    TCardDevice card;
    card.Node = Image(QStringLiteral("readonly.img"), 64LL << 20);
    card.SizeBytes = 64LL << 20;
    // Only the owner may read the file. The access() check skips the test for a user, such as
    // root, who may write anyway.
    QFile::setPermissions(card.Node, QFileDevice::ReadOwner);
    if (::access(QFile::encodeName(card.Node).constData(), W_OK) == 0)
        GTEST_SKIP() << "this user may write any file";
    // This calls the single-argument form, with the default tools.
    EXPECT_EQ(FormatCard(card).Status, TFormatStatus::NoPermission);
}

TEST(CardFormatter, IsOffUntilTheOptionIsSet)
{
    // The test expects the option to be off at start. Setting it back to false keeps this
    // process-wide state off for later tests.
    EXPECT_FALSE(FormatterEnabled());
    SetFormatterEnabled(true);
    EXPECT_TRUE(FormatterEnabled());
    SetFormatterEnabled(false);
    EXPECT_FALSE(FormatterEnabled());
}
