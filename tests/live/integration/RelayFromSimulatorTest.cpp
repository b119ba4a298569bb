// The relay end to end: the simulated logger streams on a pseudo-terminal, the program's
// receiver decodes it and the relay sends one main packet in every SkipCount + 1 over loopback
// TCP to a second set of live values, which then hold what the logger sent.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../../link/LinkTestSupport.h"
#include "../../link/LiveModel.h"
#include "../BuildNetworkModule.h"
#include "LoggerSim.h"
#include "StreamGenerator.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/SerialPort.h"
#include "link/StreamReceiver.h"
#include "live/TelemetryRelay.h"

namespace
{

TEST(RelayFromSimulator, ReceiverHoldsWhatTheLoggerSent)
{
    const TBuildNetworkModule module;
    TComms sending, receiving;
    CreateLiveModel(&sending);
    Comms = &sending;
    TDAXO_Comms commands;
    commands.SetDelayScale(0.2);
    TStreamReceiver stream(sending, *GlobalVariables);
    stream.AttachTo(commands);

    TRelayReceiver relayIn(receiving);
    // Port 0 lets the system pick a free port, which Port() then reports to the sender.
    ASSERT_TRUE(relayIn.Listen(QStringLiteral("127.0.0.1"), 0));
    TRelaySender relayOut(sending);
    // A skip count of 1 sends one main packet in every two.
    relayOut.SetSkipCount(1);
    ASSERT_TRUE(relayOut.ConnectTo(QStringLiteral("127.0.0.1"), relayIn.Port()));
    // Both ends must be connected before streaming starts, or the first relayed packets would have
    // nowhere to go.
    ASSERT_TRUE(WaitUntil([&] { return relayOut.Active() && relayIn.ConnectionCount() == 1; }));

    std::vector<double> relayedTimes; // every main packet the sending side decoded
    // Records the time of every decoded main packet, relayed or skipped, so each received sample
    // can be matched to its place in the sequence.
    stream.Receivers.RelayMainPacket = [&] {
        relayedTimes.push_back(sending.Time);
        relayOut.RelayMainPacket();
    };
    struct TGot {
        double Time, Latitude, Longitude, SpeedKnots;
        uint8_t Satellites;
    };
    std::vector<TGot> got;
    relayIn.SampleDecoded = [&] {
        got.push_back({receiving.Time, receiving.Latitude, receiving.Longitude,
                       receiving.SpeedKnots, receiving.Satellites});
    };

    TStreamFormat format;
    format.HeaderCode = StreamDAXO3;
    format.ChannelMask = 0x3FF;
    format.RateHz = 50;
    auto sim = std::make_unique<TLoggerSim>(format.Polynomial);
    ASSERT_TRUE(sim->Start());
    auto source = std::make_unique<TStreamGenerator>(format);
    const TStreamGenerator *gen = source.get();
    sim->SetStreamSource(std::move(source));
    sim->SetStreamTiming(5, 20);
    auto port = TSerialPortFactory::Create();
    ASSERT_TRUE(port->Open(sim->PortName()));
    commands.SetPort(port.get());
    stream.PortStateChanged();

    ASSERT_TRUE(WaitUntil([&] { return got.size() >= 20; }, 5000));
    sim->SetStreaming(false);
    Pump(100);
    commands.SetPort(nullptr);

    // With one packet in two sent, received k matches decoded 2k. For example, 20 received need
    // decoded indexes up to 38, so at least 39 entries.
    ASSERT_GE(relayedTimes.size(), 2 * got.size() - 1);
    for (size_t k = 0; k < got.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(got[k].Time, relayedTimes[2 * k], 0.0051) << "one in every two is sent";
        // Turns the received time back into a sample index, taking the generator's samples as
        // starting at 12:00 (43200 s). At 50 Hz, 43200.5 s gives index 25.
        const int index = int(std::lround((got[k].Time - 12 * 3600.0) * format.RateHz));
        const TStreamSample sent = gen->SyntheticSample(index);
        EXPECT_NEAR(got[k].Latitude, sent.Latitude, 1.1e-5);
        EXPECT_NEAR(got[k].Longitude, sent.Longitude, 1.1e-5);
        EXPECT_NEAR(got[k].SpeedKnots, sent.SpeedKnots, 0.011);
        // Satellites must match exactly; the other fields are compared within small tolerances.
        EXPECT_EQ(got[k].Satellites, sent.Satellites);
    }
    // Clears the global pointer and closes the port before destroying the simulator.
    Comms = nullptr;
    port.reset();
    sim.reset();
    DestroyGlobalVariables();
}

} // namespace
