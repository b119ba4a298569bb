// The factory test window's own port and language menus.
#include "link/HVCOMPort.h"
#include "FakePort.h"
#include "core/settings/RegistryRoutines.h"
#include "link/UsbDetection.h"

#include <QElapsedTimer>
#include <QHash>
#include <gtest/gtest.h>

namespace
{
// The test fills this device list directly, and it never emits DevicesChanged. PortList is
// therefore called by hand to see each change.
class TDevices final : public TUsbDeviceSource
{
public:
    QList<TUsbSerialDevice> Devices;
    QList<TUsbSerialDevice> SerialDevices() override { return Devices; }
};
} // namespace

class HVCOMPortTest : public ::testing::Test
{
protected:
    // The component is built on the fake port under the name CalPort, which is also the settings
    // entry that Stored reads.
    HVCOMPortTest() : Component(QStringLiteral("CalPort"), Port)
    {
        AnswerProbesFrom(Probes);
        // The port menu sees only the ports a test puts in Listed.
        Component.Lister = [this] { return Listed; };
    }
    ~HVCOMPortTest() override { TSerialPortFactory::Reset(); }

    static QString Stored()
    {
        QString value;
        TRegistryRoutines::ReadWriteString(u"\\Options", u"CalPort", false, RegRead, value);
        return value;
    }

    TFakePort Port;
    THVCOMPort Component;
    QHash<QString, TPortProbe> Probes;
    QList<TSystemPortInfo> Listed;
};

TEST_F(HVCOMPortTest, CreationReadsLanguageAndPortAndOpensIt)
{
    TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", true, RegWrite, 7);
    Component.CreateCOMMenu();
    EXPECT_EQ(Component.Language(), 1); // out of range
    EXPECT_EQ(Component.ComMenuCaption(), QStringLiteral("COMPort"));
    EXPECT_EQ(Stored(), QStringLiteral("ttyS0")); // missing: the first port, written
    EXPECT_TRUE(Port.IsOpen());

    TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", true, RegWrite, 3);
    QString other = QStringLiteral("ttyUSB1");
    TRegistryRoutines::ReadWriteString(u"\\Options", u"CalPort", true, RegWrite, other);
    // The port is closed here, so the second CreateCOMMenu has to open a port again, and that open
    // is made to fail.
    Port.Close();
    // With opening refused, the stored ttyUSB1 cannot be opened, and the component drops it
    // instead of keeping a dead name.
    Port.FailOpen = true;
    Component.CreateCOMMenu();
    EXPECT_EQ(Component.LanguageMenuCaption(), QStringLiteral("Sprache"));
    EXPECT_TRUE(Component.PortName().isEmpty()); // an opening error forgets the port
}

TEST_F(HVCOMPortTest, VanishedUsbPortIsHiddenAndClosedUnlessTheLoggerIsStillThere)
{
    Listed = {{QStringLiteral("ttyS0"), {}, {}, {}, {}, {}},
              {QStringLiteral("ttyUSB0"), {}, {}, {}, {}, {}}};
    Component.PortItemClick(QStringLiteral("ttyUSB0"));
    ASSERT_TRUE(Port.IsOpen());
    // From here on, a probe reports ttyUSB0 as gone, so only the USB device list can keep the
    // entry alive.
    Probes[QStringLiteral("ttyUSB0")] = TPortProbe::Missing;

    // Hot-plug detection names the device node, the menu the short name.
    TDevices devices;
    devices.Devices = {{QStringLiteral("2A1F"),
                        QStringLiteral("0001"),
                        {},
                        {},
                        {},
                        QStringLiteral("/dev/ttyUSB0")}};
    // While the device source lists the node, the entry stays visible with the connected image,
    // and the port stays open despite the missing probe.
    Component.UsbDevices = &devices;
    QList<TPortEntry> entries = Component.PortList();
    EXPECT_TRUE(entries[1].Visible);
    EXPECT_EQ(entries[1].Image, ImageConnected);
    EXPECT_TRUE(Port.IsOpen());

    // Once the device is gone, the entry is hidden and the port is closed. The ordinary ttyS0
    // entry stays enabled.
    devices.Devices.clear();
    entries = Component.PortList();
    EXPECT_FALSE(entries[1].Visible);
    EXPECT_FALSE(Port.IsOpen());
    EXPECT_TRUE(entries[0].Enabled);
}

TEST_F(HVCOMPortTest, ClickingPortsAndLanguages)
{
    Component.CreateCOMMenu();
    QElapsedTimer t;
    t.start();
    Component.PortItemClick(Component.PortName()); // the same port again waits a moment
    // The 150 ms lower bound checks the pause taken when the same port is clicked again.
    EXPECT_GE(t.elapsed(), 150);
    // A different port is opened on the fake port and written to the CalPort setting.
    Component.PortItemClick(QStringLiteral("ttyS3"));
    EXPECT_EQ(Stored(), QStringLiteral("ttyS3"));
    EXPECT_EQ(Port.PortName(), QStringLiteral("ttyS3"));

    QList<int> changes;
    QObject::connect(&Component, &THVCOMPort::LanguageChanged, [&](int l) { changes.append(l); });
    // Clicking the current language emits nothing. Only the change to 2 is signalled and stored.
    Component.LanguageItemClick(Component.Language());
    Component.LanguageItemClick(2);
    EXPECT_EQ(changes, QList<int>{2});
    EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", false, RegRead, 0), 2);
}
