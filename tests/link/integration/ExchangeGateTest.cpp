// One exchange at a time: an exchange started from the event loop while another waits for its
// reply is refused, sends nothing, and leaves the waiting one its reply.
#include "SimFixture.h"

#include "link/FrameBuilders.h"

TEST_F(SimFixture, AnExchangeStartedDuringAnothersWaitIsRefused)
{
    Sim.SetStreaming(false);
    Sim.SetMemory(300, Hex("0102030405"));
    Sim.SetMemory(400, Hex("AABB"));
    Sim.Faults().ReplyDelayMs = 60;
    QByteArray nested = "untouched";
    // Some dialog polling the logger while the read waits. It asks once the logger has the
    // read's frame, not after a fixed time: on a loaded machine a timer may fire only after
    // the delayed reply has already ended the read.
    QObject::connect(
        &Sim, &TLoggerSim::FrameReceived, &Sim,
        [&] { nested = Comms.ReadMemory(DaxoFrames::AddressBytes(400), 2); },
        Qt::SingleShotConnection);
    const QByteArray outer = Comms.ReadMemory(DaxoFrames::AddressBytes(300), 5);
    EXPECT_EQ(outer, Hex("0102030405"));
    EXPECT_TRUE(nested.isEmpty());
    EXPECT_EQ(Comms.RefusedExchanges(), 1);
    ASSERT_EQ(Sim.Frames().size(), 1);
    EXPECT_EQ(Sim.Frames()[0], DaxoFrames::BlockReadFrame(300, 5, Comms.CRCPolynomial()));
    EXPECT_TRUE(Notes.Notices.isEmpty());

    // Once nothing waits, the same read goes through, and a write's own status read (an
    // exchange inside the exchange) is not refused.
    EXPECT_EQ(Comms.ReadMemory(DaxoFrames::AddressBytes(400), 2), Hex("AABB"));
    EXPECT_EQ(Comms.WriteMemory(DaxoFrames::AddressBytes(500), Hex("01"), 1), 1);
    EXPECT_EQ(Comms.RefusedExchanges(), 1);
}
