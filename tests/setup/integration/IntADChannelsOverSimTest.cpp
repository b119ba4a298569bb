// The internal A/D channel records and live values against the simulated DX3.
#include "../../link/integration/SimFixture.h"
#include "setup/IntADChannels.h"

TEST_F(SimFixture, IntADChannelRecordsRoundTripThroughLoggerMemory)
{
    Sim.SetStreaming(false);
    Comms.SetLoggerType(&Type);
    TCommsSetupLink link(Comms);
    TIntADChannel record;
    record.Scale = 2.5f;
    record.Offset = -1.25f;
    record.Name = QStringLiteral("Oil");
    record.Units = QStringLiteral("bar_abs_long");
    Sim.ClearWriteTrace();
    ASSERT_TRUE(WriteIntADChannel(link, 2, record));
    // Channel 2's record lies at 4026; a 3-character name is padded with 7 zero bytes.
    ASSERT_EQ(Sim.WriteTrace().size(), 1);
    EXPECT_EQ(Sim.WriteTrace()[0].Address, 4026u);
    EXPECT_EQ(Sim.WriteTrace()[0].Length, 27);
    EXPECT_EQ(Sim.Memory(4034, 10), QByteArray("Oil\0\0\0\0\0\0\0", 10));
    const auto back = ReadIntADChannel(link, 2);
    ASSERT_TRUE(back);
    EXPECT_FLOAT_EQ(back->Scale, 2.5f);
    EXPECT_FLOAT_EQ(back->Offset, -1.25f);
    EXPECT_EQ(back->Name, QStringLiteral("Oil"));
    EXPECT_EQ(back->Units, QStringLiteral("bar_abs_l")) << "units keep 9 characters";

    Sim.Setup().InternalADValues = {1.5f, -2.0f, 0.0f, 12.25f};
    const auto values = ReadIntADValues(link);
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, (std::array<float, 4>{1.5f, -2.0f, 0.0f, 12.25f}));
}
