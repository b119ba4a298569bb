// The simulated logger's speed outputs: where each logger keeps them, the test-mode and
// debug-velocity commands, and the volts and hertz a meter would read from the blocks the
// program wrote, so the output windows' tests can check what the outputs really do.
#include "LoggerSim.h"
#include "setup/NumberedCommands.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
QByteArray Le32(uint32_t v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

QByteArray Le16(uint16_t v)
{
    return Le32(v).left(2);
}

QByteArray Single(float value)
{
    uint32_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    return Le32(raw);
}

// A logger of that unit type and hardware revision, with its outputs' blocks empty.
struct SimLogger {
    explicit SimLogger(uint8_t unitType, uint8_t hardwareRevision = 1)
    {
        Sim.SetIdentity(QByteArray(1, char(unitType)) + "A012345");
        Sim.Setup().HardwareRevision = hardwareRevision;
    }
    void Force(uint16_t hundredthsOfAKnot)
    {
        ASSERT_TRUE(Sim.Outputs().TakeCommand(NumberedCommands::OutputConfigureMode,
                                              QByteArray(1, char(0xFF))));
        ASSERT_TRUE(Sim.Outputs().TakeCommand(NumberedCommands::DebugVelocity,
                                              QByteArray(1, char(hundredthsOfAKnot >> 8)) +
                                                  char(hundredthsOfAKnot & 0xFF)));
    }
    TLoggerSim Sim;
};
} // namespace

TEST(OutputSim, EachLoggerKeepsItsOutputsWhereTheProgramLooks)
{
    using K = TSimOutputLayout::TKind;
    const struct {
        uint8_t UnitType;
        uint8_t Revision;
        K Kind;
        uint32_t Analogue;
        uint32_t Frequency;
        uint32_t Clock;
        uint32_t MaxCount;
        double FullScale;
    } cases[] = {
        {2, 1, K::Older, 144, 132, 40000000, 16777215, 65535.0},
        {2, 0, K::Older, 119, 107, 14745600, 65536, 4095.0},
        {16, 1, K::Older, 144, 132, 40000000, 16777215, 65535.0},
        {22, 0, K::DX3, 3898, 132, 40000000, 16777215, 65535.0},
        {36, 0, K::Records, 448, 480, 40000000, 16777215, 65535.0},
        {48, 1, K::Records, 448, 480, 40000000, 16777215, 65535.0},
    };
    for (const auto &c : cases) {
        const TSimOutputLayout layout = TSimOutputLayout::For(c.UnitType, c.Revision);
        EXPECT_EQ(layout.Kind, c.Kind) << int(c.UnitType);
        EXPECT_EQ(layout.Analogue, c.Analogue) << int(c.UnitType);
        EXPECT_EQ(layout.Frequency, c.Frequency) << int(c.UnitType);
        EXPECT_EQ(layout.Clock, c.Clock) << int(c.UnitType);
        EXPECT_EQ(layout.MaxCount, c.MaxCount) << int(c.UnitType);
        EXPECT_EQ(layout.AnalogueFullScale, c.FullScale) << int(c.UnitType);
    }
}

TEST(OutputSim, ModeAndDebugVelocityCommandsAreTakenAndLogged)
{
    TSimOutputs outputs;
    namespace C = NumberedCommands;
    EXPECT_TRUE(outputs.TakeCommand(C::OutputConfigureMode, QByteArray(1, char(0xFF))));
    EXPECT_TRUE(outputs.TestMode);
    EXPECT_TRUE(outputs.TakeCommand(C::DebugVelocity, QByteArray("\x15\x18", 2)));
    EXPECT_EQ(outputs.DebugVelocity, 5400);
    // Another mode value is acknowledged but changes nothing.
    EXPECT_TRUE(outputs.TakeCommand(C::OutputConfigureMode, QByteArray(1, char(7))));
    EXPECT_TRUE(outputs.TestMode);
    EXPECT_TRUE(outputs.TakeCommand(C::OutputConfigureMode, QByteArray(1, '\0')));
    EXPECT_FALSE(outputs.TestMode);
    EXPECT_FALSE(outputs.TakeCommand(C::DebugVelocity, QByteArray(1, '\0')));
    EXPECT_EQ(outputs.ModeCommands, (QList<uint8_t>{0xFF, 7, 0}));
    EXPECT_EQ(outputs.VelocityCommands, (QList<uint16_t>{5400}));
}

TEST(OutputSim, OlderOutputsFollowTheDebugVelocityOnlyInTestMode)
{
    // 400 pulses per metre and 5 V at 400 km/h, as the configuration dialog encodes them.
    const struct {
        uint8_t Revision;
        uint32_t Analogue;
        uint32_t AnalogueScale;
        uint32_t Frequency;
        uint32_t Divisor;
        uint32_t Scale;
        uint16_t MinRaw;
        double HertzAt100;
    } cases[] = {
        // 40 MHz: half period 1800 ticks at 100 km/h.
        {1, 144, 65536, 132, 4286520000u, 441, 15, 40000000.0 / 3600.0},
        // 14.7456 MHz: 663 ticks, the coarser counter's nearest.
        {0, 119, 1048829, 107, 4292650598u, 1198, 54, 14745600.0 / 1326.0},
    };
    for (const auto &c : cases) {
        SimLogger logger(2, c.Revision);
        TLoggerSim &sim = logger.Sim;
        sim.SetMemory(c.Analogue, Le32(198859) + Le32(c.AnalogueScale) + Le16(1) + Le16(21598));
        sim.SetMemory(c.Frequency, Le32(c.Divisor) + Le32(c.Scale) + Le16(c.MinRaw) + Le16(21598));
        sim.Outputs().LiveSpeedKmh = 200.0;
        EXPECT_NEAR(sim.Outputs().Volts(1), 2.5, 0.001) << "the live speed out of test mode";

        logger.Force(5400); // 100 km/h
        EXPECT_NEAR(sim.Outputs().Volts(1), 1.25, 0.001) << int(c.Revision);
        EXPECT_DOUBLE_EQ(sim.Outputs().Hertz(1), c.HertzAt100) << int(c.Revision);
        EXPECT_NEAR(sim.Outputs().Hertz(1), 400 * 100 / 3.6, 12.0);
        // Above the top the analogue output stays at 5 V.
        logger.Force(30000);
        EXPECT_DOUBLE_EQ(sim.Outputs().Volts(1), 5.0);
        // Below the minimum speed there are no pulses.
        logger.Force(uint16_t(c.MinRaw - 1));
        EXPECT_EQ(sim.Outputs().Hertz(1), 0.0);
        // One analogue and one pulse output only.
        EXPECT_EQ(sim.Outputs().Volts(2), 0.0);
        EXPECT_EQ(sim.Outputs().Hertz(2), 0.0);
    }
}

TEST(OutputSim, OlderPulsesStopWhenTheCounterOverflows)
{
    // 16-bit counter: 4292650598 / (1198 x s) must stay within 65536.
    SimLogger logger(2, 0);
    logger.Sim.SetMemory(107, Le32(4292650598u) + Le32(1198) + Le16(1) + Le16(21598));
    logger.Force(55);
    EXPECT_GT(logger.Sim.Outputs().Hertz(1), 0.0);
    logger.Force(54);
    EXPECT_EQ(logger.Sim.Outputs().Hertz(1), 0.0);
}

TEST(OutputSim, DX3AnalogueOutputsFollowTheirForcedValueOrTheirSource)
{
    SimLogger logger(22);
    TLoggerSim &sim = logger.Sim;
    // Output 1: velocity, 5 V at 53.9957 knots; output 2: heading, -180..180 degrees.
    const float gain1 = float(5.0 / (100.0 / 1.852));
    sim.SetMemory(3898, Single(gain1) + Single(0.0f) + Single(0.0f) + char(4));
    sim.SetMemory(3911, Single(5.0f / 360.0f) + Single(2.5f) + Single(0.0f) + char(5));
    sim.Outputs().LiveSources[1] = 90.0; // heading
    logger.Force(2700);                  // 27 knots
    EXPECT_NEAR(sim.Outputs().Volts(1), 27.0 * gain1, 1e-5);
    EXPECT_NEAR(sim.Outputs().Volts(2), 3.75, 1e-5);

    sim.SetMemory(3906, Single(float(100.0 / 1.852)));
    EXPECT_NEAR(sim.Outputs().Volts(1), 5.0, 1e-5);
    sim.SetMemory(3906, Single(200.0f));
    EXPECT_DOUBLE_EQ(sim.Outputs().Volts(1), 5.0) << "clipped at the top";
    sim.SetMemory(3919, Single(-720.0f));
    EXPECT_DOUBLE_EQ(sim.Outputs().Volts(2), 0.0) << "clipped at the bottom";
    EXPECT_EQ(sim.Outputs().Hertz(2), 0.0) << "one pulse output";
}

TEST(OutputSim, SensorRecordsSpanPlusMinusFiveVoltsAndPulseFromTheirForcedValues)
{
    SimLogger logger(41);
    TLoggerSim &sim = logger.Sim;
    // Analogue 1 and 2: slip angle (source 3), -180 at -5 V and 180 at +5 V.
    for (uint32_t at : {448u, 464u})
        sim.SetMemory(at, Single(5.0f / 360.0f) + Single(2.5f) + Single(0.0f) + Le32(3));
    // Pulse 1: speed at 400 pulses per metre; pulse 2: slip angle at 10 pulses per degree.
    sim.SetMemory(480, Le32(4294800000u) + Le32(23860) + Single(0.50004f) + Single(400.0f) +
                           Single(0.0f) + Le32(0));
    sim.SetMemory(504, Le32(4294800000u) + Le32(23860) + Single(1.0f) + Single(90.0f) +
                           Single(0.0f) + Le32(3));

    EXPECT_NEAR(sim.Outputs().Volts(1), 0.0, 1e-6) << "zero slip angle is 0 V";
    sim.SetMemory(448 + 8, Single(36.0f));
    sim.SetMemory(464 + 8, Single(-180.0f));
    EXPECT_NEAR(sim.Outputs().Volts(1), 1.0, 1e-5);
    EXPECT_NEAR(sim.Outputs().Volts(2), -5.0, 1e-5);

    EXPECT_EQ(sim.Outputs().Hertz(1), 0.0) << "standing still";
    sim.SetMemory(480 + 16, Single(100.0f));
    EXPECT_DOUBLE_EQ(sim.Outputs().Hertz(1), 40000000.0 / 3600.0);
    sim.Outputs().LiveSources[3] = 0.5;
    EXPECT_EQ(sim.Outputs().Hertz(2), 0.0) << "below the record's minimum";
    sim.SetMemory(504 + 16, Single(10.0f));
    EXPECT_DOUBLE_EQ(sim.Outputs().Hertz(2), 40000000.0 / 36000.0);
}

TEST(OutputSim, DX3EngineNamesTheIdentifierOfACommandThatCarriesOne)
{
    TGpsEngineSim engine;
    engine.SetLanguage(TGpsEngineSim::TLanguage::Percent);
    EXPECT_EQ(*engine.Answer("  %GO%em,,jps{/NP}:0.05"), QByteArray("RE004%GO%\r\n"));
    EXPECT_EQ(*engine.Answer("  %Stop!%dm"), QByteArray("RE007%Stop!%\r\n"));
    EXPECT_EQ(*engine.Answer("%%set,raw/dopp/smi,3"), QByteArray("RE002%%\r\n"));
}
