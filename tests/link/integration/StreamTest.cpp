// The live stream over the real serial path: the simulated logger streams on a pseudo-terminal,
// QSerialPort reads it, the command layer routes its receive events to the stream receiver
// while no command runs, and the receiver decodes them into TComms.
#include "../FakeLoggerSetup.h"
#include "../LinkTestSupport.h"
#include "../LiveModel.h"
#include "LoggerSim.h"
#include "StreamGenerator.h"
#include "core/model/GlobalVariables.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/SerialPort.h"
#include "link/StreamReceiver.h"
#include "platform/MessageHub.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

// What a receiver sees of each announced sample.
struct TSeen {
    double Time;
    double Latitude;
    double Longitude;
    double SpeedKnots;
    double Heading;
    float Channel1;
    float Channel4;
};

class StreamOverPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateLiveModel(&comms);
        Comms = &comms;
        commands.SetDelayScale(0.2);
        receiver.Setup = &setupSeams;
        receiver.AttachTo(commands);
        auto &hub = TMessageHub::Instance();
        QObject::connect(&hub, &TMessageHub::NewSample, &context, [this] {
            seen.push_back({comms.Time, comms.Latitude, comms.Longitude, comms.SpeedKnots,
                            comms.Heading, comms.ChannelValues[1], comms.ChannelValues[4]});
        });
        QObject::connect(&hub, &TMessageHub::NoComms, &context, [this] { ++noComms; });
        QObject::connect(&hub, &TMessageHub::ChannelsChanged, &context,
                         [this] { ++channelsChanged; });
    }
    void TearDown() override
    {
        commands.SetPort(nullptr);
        Comms = nullptr;
        port.reset();
        sim.reset();
        DestroyGlobalVariables();
    }

    // A simulated logger streaming `format`, and our port on it.
    TStreamGenerator *Start(const TStreamFormat &format, int intervalMs, int simulatedStepMs,
                            bool streaming = true)
    {
        commands.SetPort(nullptr);
        port.reset();
        sim = std::make_unique<TLoggerSim>(format.Polynomial);
        if (!sim->Start())
            return nullptr;
        sim->SetStreaming(streaming);
        auto source = std::make_unique<TStreamGenerator>(format);
        TStreamGenerator *gen = source.get();
        sim->SetStreamSource(std::move(source));
        sim->SetStreamTiming(intervalMs, simulatedStepMs);
        port = TSerialPortFactory::Create();
        if (!port->Open(sim->PortName()))
            return nullptr;
        commands.SetPort(port.get());
        receiver.PortStateChanged();
        return gen;
    }

    static int IndexOf(const TSeen &s, double rate)
    {
        return int(std::lround((s.Time - 12 * 3600.0) * rate));
    }

    TComms comms;
    TDAXO_Comms commands;
    TSetupSeams setupSeams;
    TGlobalVariables &Model = CreateLiveModel(&comms);
    TStreamReceiver receiver{comms, Model};
    QObject context;
    std::unique_ptr<TLoggerSim> sim;
    std::unique_ptr<TSerialPortInterface> port;
    std::vector<TSeen> seen;
    int noComms = 0;
    int channelsChanged = 0;
};

TEST_F(StreamOverPty, EveryHeaderFamilyArrivesAsSent)
{
    for (uint8_t code : {StreamDAXOII, StreamDAXO3, StreamDX2SX, StreamDAXOM, StreamDX2SX2,
                         StreamDX2SL, StreamDXSX10, StreamDAXO3i}) {
        SCOPED_TRACE(StreamHeaderByCode(code)->Text);
        TStreamFormat format;
        format.HeaderCode = code;
        format.ChannelMask = 0x3FF | (1u << 23) | (1u << 28);
        format.CANMask = 0x0000000Fu;
        format.RateHz = 50;
        TStreamGenerator *gen = Start(format, 5, 20);
        ASSERT_NE(gen, nullptr);
        seen.clear();
        ASSERT_TRUE(WaitUntil([&] { return seen.size() >= 25; }, 5000));
        EXPECT_EQ(comms.MainCRCErrors + comms.CANCRCErrors, 0u);
        EXPECT_EQ(GlobalVariables->DAXOType.UnitType, StreamHeaderByCode(code)->UnitType);
        int previous = -1;
        for (const TSeen &s : seen) {
            const int index = IndexOf(s, format.RateHz);
            EXPECT_EQ(index, previous < 0 ? index : previous + 1); // none lost, none repeated
            previous = index;
            const TStreamSample sent = gen->SyntheticSample(index);
            EXPECT_NEAR(s.Latitude, sent.Latitude, 0.6e-5);
            EXPECT_NEAR(s.Longitude, sent.Longitude, 0.6e-5);
            EXPECT_NEAR(s.SpeedKnots, sent.SpeedKnots, 0.006);
            EXPECT_NEAR(s.Heading, sent.Heading, 0.006);
            EXPECT_NEAR(s.Channel1, sent.CANValues[0], std::fabs(sent.CANValues[0]) * 1e-5);
            EXPECT_NEAR(s.Channel4, sent.CANValues[3], std::fabs(sent.CANValues[3]) * 1e-5);
        }
    }
}

TEST_F(StreamOverPty, GarbageAndAMidPacketStartResynchroniseWithinOnePacket)
{
    TStreamFormat format;
    format.RateHz = 20;
    TStreamGenerator *gen = Start(format, 10, 10, false);
    ASSERT_NE(gen, nullptr);
    // The tail of a packet, as when the port opens while the logger is mid-packet.
    const QByteArray first = gen->NextSample();
    sim->SendRaw(first.mid(first.size() / 3));
    gen->InjectGarbage(500);
    sim->SendRaw(gen->NextSample()); // index 1, behind 500 bytes of garbage
    sim->SendRaw(gen->NextSample()); // index 2
    ASSERT_TRUE(WaitUntil([&] { return seen.size() >= 2; }));
    Pump(50);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(IndexOf(seen[0], 20), 1);
    EXPECT_EQ(IndexOf(seen[1], 20), 2);
    EXPECT_EQ(comms.MainCRCErrors + comms.CANCRCErrors, 0u);

    // A damaged packet costs its own sample and no other.
    gen->InjectDroppedByte();
    sim->SendRaw(gen->NextSample()); // index 3
    sim->SendRaw(gen->NextSample()); // index 4
    ASSERT_TRUE(WaitUntil([&] { return seen.size() >= 3; }));
    Pump(50);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(IndexOf(seen[2], 20), 4);
    EXPECT_EQ(comms.MainCRCErrors, 1u);
}

TEST_F(StreamOverPty, LiveWindowsFallingBehindABurstReachTheBufferFullThreshold)
{
    TStreamFormat format;
    format.RateHz = 100;
    TStreamGenerator *gen = Start(format, 10, 10, false);
    ASSERT_NE(gen, nullptr);
    comms.SetPortKind(3); // the loggers' own USB port: full at 6144 bytes
    int full = 0;
    int32_t peak = 0;
    receiver.Receivers.BufferFull = [&] {
        ++full;
        peak = std::max(peak, comms.BytesWaiting);
    };
    // Live windows that take a while to draw each sample.
    QObject::connect(&TMessageHub::Instance(), &TMessageHub::NewSample, &context, [&] {
        peak = std::max(peak, comms.BytesWaiting);
        QThread::usleep(300);
    });
    QByteArray burst;
    size_t samples = 0;
    for (; burst.size() < 24 * 1024; ++samples)
        burst += gen->NextSample();
    sim->SendRaw(burst);
    ASSERT_TRUE(WaitUntil([&] { return seen.size() + size_t(full) >= samples; }, 10000));
    EXPECT_GT(full, 0) << "the backlog peaked at " << peak << " bytes";
    EXPECT_EQ(seen.size() + size_t(full), samples); // each sample once, shown or skipped
    EXPECT_EQ(comms.MainCRCErrors + comms.CANCRCErrors, 0u);

    // Caught up: the next sample reaches the live windows again.
    full = 0;
    const size_t before = seen.size();
    sim->SendRaw(gen->NextSample());
    ASSERT_TRUE(WaitUntil([&] { return seen.size() > before; }));
    EXPECT_EQ(full, 0);
    EXPECT_LT(comms.BytesWaiting, comms.BufferFullThreshold);
}

TEST_F(StreamOverPty, TwoSecondsOfSilenceSendNoComms)
{
    TStreamFormat format;
    format.RateHz = 20;
    ASSERT_NE(Start(format, 50, 50), nullptr);
    // The silence is timed from the last sample decoded rather than from when the test stops
    // the logger: on a loaded machine the two may lie far apart, and a fixed wait followed by
    // "no message yet" would race the receiver's own two seconds.
    QElapsedTimer sinceSample;
    qint64 silenceReported = -1;
    QObject::connect(&TMessageHub::Instance(), &TMessageHub::NewSample, &context,
                     [&] { sinceSample.start(); });
    QObject::connect(&TMessageHub::Instance(), &TMessageHub::NoComms, &context, [&] {
        if (silenceReported < 0)
            silenceReported = sinceSample.elapsed();
    });
    ASSERT_TRUE(WaitUntil([&] { return seen.size() >= 3; }));
    EXPECT_EQ(receiver.SilenceInterval(), 2000);
    sim->Faults().Silent = true;
    ASSERT_TRUE(WaitUntil([&] { return noComms == 1; }));
    EXPECT_GE(silenceReported, 1900);
    EXPECT_EQ(comms.CANPacketsSeen, 0);
    EXPECT_EQ(comms.PacketsSinceSilence, 0);

    // The stream resumes; the samples flow again without a further message.
    sim->Faults().Silent = false;
    const size_t before = seen.size();
    ASSERT_TRUE(WaitUntil([&] { return seen.size() >= before + 3; }));
    EXPECT_EQ(noComms, 1);
}

TEST_F(StreamOverPty, EleventhMainPacketStartsTheSetupReadOutsideTelemetryMode)
{
    for (bool telemetry : {false, true}) {
        SCOPED_TRACE(telemetry ? "telemetry mode" : "logger mode");
        comms.StreamReady = 0;
        comms.ReadStartValues(telemetry);
        comms.PacketsSinceSilence = 0;
        channelsChanged = 0;
        TFakeLoggerSetup setup(setupSeams);
        int quietOK = 0;
        setup.OnRead = [&] {
            EXPECT_EQ(seen.size(), 10u); // ten samples decoded before
            // What every set-up read does around its own exchanges: a command session with
            // the logger quiet, then the stream restarted.
            comms.SetCommandSession(1);
            quietOK += commands.SetCommandMode(1);
            EXPECT_FALSE(sim->Streaming());
            quietOK += commands.SetCommandMode(0);
            comms.SetCommandSession(0);
            comms.StreamReady = 1; // the names were read
        };
        TStreamFormat format;
        format.RateHz = 50;
        ASSERT_NE(Start(format, 10, 20), nullptr);
        seen.clear();
        ASSERT_TRUE(WaitUntil([&] { return seen.size() >= 20; }, 8000));
        EXPECT_EQ(setup.Modes.size(), telemetry ? 0u : 1u);
        EXPECT_EQ(quietOK, telemetry ? 0 : 2);
        EXPECT_EQ(channelsChanged, telemetry ? 0 : 1);
        EXPECT_EQ(comms.StreamReady, 1);
        // The session's replies never reached the decoder: no damaged packet was seen.
        EXPECT_EQ(comms.MainCRCErrors + comms.CANCRCErrors, 0u);
        if (!telemetry) {
            // The eleventh packet's sample and those of the quiet spell are missing; the next
            // whole sample after it is decoded.
            EXPECT_GT(IndexOf(seen[10], 50), IndexOf(seen[9], 50));
        }
    }
}

TEST_F(StreamOverPty, HundredHertzForSixtySimulatedSecondsLosesNoSample)
{
    TStreamFormat format;
    format.RateHz = 100;
    format.ChannelMask = 0x3FF | (1u << 16) | (1u << 17) | (1u << 23) | (1u << 24);
    format.CANMask = 0xFF;
    // Logger time runs 50 times faster than the clock: 100 ms of stream every 2 ms.
    ASSERT_NE(Start(format, 2, 100), nullptr);
    const size_t samples = 60 * 100;
    ASSERT_TRUE(WaitUntil([&] { return seen.size() >= samples; }, 60000))
        << seen.size() << " samples";
    sim->SetStreaming(false);
    EXPECT_EQ(comms.MainCRCErrors + comms.CANCRCErrors, 0u);
    for (size_t i = 0; i < samples; ++i)
        ASSERT_EQ(IndexOf(seen[i], 100), int(i)) << "sample " << i;
    EXPECT_EQ(noComms, 0);
}

} // namespace
