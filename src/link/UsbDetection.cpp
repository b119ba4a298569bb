/*
 * Finds the loggers among the system's USB serial devices and keeps the selected port in step with
 * them. TUdevDeviceSource lists tty devices below a USB device through libudev and emits
 * DevicesChanged when its monitor reports an add or remove. TUsbLoggerDetector answers each signal
 * by listing the devices again, picking a logger by USB identity plus a name key or maker
 * description, reopening the selected port when the logger is on it, and closing an open port
 * whose device has gone. FUsbPorts, set by the first scan and at the end of each search, remembers
 * which nodes were USB devices. TUsbLogFile is a truncated text file written line by line.
 */
#include "link/UsbDetection.h"

#include "core/model/HardwareTypes.h"
#include "link/PortSelection.h"
#include "link/SafeText.h"
#include "platform/StartupWork.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <libudev.h>

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>

Q_LOGGING_CATEGORY(lcUsb, "link.usb")

// Our own identifiers for the loggers' USB devices.
const QString TLoggerUsbIds::FirstVendor = QStringLiteral("2A1F");
const QString TLoggerUsbIds::FirstProduct = QStringLiteral("0001");
const QString TLoggerUsbIds::SecondVendor = QStringLiteral("2A20");
const QStringList TLoggerUsbIds::SecondProducts = {
    QStringLiteral("0100"), QStringLiteral("0101"), QStringLiteral("0102"), QStringLiteral("0103"),
    QStringLiteral("0104"), QStringLiteral("0105"), QStringLiteral("0106"), QStringLiteral("0107"),
    QStringLiteral("0108"), QStringLiteral("0109"), QStringLiteral("010A"), QStringLiteral("010B"),
    QStringLiteral("010C"), QStringLiteral("010D"), QStringLiteral("010E"), QStringLiteral("010F"),
    QStringLiteral("0110"), QStringLiteral("0111"), QStringLiteral("0112"), QStringLiteral("0113"),
};
const QString TLoggerUsbIds::MakerName = QStringLiteral("halvern");

QString TUsbSerialDevice::InstancePath() const
{
    // Parts are joined as they stand, so VendorId "1234", ProductId "5678" and Serial "S1" give
    // "USB\VID_1234&PID_5678\S1".
    return QStringLiteral("USB\\VID_") + VendorId + QStringLiteral("&PID_") + ProductId +
           QLatin1Char('\\') + Serial;
}

bool TLoggerUsbIds::IsLoggerIdentity(const TUsbSerialDevice &device)
{
    // Both sides are upper-cased because the constants are upper-case and a source other than udev
    // may report lower-case hex.
    const QString vendor = device.VendorId.toUpper();
    const QString product = device.ProductId.toUpper();
    // A device of the first vendor matches only with its one product; the second vendor's list is
    // never consulted for it.
    if (vendor == FirstVendor)
        return product == FirstProduct;
    return vendor == SecondVendor && SecondProducts.contains(product);
}

QStringList TLoggerUsbIds::NameKeys()
{
    QStringList keys;
    // Only rows whose second attribute is 1 give a key: the name cut to 8 characters with spaces
    // made underscores, so "AB CD EFGH" gives "AB_CD_EF".
    for (const TModuleData &row : HardwareTypes()) {
        if (row.Attributes[1] == 1)
            keys.append(row.Name.left(8).replace(QLatin1Char(' '), QLatin1Char('_')));
    }
    return keys;
}

// --- libudev source ------------------------------------------------------------------------

namespace
{
// A device node as the log shows it: whole when it is a plain path, else reduced to safe text.
QString SafeDevicePath(const QString &path)
{
    return IsSafeDeviceName(path) ? path : SafeText(path);
}

QString Property(udev_device *device, const char *name)
{
    // An absent property gives a null pointer and so an empty string, leaving that field of the
    // device empty.
    const char *value = udev_device_get_property_value(device, name);
    return value ? QString::fromUtf8(value) : QString();
}
} // namespace

TUdevDeviceSource::TUdevDeviceSource(QObject *parent) : TUsbDeviceSource(parent)
{
    FUdev = udev_new();
    // Without a udev context there is no monitor either: SerialDevices returns an empty list and
    // DevicesChanged is never emitted.
    if (!FUdev) {
        qCWarning(lcUsb) << "no udev: USB loggers are not detected";
        return;
    }
    // The monitor is filtered to tty devices and whole USB devices; if it cannot be made or
    // enabled, devices can still be listed but no change is ever signalled.
    FMonitor = udev_monitor_new_from_netlink(FUdev, "udev");
    if (FMonitor) {
        udev_monitor_filter_add_match_subsystem_devtype(FMonitor, "tty", nullptr);
        udev_monitor_filter_add_match_subsystem_devtype(FMonitor, "usb", "usb_device");
        if (udev_monitor_enable_receiving(FMonitor) == 0) {
            FNotifier =
                new QSocketNotifier(udev_monitor_get_fd(FMonitor), QSocketNotifier::Read, this);
            connect(FNotifier, &QSocketNotifier::activated, this,
                    &TUdevDeviceSource::OnMonitorReadable);
        }
    }
}

TUdevDeviceSource::~TUdevDeviceSource()
{
    // The notifier goes first so it stops watching the monitor's descriptor before the monitor is
    // released.
    delete FNotifier;
    if (FMonitor)
        udev_monitor_unref(FMonitor);
    if (FUdev)
        udev_unref(FUdev);
}

void TUdevDeviceSource::OnMonitorReadable()
{
    bool changed = false;
    // Every queued event is drained in one wake-up, and at most one DevicesChanged follows however
    // many adds or removes were read; other actions are ignored.
    while (udev_device *device = udev_monitor_receive_device(FMonitor)) {
        const char *action = udev_device_get_action(device);
        if (action && (qstrcmp(action, "add") == 0 || qstrcmp(action, "remove") == 0))
            changed = true;
        udev_device_unref(device);
    }
    if (changed)
        emit DevicesChanged();
}

QList<QByteArray> UsbTtyPaths(const QByteArray &classFolder)
{
    QList<QByteArray> paths;
    DIR *folder = opendir(classFolder.constData());
    if (!folder)
        return paths;
    while (const dirent *entry = readdir(folder)) {
        // Skips "." and ".." and any hidden entry.
        if (entry->d_name[0] == '.')
            continue;
        char resolved[PATH_MAX];
        // The entry name is appended directly, so `classFolder` must end in '/'; entries that
        // cannot be resolved are skipped.
        if (!realpath((classFolder + entry->d_name).constData(), resolved))
            continue;
        if (std::strstr(resolved, "/usb"))
            paths.append(QByteArray(resolved));
    }
    closedir(folder);
    // Sorting gives a fixed device order, which matters because the detector keeps the last device
    // matched by description.
    std::sort(paths.begin(), paths.end());
    return paths;
}

QList<TUsbSerialDevice> TUdevDeviceSource::SerialDevices()
{
    QList<TUsbSerialDevice> devices;
    if (!FUdev)
        return devices;
    // Asking udev about every tty of the machine made this first listing, which runs while the
    // start's windows are still being drawn, many times slower than reading the links first.
    for (const QByteArray &path : UsbTtyPaths("/sys/class/tty/")) {
        udev_device *device = udev_device_new_from_syspath(FUdev, path.constData());
        if (!device)
            continue;
        // The "/usb" text test is only a pre-filter; a device counts only with a real USB device
        // ancestor and a device node.
        if (udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")) {
            TUsbSerialDevice d;
            d.VendorId = Property(device, "ID_VENDOR_ID").toUpper();
            d.ProductId = Property(device, "ID_MODEL_ID").toUpper();
            d.Serial = Property(device, "ID_SERIAL_SHORT");
            d.Model = Property(device, "ID_MODEL");
            // Missing parts leave extra spaces; the detector only searches this text,
            // case-insensitively.
            d.Description = Property(device, "ID_VENDOR") + QLatin1Char(' ') +
                            Property(device, "ID_VENDOR_FROM_DATABASE") + QLatin1Char(' ') +
                            Property(device, "ID_MODEL_FROM_DATABASE");
            const char *node = udev_device_get_devnode(device);
            d.PortName = node ? QString::fromUtf8(node) : QString();
            if (!d.PortName.isEmpty())
                devices.append(d);
        }
        udev_device_unref(device);
    }
    return devices;
}

// --- USB log -------------------------------------------------------------------------------

bool TUsbLogFile::Open(const QString &dataFolder)
{
    // Closing first means a failed open leaves IsOpen false rather than keeping the previous file.
    Close();
    QString folder = dataFolder + QStringLiteral("/Setup Log Files");
    if (!QDir().mkpath(folder))
        folder = dataFolder;
    auto file = std::make_unique<QFile>(folder + QStringLiteral("/USB.log"));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    FFile = std::move(file);
    return true;
}

void TUsbLogFile::Close()
{
    FFile.reset();
}

bool TUsbLogFile::IsOpen() const
{
    return FFile != nullptr;
}

QString TUsbLogFile::FilePath() const
{
    return FFile ? FFile->fileName() : QString();
}

void TUsbLogFile::WriteLine(const QString &line)
{
    if (!FFile)
        return;
    FFile->write(line.toUtf8());
    FFile->write("\n");
    // Flushing each line keeps everything written so far in the file even if the program ends
    // abruptly.
    FFile->flush();
}

// --- Detector ------------------------------------------------------------------------------

TUsbLoggerDetector::TUsbLoggerDetector(TPortSelection &ports, TUsbDeviceSource &source,
                                       QObject *parent, TFirstScan firstScan)
    : QObject(parent), FPorts(ports), FSource(source)
{
    connect(&FSource, &TUsbDeviceSource::DevicesChanged, this,
            &TUsbLoggerDetector::DevNodesChanged);
    // Now lists the devices in the constructor; AfterStartUp leaves FUsbPorts empty until the
    // deferred scan or the first change.
    if (firstScan == TFirstScan::Now)
        RememberPorts(FSource.SerialDevices());
    else
        // A change seen before then has listed them already, newer than this would.
        StartupWork::Defer(this, [this] {
            if (!FPortsListed)
                RememberPorts(FSource.SerialDevices());
        });
}

void TUsbLoggerDetector::RememberPorts(const QList<TUsbSerialDevice> &devices)
{
    // The set is replaced, not merged, so only the latest listing decides which nodes were USB
    // devices.
    FUsbPorts.clear();
    for (const TUsbSerialDevice &d : devices)
        FUsbPorts.insert(PortDevicePath(d.PortName));
    FPortsListed = true;
}

void TUsbLoggerDetector::Log(const QString &line)
{
    qCDebug(lcUsb).noquote() << line;
    if (UsbLog)
        UsbLog(line);
}

void TUsbLoggerDetector::DevNodesChanged()
{
    // A blank line and 38 asterisks separate each search in the log.
    Log(QString());
    Log(QString(38, QLatin1Char('*')));
    Log(QStringLiteral("Device node changed"));
    const QList<TUsbSerialDevice> devices = FSource.SerialDevices();
    Log(QString::number(devices.size()) + QStringLiteral(" devices attached"));

    const QStringList keys = TLoggerUsbIds::NameKeys();
    const TUsbSerialDevice *found = nullptr;
    // A device with a name key in its instance path plus model is taken at once; one whose
    // description holds the maker name is taken tentatively and replaced by any later match. With
    // A matched by description and B by name key, B wins; with A and C both by description, C
    // wins.
    for (const TUsbSerialDevice &d : devices) {
        if (!TLoggerUsbIds::IsLoggerIdentity(d))
            continue;
        const QString path = d.InstancePath() + QLatin1Char('\\') + d.Model;
        bool named = false;
        for (const QString &key : keys)
            named = named || path.contains(key, Qt::CaseInsensitive);
        if (named) {
            Log(QStringLiteral("Found Halvern device in registry"));
            found = &d;
            break;
        }
        if (d.Description.toLower().contains(TLoggerUsbIds::MakerName)) {
            Log(QStringLiteral("Found Halvern device in registry"));
            found = &d; // the last such device wins
        }
    }

    const QString selected = FPorts.SelectedPort();
    // Cleared on every search so FoundPort is empty when no logger is found now.
    FFoundPort.clear();
    if (found) {
        FFoundPort = found->PortName;
        // Device texts come from the device itself: only safe characters reach the log.
        Log(QStringLiteral("Device found is VID_") + SafeText(found->VendorId) +
            QStringLiteral("&PID_") + SafeText(found->ProductId) + QLatin1Char('\\') +
            SafeText(found->Serial));
        Log(QStringLiteral("Port num = ") + SafeDevicePath(found->PortName));
        if (SamePort(found->PortName, selected)) {
            Log(QStringLiteral("Found selected port"));
            if (!FPorts.Port().IsOpen()) {
                Log(QStringLiteral("Port not active - Opening selected port"));
                // The port is reopened only when the IsLive hook is set and answers true.
                if (FPorts.IsLive && FPorts.IsLive())
                    FPorts.OpenSelected();
            } else {
                Log(QStringLiteral("Port is already active"));
            }
        }
    }

    // The selected port must still exist, whatever other USB serial devices remain: a port
    // that was a USB device and is no longer listed is gone; any other port is probed.
    if (FPorts.Port().IsOpen() && !selected.isEmpty()) {
        bool listed = false;
        for (const TUsbSerialDevice &d : devices)
            listed = listed || SamePort(d.PortName, selected);
        // A selected node that was a USB device last time and is not listed now is closed without
        // probing; a node never seen as USB is kept unless the probe reports it missing.
        const bool present = listed || (!FUsbPorts.contains(PortDevicePath(selected)) &&
                                        TSerialPortFactory::Probe(selected) != TPortProbe::Missing);
        if (!present) {
            Log(QStringLiteral("Selected port not found"));
            Log(QStringLiteral("Removed port was active - Closing COM port"));
            FPorts.ClosePort();
        }
    }
    // Remembered only after the presence check, which therefore compares against the previous
    // search's list.
    RememberPorts(devices);
}
