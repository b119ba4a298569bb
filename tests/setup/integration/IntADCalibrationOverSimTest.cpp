// Calibration of the internal A/D inputs against the simulated DX3: the readings the logger
// reports, the limits, what lands in its memory byte by byte, a write that fails part-way and
// an input whose readings cannot give a gain.
#include "../../link/integration/SimFixture.h"
#include "setup/IntADCalibration.h"

#include <cstring>

namespace
{
class IntADCalibrationOverSim : public SimFixture
{
protected:
    IntADCalibrationOverSim()
    {
        Sim.SetStreaming(false);
        Comms.SetLoggerType(&Type);
    }
    void Report(const TIntADReadings &readings)
    {
        for (size_t i = 0; i < readings.size(); ++i)
            Sim.Setup().CalibrationReadings[i] = readings[i] * 500.0;
    }
    double Stored(uint32_t address)
    {
        const QByteArray bytes = Sim.Memory(address, 8);
        double value;
        std::memcpy(&value, bytes.constData(), 8);
        return value;
    }
};
} // namespace

TEST_F(IntADCalibrationOverSim, ReadingsAreCheckedAndGainAndOffsetStoredPerInput)
{
    TCommsSetupLink link(Comms);
    TIntADCalibration calibration(link);
    EXPECT_TRUE(calibration.Supported());

    // Exactly on the 5-volt limits passes; one above fails.
    const TIntADReadings r5{702992, 841525, 841526, 780000};
    Report(r5);
    const auto read5 = calibration.Measure();
    ASSERT_TRUE(read5) << calibration.Error.toStdString();
    EXPECT_EQ(*read5, r5);
    EXPECT_EQ(IntADPasses(*read5, false), (std::array<bool, 4>{true, true, false, true}));

    const TIntADReadings r12{1700000, 1750000, 1800000, 1859999};
    Report(r12);
    const auto read12 = calibration.Measure();
    ASSERT_TRUE(read12);
    EXPECT_EQ(IntADPasses(*read12, true), (std::array<bool, 4>{true, true, true, false}));

    Sim.ClearWriteTrace();
    int steps = 0;
    const auto written = calibration.Write(5.0, 12.0, *read5, *read12, [&steps] { ++steps; });
    EXPECT_TRUE(written.Complete);
    EXPECT_EQ(steps, 64);
    ASSERT_EQ(Sim.WriteTrace().size(), 64);
    for (const TSimWrite &w : Sim.WriteTrace())
        EXPECT_EQ(w.Length, 1) << "the logger takes its calibration a byte at a time";
    for (int ch = 0; ch < 4; ++ch) {
        const double gain = 7.0 / ((*read12)[size_t(ch)] - (*read5)[size_t(ch)]);
        EXPECT_DOUBLE_EQ(Stored(IntAD::GainAddress(ch)), gain) << ch;
        EXPECT_DOUBLE_EQ(Stored(IntAD::OffsetAddress(ch)), 5.0 - (*read5)[size_t(ch)] * gain) << ch;
    }
}

TEST_F(IntADCalibrationOverSim, RefusalsAndFailedWritesStopWithoutClaimingSuccess)
{
    TCommsSetupLink link(Comms);
    TIntADCalibration calibration(link);
    Sim.Setup().CalibrationStarts = false;
    EXPECT_FALSE(calibration.Measure());
    EXPECT_EQ(calibration.Error, QStringLiteral("Calibration Failed"));
    Sim.Setup().CalibrationStarts = true;

    // Equal readings give no gain: that input keeps what it had; the others are written.
    const TIntADReadings r5{780000, 780000, 780000, 780000};
    const TIntADReadings r12{1770000, 780000, 1770000, 1770000};
    Sim.SetMemory(IntAD::GainAddress(1), QByteArray(8, char(0x5A)));
    Sim.ClearWriteTrace();
    auto written = calibration.Write(5.0, 12.0, r5, r12);
    EXPECT_TRUE(written.Complete);
    EXPECT_EQ(written.Refused, (std::array<bool, 4>{false, true, false, false}));
    EXPECT_EQ(Sim.Memory(IntAD::GainAddress(1), 8), QByteArray(8, char(0x5A)));
    EXPECT_EQ(Sim.WriteTrace().size(), 48);

    // A write that fails stops the rest: nothing after it is sent.
    Sim.ClearWriteTrace();
    Sim.Faults().BadCRCReplies = 1000;
    written = calibration.Write(5.0, 12.0, r5, r12);
    Sim.Faults().BadCRCReplies = 0;
    EXPECT_FALSE(written.Complete);
    EXPECT_FALSE(calibration.Error.isEmpty());
    EXPECT_LE(Sim.WriteTrace().size(), 1);
}
