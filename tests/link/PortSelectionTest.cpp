// Choosing the port, the port list, the language choice and the USB logger detection, on fake
// ports, a scripted probe and a fake device source.
#include "link/PortSelection.h"
#include "FakePort.h"
#include "LinkTestSupport.h"
#include "core/settings/RegistryRoutines.h"
#include "link/LiveValues.h"
#include "link/UsbDetection.h"
#include "platform/Notifier.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The test drives this device list by hand. Plug and Unplug change it and emit DevicesChanged
// straight away, so the detector reacts inside the call and the port can be checked on the next
// line.
class TFakeDevices final : public TUsbDeviceSource
{
public:
    QList<TUsbSerialDevice> Devices;
    QList<TUsbSerialDevice> SerialDevices() override { return Devices; }
    void Plug(const TUsbSerialDevice &d)
    {
        Devices.append(d);
        emit DevicesChanged();
    }
    void Unplug(const QString &port)
    {
        Devices.removeIf([&](const TUsbSerialDevice &d) { return d.PortName == port; });
        emit DevicesChanged();
    }
};

// The device carries the identifiers the detector accepts. The product id can be overridden to try
// an id outside its list.
TUsbSerialDevice Logger(const QString &port, const QString &product = QStringLiteral("0105"))
{
    return {QStringLiteral("2A20"),        product,
            QStringLiteral("DX2SX1-0042"), QStringLiteral("DXII_SX-10_Logger"),
            QStringLiteral("Halvern Ltd"), port};
}
// This is a USB serial device with other ids, plugged in next to the logger to show that it does
// not affect the selected port.
TUsbSerialDevice OtherDevice(const QString &port)
{
    return {QStringLiteral("0403"),   QStringLiteral("6001"), QStringLiteral("A1"),
            QStringLiteral("FT232R"), QStringLiteral("FTDI"), port};
}
} // namespace

class PortSelectionTest : public ::testing::Test
{
protected:
    // Notes is declared before FScope, so it already exists when FScope takes it, and notices
    // raised during a test are recorded there.
    PortSelectionTest() : FScope(Notes)
    {
        // This call fills Fake and makes port probes answer from Probes.
        UseFakePorts(Fake, Probes);
        // The global points at the fixture's own live values, so code reading ::Comms sees what
        // the test checks. The destructor clears it again.
        Comms = &FComms;
        Ports = std::make_unique<TPortSelection>();
        Ports->SetLiveValues(&FComms);
        // Both callbacks read fixture fields, so a test switches to file mode or changes the
        // system port list just by assigning Live or Listed.
        Ports->IsLive = [this] { return Live; };
        Ports->Lister = [this] { return Listed; };
        // Every open and close of the port is recorded in States, in order.
        QObject::connect(Ports.get(), &TPortSelection::PortStateChanged,
                         [this](bool open) { States.append(open); });
    }
    ~PortSelectionTest() override
    {
        // Ports is reset before the global is cleared, so the selection does not outlive the live
        // values it was handed.
        Ports.reset();
        Comms = nullptr;
        TSerialPortFactory::Reset();
    }

    TFakePort *Fake = nullptr;
    QHash<QString, TPortProbe> Probes;
    QList<TSystemPortInfo> Listed;
    bool Live = true;
    QList<bool> States;
    TRecordingNotifier Notes;
    std::unique_ptr<TPortSelection> Ports;

private:
    TComms FComms;
    TNotifierScope FScope;
};

TEST_F(PortSelectionTest, ChoosingAPortOpensItStoresItAndSetsTheBufferThreshold)
{
    Listed = {{QStringLiteral("ttyS0"), {}, {}, {}, {}, {}},
              {QStringLiteral("ttyUSB0"), {}, {}, {}, {}, {}},
              {QStringLiteral("ttyACM0"), {}, {}, {}, {}, {}}};
    Ports->RefreshPortList();
    struct TCase {
        const char *Name;
        int Type;
        int Threshold;
    };
    // The port kind sets the buffer threshold: ttyACM0 is kind 3 with 6144, ttyUSB0 is kind 2 with
    // 4096, and ttyS0 is kind 0 with 65536. The kind is also stored under USBPort.
    const TCase cases[] = {{"ttyACM0", 3, 6144}, {"ttyUSB0", 2, 4096}, {"ttyS0", 0, 65536}};
    for (const TCase &c : cases) {
        EXPECT_TRUE(Ports->SelectPort(QString::fromLatin1(c.Name))) << c.Name;
        EXPECT_TRUE(Fake->IsOpen());
        EXPECT_EQ(Fake->PortName(), QString::fromLatin1(c.Name));
        EXPECT_EQ(::Comms->PortKind, c.Type) << c.Name;
        EXPECT_EQ(::Comms->BufferFullThreshold, c.Threshold) << c.Name;
        QString stored;
        TRegistryRoutines::ReadWriteString(u"\\Options", u"CommPort", false, RegRead, stored);
        EXPECT_EQ(stored, QString::fromLatin1(c.Name));
        EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(u"\\Options", u"USBPort", false, RegRead, -1),
                  c.Type);
    }
    // Each later choice closes the open port before opening the new one. So the first choice adds
    // one entry and the next two add two each, five in all.
    EXPECT_EQ(States, (QList<bool>{true, false, true, false, true}));

    // A fresh selection reads the choice back.
    TPortSelection again;
    // LoadSettings reads CommPort, which the last choice wrote.
    again.LoadSettings();
    EXPECT_EQ(again.SelectedPort(), QStringLiteral("ttyS0"));
}

TEST_F(PortSelectionTest, ChoicesThatChangeNothing)
{
    ASSERT_TRUE(Ports->SelectPort(QStringLiteral("ttyS1")));
    States.clear();
    EXPECT_FALSE(Ports->SelectPort(QStringLiteral("ttyS1"))); // already chosen
    ::Comms->CommandSession = 1;
    EXPECT_FALSE(Ports->SelectPort(QStringLiteral("ttyS2"))); // during a command session
    ::Comms->CommandSession = 0;
    // A name with a line break, or a relative path climbing out of the device folders, is refused.
    EXPECT_FALSE(Ports->SelectPort(QStringLiteral("tty\nS3"))); // not a device name
    EXPECT_FALSE(Ports->SelectPort(QStringLiteral("../../etc/passwd")));
    // No refused choice closed or opened the port.
    EXPECT_TRUE(States.isEmpty());
    EXPECT_EQ(Ports->SelectedPort(), QStringLiteral("ttyS1"));

    // In file mode the choice is only stored.
    Live = false;
    // In file mode the choice still returns true, but the fake port stays closed.
    EXPECT_TRUE(Ports->SelectPort(QStringLiteral("ttyS2")));
    EXPECT_FALSE(Fake->IsOpen());
}

TEST_F(PortSelectionTest, PortListShowsStateOfEachPort)
{
    Listed = {{QStringLiteral("ttyS0"), {}, {}, {}, {}, {}},
              {QStringLiteral("ttyS1"), QStringLiteral("Modem"), {}, {}, {}, {}},
              {QStringLiteral("ttyUSB0"), {}, {}, {}, {}, {}},
              {QStringLiteral("ttyACM0"), {}, {}, {}, {}, {}}};
    Probes[QStringLiteral("ttyUSB0")] = TPortProbe::Busy; // held by another program
    Probes[QStringLiteral("ttyACM0")] = TPortProbe::Busy; // held by us, below
    ASSERT_TRUE(Ports->SelectPort(QStringLiteral("ttyACM0")));
    // The entries come back in the order of Listed.
    const QList<TPortEntry> entries = Ports->RefreshPortList();
    ASSERT_EQ(entries.size(), 4);
    // A free ordinary port is enabled with no image. The modem and the busy ttyUSB0 are disabled.
    // The busy ttyACM0 stays enabled because this selection holds it, and it is shown as a
    // connected logger on USB.
    EXPECT_TRUE(entries[0].Enabled);
    EXPECT_EQ(entries[0].Image, ImageNone);
    EXPECT_FALSE(entries[1].Enabled); // a modem that is not ours
    EXPECT_FALSE(entries[2].Enabled);
    EXPECT_TRUE(entries[3].Enabled);
    EXPECT_EQ(entries[3].Image, ImageConnected);
    EXPECT_EQ(entries[3].Type, PortLoggerUSB);

    // Once the port is closed and its probe reports free, the same entry shows the closed image.
    Ports->ClosePort();
    Probes[QStringLiteral("ttyACM0")] = TPortProbe::Free;
    EXPECT_EQ(Ports->RefreshPortList()[3].Image, ImageClosed);

    // A chosen device path that the system does not list is offered all the same.
    Ports->SelectPort(QStringLiteral("/tmp/ttyDAXO"));
    // The unlisted path is appended after the system's ports.
    EXPECT_EQ(Ports->RefreshPortList().last().Name, QStringLiteral("/tmp/ttyDAXO"));

    // Nothing listed: the first six ordinary ports.
    Listed.clear();
    EXPECT_EQ(Ports->RefreshPortList().size(), 6);
}

TEST_F(PortSelectionTest, LanguageChoice)
{
    // The argument changes how many tags are offered: three for 1 and four for 0.
    EXPECT_EQ(TPortSelection::LanguageTags(1), (QList<int>{1, 2, 3}));
    EXPECT_EQ(TPortSelection::LanguageTags(0), (QList<int>{1, 2, 3, 4}));
    TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", true, RegWrite, 1);
    // A Manual Location value is written so that the test can see it removed when the language
    // really changes.
    TRegistryRoutines::ReadWriteInteger(u"\\Manual", u"Location", true, RegWrite, 3);
    // Clicking the language already stored returns false and raises no notice.
    EXPECT_FALSE(Ports->LanguageItemClick(1));
    EXPECT_TRUE(Notes.Notices.isEmpty());
    // Changing to 3 stores it, deletes the Manual key and shows exactly one restart notice.
    EXPECT_TRUE(Ports->LanguageItemClick(3));
    EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", false, RegRead, 0), 3);
    EXPECT_TRUE(TRegistryRoutines::KeyMissing(
        TRegistryRoot::CurrentUser, TRegistryRoutines::ProgramKey() + QStringLiteral("\\Manual")));
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
              QStringList{QStringLiteral("You must now restart for your changes to take affect")});
}

class UsbDetectionTest : public PortSelectionTest
{
protected:
    // Devices is declared before Detector, and the base constructor has already made Ports, so
    // both exist when the detector takes them.
    UsbDetectionTest() : Detector(*Ports, Devices) {}
    TFakeDevices Devices;
    TUsbLoggerDetector Detector;
};

TEST_F(UsbDetectionTest, ReplugReopensTheSelectedLoggerPort)
{
    ASSERT_TRUE(Ports->SelectPort(QStringLiteral("/dev/ttyACM0")));
    Ports->ClosePort();
    // Plugging a listed logger on the chosen node makes the detector reopen the port and report
    // the node.
    Devices.Plug(Logger(QStringLiteral("/dev/ttyACM0")));
    EXPECT_TRUE(Fake->IsOpen());
    EXPECT_EQ(Detector.FoundPort(), QStringLiteral("/dev/ttyACM0"));
}

TEST_F(UsbDetectionTest, DevicesThatAreNotTheSelectedLoggerLeaveThePortAlone)
{
    ASSERT_TRUE(Ports->SelectPort(QStringLiteral("/dev/ttyACM0")));
    Ports->ClosePort();
    // With an unknown product id, nothing is found and the port stays closed.
    Devices.Plug(Logger(QStringLiteral("/dev/ttyACM0"), QStringLiteral("0999"))); // unlisted id
    EXPECT_FALSE(Fake->IsOpen());
    EXPECT_TRUE(Detector.FoundPort().isEmpty());
    // A logger on another node is found and reported, but the chosen port, which is still closed,
    // is not opened for it.
    Devices.Plug(Logger(QStringLiteral("/dev/ttyACM1"))); // a logger on another port
    EXPECT_EQ(Detector.FoundPort(), QStringLiteral("/dev/ttyACM1"));
    EXPECT_FALSE(Fake->IsOpen());
}

TEST_F(UsbDetectionTest, LoggerFoundByTheMakerNameInItsDescription)
{
    ASSERT_TRUE(Ports->SelectPort(QStringLiteral("/dev/ttyACM3")));
    Ports->ClosePort();
    TUsbSerialDevice d = Logger(QStringLiteral("/dev/ttyACM3"));
    // Model and serial no longer name the logger, so any match has to come from the device's other
    // texts.
    d.Model = QStringLiteral("Unnamed");
    d.Serial = QStringLiteral("0001");
    Devices.Plug(d);
    EXPECT_TRUE(Fake->IsOpen());
}

TEST_F(UsbDetectionTest, RemovalClosesTheSelectedLoggerPortEvenWithOtherDevicesLeft)
{
    Devices.Plug(OtherDevice(QStringLiteral("/dev/ttyUSB0")));
    Devices.Plug(Logger(QStringLiteral("/dev/ttyACM0")));
    ASSERT_TRUE(Ports->SelectPort(QStringLiteral("/dev/ttyACM0")));
    ASSERT_TRUE(Fake->IsOpen());
    // The device node may linger a moment after removal; the device list decides.
    Probes[QStringLiteral("/dev/ttyACM0")] = TPortProbe::Busy;
    // The chosen logger's port is closed on removal, although another device remains and the probe
    // still reports the node as busy.
    Devices.Unplug(QStringLiteral("/dev/ttyACM0"));
    EXPECT_FALSE(Fake->IsOpen());
}

TEST_F(UsbDetectionTest, RemovingOtherDevicesKeepsAnOrdinaryPortOpen)
{
    Devices.Plug(OtherDevice(QStringLiteral("/dev/ttyUSB0")));
    ASSERT_TRUE(Ports->SelectPort(QStringLiteral("ttyS0")));
    Probes[QStringLiteral("ttyS0")] = TPortProbe::Busy; // ours
    // Unplugging an unrelated device leaves open an ordinary port whose probe still reports it in
    // use.
    Devices.Unplug(QStringLiteral("/dev/ttyUSB0"));
    EXPECT_TRUE(Fake->IsOpen());

    // A selected port whose device is gone altogether is closed.
    Probes[QStringLiteral("ttyS0")] = TPortProbe::Missing;
    // Any device change checks the chosen port again. With its probe now reporting it missing, the
    // port is closed.
    Devices.Plug(OtherDevice(QStringLiteral("/dev/ttyUSB1")));
    EXPECT_FALSE(Fake->IsOpen());
}

TEST_F(UsbDetectionTest, DeviceTextsReachTheLogOnlyAsSafeCharacters)
{
    QStringList log;
    Detector.UsbLog = [&](const QString &line) { log.append(line); };
    TUsbSerialDevice d = Logger(QStringLiteral("/dev/ttyACM0"));
    // The serial holds a line break, a quote and slashes. None of them may reach the "Device found
    // is" line, and the count line appears once.
    d.Serial = QStringLiteral("DXII_SX-1\n\"; rm -rf /");
    Devices.Plug(d);
    const QStringList found = log.filter(QStringLiteral("Device found is"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_FALSE(found[0].contains(QLatin1Char('\n')));
    EXPECT_FALSE(found[0].contains(QLatin1Char('"')));
    EXPECT_FALSE(found[0].contains(QLatin1Char('/')));
    EXPECT_EQ(log.filter(QStringLiteral("1 devices attached")).size(), 1);
}

TEST_F(PortSelectionTest, AnnouncedPortsAreListedWhileTheirDeviceExists)
{
    // The announced ports folder holds links to device nodes that other programs publish.
    const QString folder = AnnouncedPortsFolder();
    ASSERT_FALSE(folder.isEmpty());
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u); // closed to other users
    const QString live = folder + QStringLiteral("/logger-sim");
    const QString gone = folder + QStringLiteral("/old-sim");
    const QString foreign = folder + QStringLiteral("/their-sim");
    // Three links are made. The first points at a node that exists, the second at a path that was
    // never made, and the third, made only as administrator, at an existing node but handed to
    // another user id.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), live));
    ASSERT_TRUE(QFile::link(daxoTestHome() + QStringLiteral("/no-such-device"), gone));
    // Another user's pseudo-terminal is never offered as ours.
    const bool canChown = ::geteuid() == 0;
    if (canChown) {
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), foreign));
        ASSERT_EQ(::lchown(QFile::encodeName(foreign).constData(), 4242, 4242), 0);
    }
    // This selection has no Lister from the fixture, so it reads the system's list, which takes in
    // the announced links.
    TPortSelection system; // the system's own port list
    QStringList names;
    for (const TPortEntry &e : system.RefreshPortList())
        names.append(e.Name);
    EXPECT_TRUE(names.contains(live));
    EXPECT_FALSE(names.contains(gone));
    EXPECT_FALSE(names.contains(foreign));
    // The skip comes after the checks, so the two links that need no administrator are still
    // tested.
    if (!canChown)
        GTEST_SKIP() << "a link of another user needs the administrator";
}

TEST_F(PortSelectionTest, AnnouncedPortsInFoldersAnotherUserMadeAreNotListed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "folders of another user need the administrator";
    // No runtime folder given, and another user got to the temporary folder first: every
    // folder there the program might fall back to is theirs, each with a port announced in it.
    const QString tmp = daxoTestHome() + QStringLiteral("/tmp");
    const QString uid = QString::number(::getuid());
    // Each fallback folder the program might try under the temporary folder is made here, and a
    // logger link is placed in each ports folder.
    const QStringList theirs = {
        tmp + QStringLiteral("/daxo-ports"), tmp + QStringLiteral("/runtime-root"),
        tmp + QStringLiteral("/runtime-root/daxo-ports"),
        tmp + QStringLiteral("/daxo-runtime-") + uid,
        tmp + QStringLiteral("/daxo-runtime-") + uid + QStringLiteral("/daxo-ports")};
    for (const QString &folder : theirs)
        ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(tmp).constData(), 01777);
    for (const QString &folder : theirs) {
        if (folder.endsWith(QLatin1String("daxo-ports")))
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), folder + "/logger-sim"));
        const QByteArray path = QFile::encodeName(folder);
        ::chmod(path.constData(), folder.endsWith(QLatin1String("runtime-root")) ? 0700 : 0777);
        ASSERT_EQ(::chown(path.constData(), 4242, 4242), 0);
    }
    // With no runtime folder given and TMPDIR pointing at the prepared folder, the program can
    // only fall back to folders that are not its own.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(tmp));

    TPortSelection system;
    // No entry may come from any of those folders.
    for (const TPortEntry &e : system.RefreshPortList())
        EXPECT_FALSE(e.Name.startsWith(tmp)) << e.Name.toStdString();
}

TEST_F(UsbDetectionTest, UsbLogFileHoldsTheStepsOfEachSearch)
{
    TUsbLogFile log;
    // The log goes to a fixed file under the given home folder, in "Setup Log Files/USB.log".
    ASSERT_TRUE(log.Open(daxoTestHome()));
    EXPECT_EQ(log.FilePath(), daxoTestHome() + QStringLiteral("/Setup Log Files/USB.log"));
    // Each line the detector writes goes to the file.
    Detector.UsbLog = [&](const QString &line) { log.WriteLine(line); };
    ASSERT_TRUE(Ports->SelectPort(QStringLiteral("/dev/ttyACM0")));
    Devices.Plug(Logger(QStringLiteral("/dev/ttyACM0")));
    QFile file(log.FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // A search begins with an empty line and a line of 38 asterisks. The trigger line, the device
    // count and the registry line follow.
    EXPECT_EQ(lines.mid(0, 5), (QStringList{QString(), QString(38, QLatin1Char('*')),
                                            QStringLiteral("Device node changed"),
                                            QStringLiteral("1 devices attached"),
                                            QStringLiteral("Found Halvern device in registry")}));
    // The device is named by its instance path without the leading "USB\".
    EXPECT_TRUE(lines.contains(QStringLiteral("Device found is VID_2A20&PID_0105\\DX2SX1-0042")));
    // The chosen port was still open, so the log notes that it is already active instead of
    // opening it again.
    EXPECT_TRUE(lines.contains(QStringLiteral("Port is already active")));
}

// A class folder as sysfs lays it out: links to the devices wherever they sit. Only those below a
// USB bus go to udev; a link whose device has gone is passed over.
TEST(UdevDeviceSource, OnlyTheTtysBelowAUsbBusAreLookedAt)
{
    // The temporary folder and everything made in it are removed when the test ends.
    QTemporaryDir root;
    const QString devices = root.path() + QStringLiteral("/devices/");
    const QString classFolder = root.path() + QStringLiteral("/class/tty/");
    ASSERT_TRUE(QDir().mkpath(classFolder));
    const struct {
        const char *Name;
        const char *Device;
        bool Usb;
    } ttys[] = {
        {"tty0", "virtual/tty/tty0", false},
        {"ttyS0", "platform/serial8250/tty/ttyS0", false},
        {"ttyACM0", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/tty/ttyACM0", true},
        {"ttyUSB0", "pci0000:00/0000:00:14.0/usb3/3-1/3-1:1.0/ttyUSB0/tty/ttyUSB0", true},
    };
    QList<QByteArray> want;
    for (const auto &t : ttys) {
        const QString device = devices + QLatin1String(t.Device);
        ASSERT_TRUE(QDir().mkpath(device));
        ASSERT_TRUE(QFile::link(device, classFolder + QLatin1String(t.Name)));
        // Only the USB entries are expected, each by its canonical path with the links resolved.
        if (t.Usb)
            want << QFileInfo(device).canonicalFilePath().toUtf8();
    }
    // The target of this link is never made, so the link dangles and must not appear.
    ASSERT_TRUE(QFile::link(devices + QStringLiteral("pci0000:00/usb2/gone"),
                            classFolder + QStringLiteral("ttyACM1")));
    // The expected list is sorted, so UsbTtyPaths must give its paths in the same order.
    std::sort(want.begin(), want.end());

    EXPECT_EQ(UsbTtyPaths(QFile::encodeName(classFolder)), want);
    // A class folder that does not exist gives an empty list.
    EXPECT_TRUE(UsbTtyPaths(QFile::encodeName(root.path() + QStringLiteral("/none/"))).isEmpty());
}

TEST(UdevDeviceSource, ListsOnlyUsbSerialDevicesWithTheirNodes)
{
    TUdevDeviceSource source; // whatever this machine has plugged in, often nothing
    // Only the shape of each entry is checked: the node lies under /dev/ and both ids are four
    // characters. With nothing plugged in, the loop checks nothing.
    for (const TUsbSerialDevice &d : source.SerialDevices()) {
        EXPECT_TRUE(d.PortName.startsWith(QStringLiteral("/dev/"))) << d.PortName.toStdString();
        EXPECT_EQ(d.VendorId.size(), 4);
        EXPECT_EQ(d.ProductId.size(), 4);
    }
}
