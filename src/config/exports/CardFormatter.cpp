/*
 * Finds card-reader devices that may be erased and formats one of them with FAT16. The listing
 * reads the sysfs block tree and the mount table. It drops any disk that carries the root or boot
 * file system, and any candidate that is mounted outside the user's media folders or held by
 * another device. FormatCard takes one listed record and unmounts it through udisksctl. It then
 * runs mkfs.fat from the card's first cluster size downwards, checking before each attempt that
 * the device is still free, and accepts a result only after reading back the boot sector.
 */
#include "config/exports/CardFormatter.h"

#include "platform/FileRead.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcFormatter, "exports.formatter")

namespace
{
const QString OptionsSection = QStringLiteral("\\Options");
const QString OptionName = QStringLiteral("Format Compact Flash");

QString ReadLine(const QString &path)
{
    // Reads at most 64 KiB and returns the first line, trimmed. A missing or unreadable file gives
    // an empty string, which callers see as a size of 0 or a value that does not match.
    const TFileBytes read = ReadFileBounded(path, 64 * 1024);
    if (!read.Ok())
        return {};
    const qsizetype end = read.Bytes.indexOf('\n');
    return QString::fromUtf8(end < 0 ? read.Bytes : read.Bytes.left(end)).trimmed();
}

QString ReadMountTable()
{
    // A failed read gives an empty table, in which no device appears mounted.
    const TFileBytes read = ReadFileBounded(QStringLiteral("/proc/self/mounts"), 16 << 20);
    return read.Ok() ? QString::fromLocal8Bit(read.Bytes) : QString();
}

QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                  QDir::Name);
}

// /proc/self/mounts writes blanks, tabs, new lines and backslashes as octal escapes.
QString Unescape(const QString &field)
{
    QString out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash followed by three octal digits becomes one character, so "my\040card" gives
        // "my card". A backslash with fewer than three characters after it, or with non-octal
        // ones, is copied as it is.
        if (field[i] == QLatin1Char('\\') && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(QChar(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

bool Under(const QString &path, const QStringList &roots)
{
    for (const QString &root : roots) {
        // The added '/' keeps a root "/media/u" from taking in "/media/uv/card". A mount at the
        // root folder itself does not count as under it.
        const QString r = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        if (path.startsWith(r))
            return true;
    }
    return false;
}

bool SystemMount(const QString &mountPoint)
{
    return mountPoint == QLatin1String("/") || mountPoint == QLatin1String("/boot") ||
           mountPoint.startsWith(QLatin1String("/boot/"));
}

// ExitCode stays -1 when the tool did not start or did not end normally, so a crash never reads as
// exit code 0. When Started is false, the start error is in Output.
struct TRun {
    int ExitCode = -1;
    bool Started = false;
    QString Output;
};

TRun RunTool(const QString &program, const QStringList &arguments, const TFormatTools &tools)
{
    TRun run;
    QProcess process;
    // Error text arrives with normal output, which FormatCard needs for Detail and for its
    // "Permission denied" check.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) {
        run.Output = process.errorString();
        return run;
    }
    run.Started = true;
    // Polls in 10 ms steps so that tools.Waiting runs between them. A process that is already gone
    // ends the loop.
    while (!process.waitForFinished(10)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (tools.Waiting)
            tools.Waiting();
    }
    run.Output = QString::fromLocal8Bit(process.readAll()).trimmed();
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    qCInfo(lcFormatter) << program << arguments << "exit" << run.ExitCode << run.Output;
    return run;
}

// Mount points by device node.
QMultiHash<QString, QString> MountsByNode(const QString &mountsText)
{
    QMultiHash<QString, QString> mounts;
    for (const QString &line : mountsText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Only the first two fields are used: the source device and the mount point. Blanks inside
        // them are octal escapes, so splitting at blanks is enough.
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 2)
            continue;
        const QString source = Unescape(f[0]);
        const QString target = Unescape(f[1]);
        mounts.insert(source, target);
        // Mounts by a link (/dev/disk/by-uuid/...) count for the node it points at.
        const QString canonical = QFileInfo(source).canonicalFilePath();
        if (!canonical.isEmpty() && canonical != source)
            mounts.insert(canonical, target);
    }
    return mounts;
}
} // namespace

bool FormatterEnabled()
{
    const TSettingValue v = SettingsStore::Read(OptionsSection, OptionName);
    // Only an integer of exactly 1 turns the tool on. A missing entry, another kind of value or
    // any other number leaves it off.
    return v.Kind == TSettingKind::Integer && v.Integer == 1;
}

void SetFormatterEnabled(bool enabled)
{
    SettingsStore::Write(OptionsSection, OptionName, TSettingValue::FromInteger(enabled ? 1 : 0));
}

std::vector<TCardDevice> ListRemovablePartitions(const QString &sysRoot, const QString &mountsText,
                                                 const QStringList &mediaRoots,
                                                 const QString &devRoot)
{
    const QMultiHash<QString, QString> mounts = MountsByNode(mountsText);

    std::vector<TCardDevice> found;
    const QDir block(sysRoot + QStringLiteral("/block"));
    for (const QString &disk : block.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString diskPath = block.filePath(disk);
        // Optical drives and floppies call themselves removable too.
        const QString scsiType = ReadLine(diskPath + QStringLiteral("/device/type"));
        if (disk.startsWith(QLatin1String("sr")) || disk.startsWith(QLatin1String("fd")) ||
            scsiType == QLatin1String("5"))
            continue;
        // An mmcblk disk whose device type reads "SD" is taken even when its removable flag is not
        // 1.
        const bool sdSlot =
            disk.startsWith(QLatin1String("mmcblk")) &&
            ReadLine(diskPath + QStringLiteral("/device/type")) == QLatin1String("SD");
        if (ReadLine(diskPath + QStringLiteral("/removable")) != QLatin1String("1") && !sdSlot)
            continue;
        // A size of 0 or an unreadable size skips the disk. Sysfs sizes count 512-byte sectors,
        // hence the factor 512 below.
        if (ReadLine(diskPath + QStringLiteral("/size")).toLongLong() <= 0)
            continue; // a reader without a card
        const QString model = ReadLine(diskPath + QStringLiteral("/device/model"));

        std::vector<TCardDevice> candidates;
        for (const QString &part : QDir(diskPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            // Only subfolders holding a "partition" file are partitions. If there are none, the
            // whole disk becomes the one candidate.
            if (QFileInfo::exists(diskPath + QLatin1Char('/') + part +
                                  QStringLiteral("/partition")))
                candidates.push_back(
                    {part,
                     devRoot + QLatin1Char('/') + part,
                     model,
                     ReadLine(diskPath + QLatin1Char('/') + part + QStringLiteral("/size"))
                             .toLongLong() *
                         512,
                     {},
                     diskPath + QLatin1Char('/') + part});
        }
        if (candidates.empty())
            candidates.push_back({disk,
                                  devRoot + QLatin1Char('/') + disk,
                                  model,
                                  ReadLine(diskPath + QStringLiteral("/size")).toLongLong() * 512,
                                  {},
                                  diskPath});
        std::sort(candidates.begin(), candidates.end(),
                  [](const TCardDevice &a, const TCardDevice &b) { return a.Name < b.Name; });

        // A disk that carries the system is never offered, whichever partition holds it.
        bool system = false;
        for (TCardDevice &c : candidates) {
            c.MountPoints = mounts.values(c.Node);
            c.MountPoints.sort();
            for (const QString &m : c.MountPoints)
                system = system || SystemMount(m);
        }
        // A mount of the whole-disk node also marks the disk as system.
        for (const QString &m : mounts.values(devRoot + QLatin1Char('/') + disk))
            system = system || SystemMount(m);
        if (system)
            continue;
        for (TCardDevice &c : candidates) {
            bool elsewhere = false;
            // A single mount outside the media roots drops this candidate. With no roots, any
            // mounted candidate is dropped. A size of 0 or any holder drops it too.
            for (const QString &m : c.MountPoints)
                elsewhere = elsewhere || !Under(m, mediaRoots);
            if (!elsewhere && c.SizeBytes > 0 && DeviceHolders(c).isEmpty())
                found.push_back(std::move(c));
        }
    }
    return found;
}

QStringList DeviceHolders(const TCardDevice &card)
{
    if (card.SysPath.isEmpty())
        return {};
    QStringList holders = Entries(card.SysPath + QStringLiteral("/holders"));
    if (QFileInfo::exists(card.SysPath + QStringLiteral("/partition")))
        holders += Entries(QFileInfo(card.SysPath).path() + QStringLiteral("/holders"));
    return holders;
}

QStringList MountPointsOf(const QString &node, const QString &mountsText)
{
    const QMultiHash<QString, QString> mounts = MountsByNode(mountsText);
    QStringList points = mounts.values(node);
    const QString canonical = QFileInfo(node).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != node)
        points += mounts.values(canonical);
    // MountsByNode already files a mount made through a link under both names, so the two lookups
    // can overlap.
    points.removeDuplicates();
    points.sort();
    return points;
}

std::vector<TCardDevice> ListRemovablePartitions()
{
    const QString text = ReadMountTable();
    const QString user = qEnvironmentVariable("USER");
    QStringList roots = {QStringLiteral("/run/media/") + user, QStringLiteral("/media/") + user};
    // With USER unset, the roots would be bare "/run/media/" and "/media/", which take in every
    // user's mounts, so no roots are used instead.
    if (user.isEmpty())
        roots.clear();
    return ListRemovablePartitions(QStringLiteral("/sys"), text, roots);
}

int FirstClusterIndex(qint64 sizeKiB)
{
    // Sizes are counted in units of 32 KiB. For example, 2,000,000 KiB gives 62,500 units, which
    // is below 64,000 but not below 32,000, so the index is 1 (32k clusters). A card under 32,000
    // KiB gets index 7.
    const qint64 units = sizeKiB / 32;
    const qint64 limits[] = {64000, 32000, 16000, 8000, 4000, 2000, 1000};
    for (int i = 0; i < 7; ++i)
        if (units >= limits[i])
            return i;
    return 7;
}

int SectorsPerCluster(int index)
{
    // Index 0 gives 128 sectors, 3 gives 16 and 7 gives 1. An index outside 0 to 7 also gives 1.
    return index >= 0 && index < ClusterChoices ? 128 >> index : 1;
}

QString ClusterText(int index)
{
    static const char *const texts[] = {"64k", "32k", "16k", "8192", "4096", "2048", "1024", "512"};
    return index >= 0 && index < ClusterChoices ? QLatin1String(texts[index]) : QString();
}

QStringList MkfsArguments(int index, const QString &node)
{
    // Index 2, for example, gives "-F 16 -s 32 <node>", which asks for FAT16 with 32 sectors per
    // cluster.
    return {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"),
            QString::number(SectorsPerCluster(index)), node};
}

TBootSector ReadBootSector(const QString &node)
{
    TBootSector boot;
    QFile f(node);
    if (!f.open(QIODevice::ReadOnly))
        return boot;
    const QByteArray s = f.read(512);
    // Without the 0x55 0xAA signature closing the first 512 bytes, the result stays all zero.
    // Bytes per sector is read little-endian from offset 11, sectors per cluster from offset 13,
    // and the type text from offset 54.
    if (s.size() < 512 || uint8_t(s[510]) != 0x55 || uint8_t(s[511]) != 0xAA)
        return boot;
    boot.BytesPerSector = uint8_t(s[11]) | (uint8_t(s[12]) << 8);
    boot.SectorsPerCluster = uint8_t(s[13]);
    boot.Fat16 = s.mid(54, 8) == "FAT16   ";
    return boot;
}

TFormatOutcome FormatCard(const TCardDevice &card, const TFormatTools &tools)
{
    TFormatOutcome outcome;
    const QFileInfo info(card.Node);
    // A missing node returns the default status Failed, with the node as Detail.
    if (!info.exists()) {
        outcome.Detail = card.Node;
        return outcome;
    }
    // Asked before anything is unmounted: without write access nothing can succeed.
    if (::access(QFile::encodeName(card.Node).constData(), W_OK) != 0) {
        outcome.Status = TFormatStatus::NoPermission;
        outcome.Detail = card.Node;
        return outcome;
    }
    // Unmounting is asked only when the listing saw mount points. A mount that appears later is
    // caught by the check in the loop.
    if (!card.MountPoints.isEmpty()) {
        const TRun run = RunTool(
            tools.Udisksctl, {QStringLiteral("unmount"), QStringLiteral("-b"), card.Node}, tools);
        if (run.ExitCode != 0) {
            outcome.Status = TFormatStatus::UnmountFailed;
            outcome.Detail = run.Output;
            return outcome;
        }
    }
    // A card of 2,000,000 KiB tries indexes 1 to 7, while a card under 32,000 KiB tries only index
    // 7.
    for (int index = FirstClusterIndex(card.SizeBytes / 1024); index < ClusterChoices; ++index) {
        outcome.ClusterIndex = index;
        // The last look before erasing: the list the user chose from may be minutes old, and
        // mkfs.fat's own checks do not see every way a device is busy. Mounted again (by the
        // desktop, or by hand) or held by another device: nothing is written.
        const QStringList mounted =
            MountPointsOf(card.Node, tools.ReadMounts ? tools.ReadMounts() : ReadMountTable());
        const QStringList holders = DeviceHolders(card);
        if (!mounted.isEmpty() || !holders.isEmpty()) {
            outcome.Status = TFormatStatus::InUse;
            outcome.Detail = (mounted + holders).join(QLatin1Char('\n'));
            qCWarning(lcFormatter) << card.Node << "in use: mounted" << mounted << "held by"
                                   << holders;
            return outcome;
        }
        if (tools.Attempt)
            tools.Attempt(index);
        const TRun run = RunTool(tools.MkfsFat, MkfsArguments(index, card.Node), tools);
        outcome.Detail = run.Output;
        // A permission error would repeat at every cluster size, so it ends the attempts at once.
        if (run.Output.contains(QLatin1String("Permission denied"))) {
            outcome.Status = TFormatStatus::NoPermission;
            return outcome;
        }
        if (run.ExitCode != 0)
            continue;
        // An exit code of 0 is not enough on its own. If the read-back sector lacks FAT16 or the
        // cluster size asked for, the next smaller size is tried.
        const TBootSector boot = ReadBootSector(card.Node);
        if (boot.Fat16 && boot.SectorsPerCluster == SectorsPerCluster(index) &&
            boot.BytesPerSector >= 512) {
            outcome.Status = TFormatStatus::Done;
            return outcome;
        }
        qCWarning(lcFormatter) << "boot sector after format" << boot.BytesPerSector
                               << boot.SectorsPerCluster << boot.Fat16;
    }
    // Reached only when every size failed. ClusterIndex and Detail keep the last attempt's index
    // and tool output.
    outcome.Status = TFormatStatus::Failed;
    return outcome;
}
