#pragma once
// USB logger detection: when the user unplugs and replugs the logger during a test, the
// selected port is reopened as soon as the logger is back and closed when its device is gone.
//
// A device source reports the USB serial devices present and raises DevicesChanged on every
// arrival or removal (libudev in the program, a fake in the tests). The detector looks for a
// logger among the devices on each change and compares its port with the selected one. Each
// change is judged afresh from the current device list, so repeated events are harmless.
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFile;
class QSocketNotifier;
class TPortSelection;
struct udev;
struct udev_monitor;

struct TUsbSerialDevice {
    QString VendorId;  // four upper-case hex digits
    QString ProductId; // four upper-case hex digits
    QString Serial;
    QString Model;       // product name as the device reports it
    QString Description; // vendor and driver description
    QString PortName;    // the device node the port is opened by ("/dev/ttyACM0")

    // "USB\VID_vvvv&PID_pppp\serial", the form the identification rules are written for.
    QString InstancePath() const;
};

class TUsbDeviceSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QList<TUsbSerialDevice> SerialDevices() = 0;
signals:
    void DevicesChanged();
};

// The sysfs paths of the serial devices in `classFolder` (the system's "/sys/class/tty/") that
// can sit on a USB bus, sorted: every device below a bus has the bus's root hub ("usbN") in its
// path. Only these are handed to udev; a machine has dozens of virtual consoles and board ports
// besides.
QList<QByteArray> UsbTtyPaths(const QByteArray &classFolder);

// The system's USB serial devices through libudev, watched by a monitor on the event loop.
class TUdevDeviceSource final : public TUsbDeviceSource
{
    Q_OBJECT
public:
    explicit TUdevDeviceSource(QObject *parent = nullptr);
    ~TUdevDeviceSource() override;
    QList<TUsbSerialDevice> SerialDevices() override;

private:
    void OnMonitorReadable();

    udev *FUdev = nullptr;
    udev_monitor *FMonitor = nullptr;
    QSocketNotifier *FNotifier = nullptr;
};

// The loggers' USB identities: one vendor with one product, a second vendor with twenty.
struct TLoggerUsbIds {
    static const QString FirstVendor;
    static const QString FirstProduct;
    static const QString SecondVendor;
    static const QStringList SecondProducts; // LoggerUsbProductIds
    // Lower-case maker name as it appears in the driver's description.
    static const QString MakerName;
    static bool IsLoggerIdentity(const TUsbSerialDevice &device);
    // The 8-character name keys of the USB loggers of the hardware-type table.
    static QStringList NameKeys();
};

// The USB log of engineering users: "USB.log" in the "Setup Log Files" folder of the user's
// data folder (the data folder itself when that cannot be made), rewritten when opened, one
// line per step of the detection, flushed as written.
class TUsbLogFile
{
public:
    // False when the file cannot be written; nothing is logged then.
    bool Open(const QString &dataFolder);
    void Close();
    bool IsOpen() const;
    void WriteLine(const QString &line);
    QString FilePath() const;

private:
    std::unique_ptr<QFile> FFile;
};

class TUsbLoggerDetector : public QObject
{
    Q_OBJECT
public:
    // When the devices present are first listed: at once, or as the start-up's later work
    // (a scan of the system's serial devices costs the start tens of milliseconds, and only a
    // device removed later needs the list).
    enum class TFirstScan { Now, AfterStartUp };
    TUsbLoggerDetector(TPortSelection &ports, TUsbDeviceSource &source, QObject *parent = nullptr,
                       TFirstScan firstScan = TFirstScan::Now);

    // Runs the search once (also on every DevicesChanged).
    void DevNodesChanged();
    // The logger device the last search found, empty when none.
    QString FoundPort() const { return FFoundPort; }

    // One call per line of the USB log (engineering users); empty: no log.
    std::function<void(const QString &line)> UsbLog;

private:
    void Log(const QString &line);

    TPortSelection &FPorts;
    TUsbDeviceSource &FSource;
    void RememberPorts(const QList<TUsbSerialDevice> &devices);

    QSet<QString> FUsbPorts; // device nodes of the USB serial devices seen last time
    bool FPortsListed = false;
    QString FFoundPort;
};
