// The stream's automatic channel-name read: a logger starts streaming, the receiver hands the
// eleventh packet to the set-up engine through the seam, the engine reads the names in its
// own exchange and the stream comes back with the live channel list filled.
#include "../../link/LinkTestSupport.h"
#include "../../link/LiveModel.h"
#include "LoggerSim.h"
#include "StreamGenerator.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/SerialPort.h"
#include "link/StreamReceiver.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "setup/LoggerSetup.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include <memory>

TEST(ChannelNamesFromStream, TheEleventhPacketFillsTheLiveChannelListWithTheLoggersNames)
{
    TRecordingNotifier notes;
    TNotifierScope scope(notes);
    TComms live;
    CreateLiveModel(&live);
    live.StreamReady = 0; // a new stream: its names are not known yet
    Comms = &live;

    TStreamFormat format;
    format.HeaderCode = StreamDAXO3;
    format.ChannelMask = 0x3FF;
    format.CANMask = 0x3;
    format.RateHz = 50;
    TLoggerSim sim(format.Polynomial);
    ASSERT_TRUE(sim.Start());
    sim.ApplyPersonality(TSimPersonality::ForFamily(1));
    sim.Setup().Modules = {TSimModule::Make(5, 8801)};
    auto slot = [&](int i, const QByteArray &name, const QByteArray &units, uint8_t channel) {
        sim.SetMemory(1536 + 26 * i, name.leftJustified(10, '\0') + units.leftJustified(9, '\0') +
                                         QByteArray::fromHex("61220000") + char(channel) +
                                         QByteArray::fromHex("0004"));
    };
    slot(0, "Exhaust", "degC", 0);
    slot(1, "Intake", "degC", 1);
    sim.SetMemory(70, QByteArray::fromHex("03000000"));
    sim.SetMemory(78, QByteArray::fromHex("03000000"));
    sim.SetStreamSource(std::make_unique<TStreamGenerator>(format));
    sim.SetStreamTiming(5, 20);

    auto port = TSerialPortFactory::Create();
    ASSERT_TRUE(port->Open(sim.PortName()));
    TDAXO_Comms commands;
    commands.SetDelayScale(0.2);
    commands.SetReplyTimeout(300);
    commands.SetPort(port.get());
    TSetupSeams seams;
    commands.Setup = &seams;
    commands.SetModel(*GlobalVariables);
    std::unique_ptr<TLoggerSetup> setup;
    int created = 0;
    TLoggerSetupHost host;
    host.DataFolder = daxoTestHome() + QStringLiteral("/names");
    seams.CreateLoggerSetup = [&] {
        ++created;
        setup = std::make_unique<TLoggerSetup>(commands, &live, GlobalVariables->DAXOType, host);
        seams.LoggerSetup = setup.get();
    };
    TStreamReceiver receiver(live, *GlobalVariables);
    receiver.Setup = &seams;
    receiver.AttachTo(commands);
    receiver.PortStateChanged();
    int channelsChanged = 0;
    QObject context;
    QObject::connect(&TMessageHub::Instance(), &TMessageHub::ChannelsChanged, &context,
                     [&] { ++channelsChanged; });

    ASSERT_TRUE(WaitUntil([&] { return live.StreamReady && !live.CommandSession; }, 10000));
    EXPECT_EQ(created, 1);
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(setup->Closed());
    // Two module channels, the DX3's internal A/D channels 1 and 2, and its yaw rate.
    ASSERT_EQ(live.AvailableCAN.size(), 5);
    EXPECT_EQ(live.AvailableCAN[0].Name, QStringLiteral("Exhaust"));
    EXPECT_EQ(live.AvailableCAN[0].Units, QStringLiteral("degC"));
    EXPECT_EQ(live.AvailableCAN[0].Identifier, QStringLiteral("008801"));
    EXPECT_EQ(live.AvailableCAN[0].Bit, 32);
    EXPECT_EQ(live.AvailableCAN[1].Name, QStringLiteral("Intake"));
    EXPECT_EQ(live.AvailableCAN[1].Bit, 33);
    EXPECT_EQ(live.AvailableCAN[2].Name, QStringLiteral("Brake"));
    EXPECT_EQ(live.AvailableCAN[2].Bit, 12);
    EXPECT_EQ(live.AvailableCAN[3].Bit, 13);
    EXPECT_EQ(live.AvailableCAN[4].Bit, 18);
    EXPECT_GE(channelsChanged, 1);
    EXPECT_TRUE(notes.Notices.isEmpty()) << notes.Notices.first().Text.toStdString();

    // The stream runs again, and the names are not read a second time.
    EXPECT_TRUE(WaitUntil([&] { return sim.Streaming(); }));
    Pump(300);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(sim.BusScans(), 1);

    // The log of the names read is where the set-up logs go.
    QFile log(TSetupLogFile::FolderFor(host.DataFolder) + QStringLiteral("/CANChannels.log"));
    EXPECT_TRUE(log.exists());

    receiver.Setup = nullptr;
    commands.Setup = nullptr;
    commands.SetPort(nullptr);
    Comms = nullptr;
    DestroyGlobalVariables();
}

TEST(ChannelNamesFromStream, AtWireSpeedTheReadWaitsForRepliesNeverForTimeOuts)
{
    // The read starts inside the port's data signal; a reply that comes a moment later, as on
    // a real line, must end its wait when it arrives, not when the wait times out.
    TRecordingNotifier notes;
    TNotifierScope scope(notes);
    TComms live;
    CreateLiveModel(&live);
    live.StreamReady = 0;
    Comms = &live;

    TStreamFormat format;
    format.HeaderCode = StreamDAXOII;
    format.RateHz = 20;
    TLoggerSim sim(format.Polynomial);
    ASSERT_TRUE(sim.Start());
    sim.ApplyPersonality(TSimPersonality::ForFamily(0));
    sim.Setup().Modules = {TSimModule::Make(5, 7000), TSimModule::Make(5, 7001)};
    sim.SetWireSpeed(11520); // 115200 baud
    sim.SetStreamSource(std::make_unique<TStreamGenerator>(format));
    sim.SetStreamTiming(50, 50);

    auto port = TSerialPortFactory::Create();
    ASSERT_TRUE(port->Open(sim.PortName()));
    TDAXO_Comms commands;
    constexpr int timeout = 4000;
    commands.SetReplyTimeout(timeout);
    commands.SetPort(port.get());
    TSetupSeams seams;
    commands.Setup = &seams;
    commands.SetModel(*GlobalVariables);
    std::unique_ptr<TLoggerSetup> setup;
    TLoggerSetupHost host;
    host.DataFolder = daxoTestHome() + QStringLiteral("/names-wire");
    QElapsedTimer clock;
    qint64 started = -1;
    seams.CreateLoggerSetup = [&] {
        started = clock.elapsed();
        setup = std::make_unique<TLoggerSetup>(commands, &live, GlobalVariables->DAXOType, host);
        seams.LoggerSetup = setup.get();
    };
    TStreamReceiver receiver(live, *GlobalVariables);
    receiver.Setup = &seams;
    receiver.AttachTo(commands);
    receiver.PortStateChanged();

    // About 30 exchanges: one timeout waited out would already cost more than the whole read.
    clock.start();
    ASSERT_TRUE(WaitUntil([&] { return live.StreamReady && !live.CommandSession; }, 3 * timeout));
    ASSERT_GE(started, 0);
    EXPECT_LT(clock.elapsed() - started, timeout);
    EXPECT_GE(sim.BusScans(), 1);
    EXPECT_TRUE(notes.Notices.isEmpty()) << notes.Notices.first().Text.toStdString();

    receiver.Setup = nullptr;
    commands.Setup = nullptr;
    commands.SetPort(nullptr);
    Comms = nullptr;
    DestroyGlobalVariables();
}
