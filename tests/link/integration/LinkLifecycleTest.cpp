// The port's life with a real pseudo-terminal: receive events go to the stream or to the
// command layer, and an unplugged logger's port closes and reopens when it comes back.
#include "../LinkTestSupport.h"
#include "LoggerSim.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/PortSelection.h"
#include "link/SerialPort.h"
#include "link/UsbDetection.h"
#include "platform/Notifier.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{
class TLifecycleDevices final : public TUsbDeviceSource
{
public:
    QList<TUsbSerialDevice> Devices;
    QList<TUsbSerialDevice> SerialDevices() override { return Devices; }
    void Set(QList<TUsbSerialDevice> devices)
    {
        Devices = std::move(devices);
        emit DevicesChanged();
    }
};
} // namespace

class LinkLifecycle : public ::testing::Test
{
protected:
    LinkLifecycle() : FScope(Notes)
    {
        ::Comms = &FComms;
        LinkPath = daxoTestHome() + QStringLiteral("/ttyDAXO");
        Sim.SetStreamSource(std::make_unique<TRepeatingSource>(QByteArray("$DX2100\0", 8)));
        Sim.SetStreamTiming(10, 10);
        EXPECT_TRUE(Sim.Start(LinkPath));
        Ports.IsLive = [] { return true; };
        Commands.SetPort(&Ports.Port());
        Commands.SetReplyTimeout(150);
        Commands.SetDelayScale(0.2);
        Commands.StreamReceiver = [this] {
            ++StreamEvents;
            Ports.Port().ReadAll();
        };
    }
    ~LinkLifecycle() override
    {
        ::Comms = nullptr;
        TSerialPortFactory::Reset();
    }

    QString LinkPath;
    TLoggerSim Sim;
    TPortSelection Ports;
    TDAXO_Comms Commands;
    TRecordingNotifier Notes;
    int StreamEvents = 0;

private:
    TComms FComms;
    TNotifierScope FScope;
};

TEST_F(LinkLifecycle, ReceiveEventsGoToTheStreamOnlyWhileNoCommandRuns)
{
    ASSERT_TRUE(Ports.SelectPort(LinkPath));
    EXPECT_TRUE(WaitUntil([this] { return StreamEvents > 0; }));

    ::Comms->CommandSession = 1;
    ASSERT_EQ(Commands.SetCommandMode(1), 1);
    StreamEvents = 0;
    Sim.Faults().ReplyDelayMs = 40;
    EXPECT_EQ(Commands.ScanCAN(), 1); // the reply is the command layer's
    Sim.Faults().ReplyDelayMs = 0;
    ::Comms->CommandSession = 0;
    EXPECT_EQ(StreamEvents, 0);

    // Outside a session an exchange still keeps its reply from the stream.
    Sim.Faults().ReplyDelayMs = 40;
    EXPECT_EQ(Commands.ScanCAN(), 1);
    EXPECT_EQ(StreamEvents, 0);

    Sim.SendRaw("$DX2100");
    EXPECT_TRUE(WaitUntil([this] { return StreamEvents > 0; }));
}

TEST_F(LinkLifecycle, UnplugClosesThePortAndReplugReopensIt)
{
    TLifecycleDevices devices;
    const TUsbSerialDevice logger{QStringLiteral("2A20"),    QStringLiteral("0100"),
                                  QStringLiteral("SIM0001"), QStringLiteral("DXII_SX-10_Logger"),
                                  QStringLiteral("Halvern"), LinkPath};
    devices.Devices = {logger};
    TUsbLoggerDetector detector(Ports, devices);
    QList<bool> states;
    QObject::connect(&Ports, &TPortSelection::PortStateChanged,
                     [&](bool open) { states.append(open); });
    ASSERT_TRUE(Ports.SelectPort(LinkPath));
    ASSERT_TRUE(Ports.Port().IsOpen());

    Sim.Unplug();
    devices.Set({});
    EXPECT_TRUE(WaitUntil([this] { return !Ports.Port().IsOpen(); }));

    ASSERT_TRUE(Sim.Replug());
    devices.Set({logger});
    EXPECT_TRUE(Ports.Port().IsOpen());
    EXPECT_EQ(states, (QList<bool>{true, false, true}));

    // The reopened port talks to the logger again.
    ASSERT_EQ(Commands.SetCommandMode(1), 1);
    EXPECT_EQ(Commands.ScanCAN(), 1);
    EXPECT_TRUE(Notes.Notices.isEmpty());
}

TEST_F(LinkLifecycle, ReplugReopensAPortChosenByItsShortMenuName)
{
    // The menu offers the system's short names; the simulator's link stands in for a device
    // node, and hot-plug detection reports the node's full path.
    TSerialPortFactory::SetDeviceFolder(QFileInfo(LinkPath).absolutePath());
    const QString shortName = QFileInfo(LinkPath).fileName();
    TLifecycleDevices devices;
    const TUsbSerialDevice logger{QStringLiteral("2A20"),    QStringLiteral("0100"),
                                  QStringLiteral("SIM0001"), QStringLiteral("DXII_SX-10_Logger"),
                                  QStringLiteral("Halvern"), LinkPath};
    devices.Devices = {logger};
    TUsbLoggerDetector detector(Ports, devices);
    QStringList usbLog;
    detector.UsbLog = [&](const QString &line) { usbLog.append(line); };
    ASSERT_TRUE(Ports.SelectPort(shortName));
    ASSERT_TRUE(Ports.Port().IsOpen());

    Sim.Unplug();
    devices.Set({});
    EXPECT_TRUE(WaitUntil([this] { return !Ports.Port().IsOpen(); }));

    ASSERT_TRUE(Sim.Replug());
    devices.Set({logger});
    EXPECT_TRUE(Ports.Port().IsOpen());
    EXPECT_TRUE(usbLog.contains(QStringLiteral("Port num = ") + LinkPath));
    EXPECT_TRUE(usbLog.contains(QStringLiteral("Found selected port")));
    ASSERT_EQ(Commands.SetCommandMode(1), 1);
    EXPECT_EQ(Commands.ScanCAN(), 1);

    // Its device leaves the list (before the port itself notices) while another USB serial
    // device stays: the port is closed all the same.
    devices.Set({TUsbSerialDevice{QStringLiteral("0403"), QStringLiteral("6001"),
                                  QStringLiteral("A1"), QStringLiteral("FT232R"),
                                  QStringLiteral("FTDI"), QStringLiteral("/dev/ttyUSB7")}});
    EXPECT_FALSE(Ports.Port().IsOpen());
}

TEST_F(LinkLifecycle, ChoosingTheClosedPortAgainReopensIt)
{
    // A pseudo-terminal raises no hot-plug event: a restarted simulator is only found again
    // when the user chooses its port once more.
    QList<bool> states;
    QObject::connect(&Ports, &TPortSelection::PortStateChanged,
                     [&](bool open) { states.append(open); });
    ASSERT_TRUE(Ports.SelectPort(LinkPath));
    EXPECT_FALSE(Ports.SelectPort(LinkPath)); // open already: nothing to do

    Sim.Unplug();
    ASSERT_TRUE(WaitUntil([this] { return !Ports.Port().IsOpen(); }));
    ASSERT_TRUE(Sim.Replug());
    EXPECT_TRUE(Ports.SelectPort(LinkPath));
    EXPECT_TRUE(Ports.Port().IsOpen());
    EXPECT_EQ(states, (QList<bool>{true, false, true}));
    ASSERT_EQ(Commands.SetCommandMode(1), 1);
    EXPECT_EQ(Commands.ScanCAN(), 1);
    EXPECT_TRUE(Notes.Notices.isEmpty());
}

TEST_F(LinkLifecycle, UnplugDuringAReplyWaitEndsItAsNoResponse)
{
    ASSERT_TRUE(Ports.SelectPort(LinkPath));
    Sim.Faults().Silent = true;
    Commands.SetReplyTimeout(10000);
    QTimer::singleShot(50, &Sim, [this] { Sim.Unplug(); });
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(Commands.ScanCAN(), 0);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(Ports.Port().IsOpen());
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Info),
              QStringList{QStringLiteral("No response from DAXO")});
}
