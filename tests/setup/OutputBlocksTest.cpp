// Where the speed outputs' blocks lie on each logger, and how they read into the model.
#include "FakeSetupLink.h"

#include "setup/OutputBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace
{
// Writes the low `width` bytes of value, least significant first; for example LeBytes(300, 2)
// gives 2C 01.
QByteArray LeBytes(uint32_t value, int width)
{
    QByteArray bytes;
    for (int i = 0; i < width; ++i)
        bytes.append(char(value >> (8 * i)));
    return bytes;
}

// Copies the float's bit pattern unchanged and writes it little-endian, the way the unit stores a
// single.
QByteArray F(float value)
{
    uint32_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    return LeBytes(raw, 4);
}

// Builds a 13-byte DX3 analogue record: gain, offset, a zero single and a one-byte source code
// (see the static_assert below).
QByteArray DX3Record(float gain, float offset, uint8_t code)
{
    return F(gain) + F(offset) + F(0.0f) + QByteArray(1, char(code));
}

// Builds a 16-byte analogue record: gain, offset, a zero word and the source as a signed 32-bit
// word.
QByteArray AnalogueRecord(float gain, float offset, int32_t source)
{
    return F(gain) + F(offset) + LeBytes(0, 4) + LeBytes(uint32_t(source), 4);
}

TUnitsOfMeasurement Units(uint8_t speed, uint8_t distance = DistanceMetres)
{
    TUnitsOfMeasurement units;
    units.SetSpeedUnit(speed);
    units.SetDistanceUnit(distance);
    return units;
}
} // namespace

// Each case maps a logger kind and the revision byte read from it to the revision returned, the
// four block addresses and the output clock. An address of 0 means the logger does not have that
// block. The two DX II rows differ only in their byte: 3 gives revision 1 with the 40000000 clock
// and blocks at 144/132, while 2 gives revision 0 with 14745600 and 119/107.
TEST(OutputBlocks, HardwareRevisionPlacesTheBlocksPerLogger)
{
    struct Case {
        const char *Name;
        TLoggerKind Kind;
        uint8_t Byte, Revision;
        int32_t Analogue, Frequency1, Frequency2, Analogue1;
        uint32_t Clock;
    };
    const Case cases[] = {
        {"DX3", {.Family = 1}, 7, 7, 144, 132, 0, 3898, 40000000},
        {"DX3SS", {.Family = 2}, 2, 2, 144, 132, 0, 3898, 40000000},
        {"ZOZ-UD", {.Family = 9, .UnitType = 30}, 3, 3, 144, 480, 504, 448, 40000000},
        {"SX", {.Family = 0, .UnitType = 39}, 4, 4, 144, 480, 504, 448, 40000000},
        {"newer DX II", {.Family = 0, .UnitType = 1}, 3, 1, 144, 132, 0, 0, 40000000},
        {"older DX II", {.Family = 0, .UnitType = 1}, 2, 0, 119, 107, 0, 0, 14745600},
        {"older Lite", {.Family = 3}, 0, 0, 119, 107, 0, 0, 14745600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TDAXO_Info info;
        // LocateOutputBlocks both returns the revision and writes the addresses and the clock into
        // info.
        EXPECT_EQ(OutputBlocks::LocateOutputBlocks(info, c.Kind, c.Byte), c.Revision);
        const TSetupTabInfo &tab = info.FSetupTabInfo;
        EXPECT_EQ(tab.FAnalogueOutput.FAddress, c.Analogue);
        EXPECT_EQ(tab.FFrequencyOutput1.FAddress, c.Frequency1);
        EXPECT_EQ(tab.FFrequencyOutput2.FAddress, c.Frequency2);
        EXPECT_EQ(tab.FAnalogueOutput1.FAddress, c.Analogue1);
        EXPECT_EQ(info.FOutputClock, c.Clock);
    }
}

// The fake link records each read as an address and length, so the list shows which blocks each
// logger reads and how wide they are. DX II's list has two entries, both reading the 12-byte block
// at 132.
TEST(OutputBlocks, EachLoggerReadsItsOutputBlocksWithTheirOwnWidths)
{
    struct Case {
        const char *Name;
        TLoggerKind Kind;
        QList<TTracedAccess> Reads; // analogue outputs, pulse outputs, older pulse block
    };
    const Case cases[] = {
        // Two 13-byte records end where the A/D calibration starts; the pulse output is
        // the 12-byte block that stops short of the Tx identifier at 158.
        {"DX3", {.Family = 1}, {{3898, 26}, {132, 12}, {132, 12}}},
        {"ZOZ-UD", {.Family = 9, .UnitType = 30}, {{448, 32}, {480, 48}, {480, 12}}},
        {"SL", {.Family = 0, .UnitType = 50}, {{448, 32}, {480, 48}, {480, 12}}},
        {"DX II", {.Family = 0, .UnitType = 1}, {{132, 12}, {132, 12}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TDAXO_Info info;
        // Placing the blocks must come first: the reader takes its addresses from info.
        OutputBlocks::LocateOutputBlocks(info, c.Kind, 1);
        TFakeSetupLink link;
        TOutputBlockReader reader(info, link, c.Kind, Units(SpeedKmh));
        reader.ReadOutputConfig(0);
        reader.ReadOutputConfig(1);
        reader.ReadOutputSettings(1);
        EXPECT_EQ(link.Reads, c.Reads);
        // Reading a configuration must never write to the unit.
        EXPECT_TRUE(link.Writes.isEmpty());
    }
    // Two 13-byte records from 3898 end at 3924, the boundary named in the DX3 case's comment.
    static_assert(3898 + 2 * OutputBlocks::DX3AnalogueRecordSize == 3924);
}

// Blocks never placed (no hardware revision read) are unknown: address 0 holds the firmware
// text, which would decode as outputs.
TEST(OutputBlocks, UnplacedBlocksAreNotRead)
{
    // Nothing calls LocateOutputBlocks here, so every block address is left at its initial value.
    const std::pair<const char *, TLoggerKind> kinds[] = {
        {"DX3", {.Family = 1}},
        {"ZOZ-UD", {.Family = 9, .UnitType = 30}},
        {"SL", {.Family = 0, .UnitType = 50}},
        {"DX II", {.Family = 0, .UnitType = 1}},
    };
    for (const auto &[name, kind] : kinds) {
        SCOPED_TRACE(name);
        TDAXO_Info info;
        // These sentinel values show whether a decode reached the model.
        info.FSetupTabInfo.FFrequencyOutput1.FDivisor = 7.0;
        info.FSetupTabInfo.FAnalogueOutput1.FValueAt5V = 42.0f;
        TFakeSetupLink link;
        // Gives address 0 bytes that would decode, so a read from an unplaced block would not fail
        // on its own.
        link.Poke(0, QByteArray("\x01"
                                "DX2 SX V04.10 B0412"));
        TOutputBlockReader reader(info, link, kind, Units(SpeedKmh));
        EXPECT_FALSE(reader.ReadOutputConfig(0));
        EXPECT_FALSE(reader.ReadOutputConfig(1));
        EXPECT_FALSE(reader.ReadOutputSettings(0));
        EXPECT_FALSE(reader.ReadOutputSettings(1));
        // All four calls must refuse without reading anything at all, not read and then discard.
        EXPECT_TRUE(link.Reads.isEmpty());
        EXPECT_EQ(info.FSetupTabInfo.FFrequencyOutput1.FDivisor, 7.0);
        EXPECT_EQ(info.FSetupTabInfo.FAnalogueOutput1.FValueAt5V, 42.0f);
    }
}

// The value at a voltage is (volts − offset) / gain. With "heading", that is (0 + 1) / 0.5 = 2 and
// (5 + 1) / 0.5 = 12. A gain of zero or NaN falls back to 0 and 1. For speed with gain 0.05 and
// offset −0.5 the values are 10 and 110 knots, which become 18.52 and 203.72 km/h. Heights of 2
// and 12 m become 6.5617 and 39.3701 ft. Codes 4, 5 and 6 give sources 0, 1 and 2, and code 12
// gives source 0 with its values left unconverted.
TEST(OutputBlocks, DX3AnalogueRecordsGiveTheValuesAtZeroAndFiveVolts)
{
    struct Case {
        const char *Name;
        float Gain, Offset;
        uint8_t Code;
        TUnitsOfMeasurement Units;
        float At0V, At5V;
        uint32_t Source;
    };
    const Case cases[] = {
        {"heading", 0.5f, -1.0f, 5, Units(SpeedKmh), 2.0f, 12.0f, 1},
        {"gain zero", 0.0f, 3.0f, 5, Units(SpeedKmh), 0.0f, 1.0f, 1},
        {"gain NaN", std::numeric_limits<float>::quiet_NaN(), 3.0f, 6, Units(SpeedKmh), 0.0f, 1.0f,
         2},
        // Speed is held in knots: 10..110 knots shown in km/h and in knots.
        {"speed km/h", 0.05f, -0.5f, 4, Units(SpeedKmh), 18.52f, 203.72f, 0},
        {"speed knots", 0.05f, -0.5f, 4, Units(SpeedKnots), 10.0f, 110.0f, 0},
        {"height in feet", 0.5f, -1.0f, 6, Units(SpeedKmh, DistanceFeet), 6.5617f, 39.3701f, 2},
        {"unknown code", 0.5f, -1.0f, 12, Units(SpeedKnots), 2.0f, 12.0f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TOP_ConfigDX3Analogue output;
        OutputBlocks::DecodeDX3Analogue(output, DX3Record(c.Gain, c.Offset, c.Code), c.Units);
        // A tolerance is needed because the unit conversions are done in floating point.
        EXPECT_NEAR(output.FValueAt0V, c.At0V, 1e-3);
        EXPECT_NEAR(output.FValueAt5V, c.At5V, 1e-3);
        EXPECT_EQ(output.FSource, c.Source);
    }
}

// The 16-byte layout decodes with the same formula, giving 2 and 12. A negative source word reads
// as source 0, and in mph the 12 is divided by 1.609344.
TEST(OutputBlocks, SixteenByteAnalogueRecordsHoldTheSourceAsAWord)
{
    TOP_ConfigDX3Analogue output;
    OutputBlocks::DecodeAnalogueRecord(output, AnalogueRecord(0.5f, -1.0f, 3), Units(SpeedKmh));
    EXPECT_FLOAT_EQ(output.FValueAt0V, 2.0f);
    EXPECT_FLOAT_EQ(output.FValueAt5V, 12.0f);
    EXPECT_EQ(output.FSource, 3u);
    OutputBlocks::DecodeAnalogueRecord(output, AnalogueRecord(0.5f, -1.0f, -2), Units(SpeedMph));
    EXPECT_EQ(output.FSource, 0u);
    EXPECT_NEAR(output.FValueAt5V, 12.0 / 1.609344, 1e-4);
}

// The first record goes to output 1 and the second to output 2. The second has gain 1, offset 0
// and code 9, so it gives source 5 and (5 − 0) / 1 = 5 at 5 V.
TEST(OutputBlocks, BothRecordsOfABlockReachBothOutputs)
{
    TDAXO_Info info;
    const TLoggerKind dx3{.Family = 1};
    OutputBlocks::LocateOutputBlocks(info, dx3, 1);
    TFakeSetupLink link;
    link.Poke(3898, DX3Record(0.5f, -1.0f, 5) + DX3Record(1.0f, 0.0f, 9));
    TOutputBlockReader reader(info, link, dx3, Units(SpeedKmh));
    ASSERT_TRUE(reader.ReadOutputConfig(0));
    EXPECT_EQ(info.FSetupTabInfo.FAnalogueOutput1.FSource, 1u);
    EXPECT_EQ(info.FSetupTabInfo.FAnalogueOutput2.FSource, 5u);
    EXPECT_FLOAT_EQ(info.FSetupTabInfo.FAnalogueOutput2.FValueAt5V, 5.0f);

    const TLoggerKind zoz{.Family = 9, .UnitType = 30};
    OutputBlocks::LocateOutputBlocks(info, zoz, 1);
    // Two 24-byte pulse records at 480: divisor, scale, minimum and maximum speed as singles, a
    // zero word and the source. Together they are the 48-byte read the ZOZ-UD makes.
    link.Poke(480, LeBytes(1000, 4) + LeBytes(20, 4) + F(1.5f) + F(250.0f) + LeBytes(0, 4) + LeBytes(2, 4) +
                       LeBytes(3000, 4) + LeBytes(40, 4) + F(0.0f) + F(99.0f) + LeBytes(0, 4) + LeBytes(7, 4));
    // A new reader is needed after the blocks are relocated for the other logger kind.
    TOutputBlockReader zozReader(info, link, zoz, Units(SpeedKmh));
    ASSERT_TRUE(zozReader.ReadOutputConfig(1));
    const TOP_ConfigFrequency &first = info.FSetupTabInfo.FFrequencyOutput1;
    const TOP_ConfigFrequency &second = info.FSetupTabInfo.FFrequencyOutput2;
    EXPECT_EQ(first.FDivisor, 1000.0);
    EXPECT_EQ(first.FScale, 20.0);
    EXPECT_FLOAT_EQ(first.FMinSpeed, 1.5);
    EXPECT_FLOAT_EQ(first.FMaxSpeed, 250.0);
    EXPECT_EQ(first.FSource, 2);
    EXPECT_EQ(second.FDivisor, 3000.0);
    EXPECT_EQ(second.FSource, 7);
}

TEST(OutputBlocks, ErasedRealsOfAPulseRecordReadAsZero)
{
    // Unit memory never written holds all ones, which as a single is not a number: the output
    // windows would show "nan" for it, and a configuration file would save it. Numbers, even
    // odd ones, are kept as read, so an untouched Apply writes them back unchanged.
    struct TCase {
        const char *What;
        QByteArray Min, Max;
        double MinSpeed, MaxSpeed;
    } const cases[] = {
        {"erased", LeBytes(0xFFFFFFFF, 4), LeBytes(0xFFFFFFFF, 4), 0.0, 0.0},
        {"infinite", F(std::numeric_limits<float>::infinity()),
         F(-std::numeric_limits<float>::infinity()), 0.0, 0.0},
        {"numbers", F(0.1f), F(-3.0f), double(0.1f), -3.0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        TOP_ConfigFrequency pulse;
        // The divisor sits near the top of the 32-bit range, and a double holds it exactly, so
        // EXPECT_EQ works.
        OutputBlocks::DecodeFrequencyRecord(pulse, LeBytes(4294800000u, 4) + LeBytes(23860, 4) +
                                                       c.Min + c.Max + LeBytes(0, 4) +
                                                       LeBytes(1, 4));
        EXPECT_EQ(pulse.FMinSpeed, c.MinSpeed);
        EXPECT_EQ(pulse.FMaxSpeed, c.MaxSpeed);
        EXPECT_EQ(pulse.FDivisor, 4294800000.0);
        EXPECT_EQ(pulse.FSource, 1);
        // The derived top frequency must come out finite even when both speeds were read as zero.
        OutputBlocks::DeriveRecordPulseRate(pulse, OutputBlocks::FastOutputClock);
        EXPECT_TRUE(std::isfinite(pulse.FMaxFrequency));
    }
}

// An older block is divisor (4 bytes), scale (4), minimum raw (2) and maximum raw (2). Raw speeds
// are hundredths of a knot: 1000 → 10 knots → 18.52 km/h, and 5000 → 92.6 km/h. Zero and all-ones
// fields take the defaults checked here: divisor 198850 for the analogue block, and 4283891712,
// 269 and 400.01 for the pulse block.
TEST(OutputBlocks, OlderBlockFieldsOfZeroOrAllOnesTakeTheOutputsDefaults)
{
    TOP_Config analogue;
    // Divisor 0: only the divisor takes its default.
    OutputBlocks::DecodeOlderBlock(analogue, 0, LeBytes(0, 4) + LeBytes(500, 4) + LeBytes(1000, 2) + LeBytes(5000, 2));
    EXPECT_EQ(analogue.FDivisor, 198850.0);
    EXPECT_EQ(analogue.FScale, 500.0);
    EXPECT_DOUBLE_EQ(analogue.FMinSpeed, 18.52);
    EXPECT_DOUBLE_EQ(analogue.FMaxSpeed, 92.6);
    // The raw speeds are kept as read alongside the converted ones.
    EXPECT_EQ(analogue.FMinSpeedRaw, 1000u);
    EXPECT_EQ(analogue.FMaxSpeedRaw, 5000u);

    TOP_ConfigFrequency pulse;
    // The second argument selects the pulse block's defaults. Its divisor is all ones, its scale
    // is zero, its minimum is 0xFFFF and its maximum is 0, so every field takes a default.
    OutputBlocks::DecodeOlderBlock(pulse, 1,
                                   LeBytes(0xFFFFFFFF, 4) + LeBytes(0, 4) + LeBytes(0xFFFF, 2) + LeBytes(0, 2));
    EXPECT_EQ(pulse.FDivisor, 4283891712.0);
    EXPECT_EQ(pulse.FScale, 269.0);
    EXPECT_DOUBLE_EQ(pulse.FMinSpeed, 400.01);
    // Not 0.28 km/h, which the dialogs would write back as the output's real top speed.
    EXPECT_DOUBLE_EQ(pulse.FMaxSpeed, 400.01);
}

TEST(OutputBlocks, PulseOutputRateFollowsDivisorScaleAndClock)
{
    TDAXO_Info info;
    const TLoggerKind dx2{.Family = 0, .UnitType = 1};
    OutputBlocks::LocateOutputBlocks(info, dx2, 1); // 40 MHz, block at 132
    TFakeSetupLink link;
    // count = 5400000 / (100 x 54) = 1000, so 40 MHz / 2000 = 20000 periods a second at
    // 1 km/h: 72000 pulses per metre.
    link.Poke(132, LeBytes(5400000, 4) + LeBytes(100, 4) + LeBytes(100, 2) + LeBytes(5400, 2));
    TOutputBlockReader reader(info, link, dx2, Units(SpeedKmh));
    ASSERT_TRUE(reader.ReadOutputSettings(1));
    const TOP_ConfigFrequency &pulse = info.FSetupTabInfo.FFrequencyOutput1;
    EXPECT_DOUBLE_EQ(pulse.FPulsesPerMetre, 72000.0);
    EXPECT_DOUBLE_EQ(pulse.FMaxSpeed, 100.01);
    // The top frequency is pulses per metre times the top speed in metres per second.
    EXPECT_NEAR(pulse.FMaxFrequency, 72000.0 * 100.01 / 3.6, 1e-6);

    // What the output dialogs encode for 400 pulses per metre reads back as 400.
    link.Poke(132, LeBytes(4286520000u, 4) + LeBytes(441, 4) + LeBytes(15, 2) + LeBytes(10799, 2));
    ASSERT_TRUE(reader.ReadOutputSettings(1));
    EXPECT_DOUBLE_EQ(pulse.FPulsesPerMetre, 400.0);

    // A scale too large for one count cannot give a rate.
    link.Poke(132, LeBytes(100, 4) + LeBytes(100, 4) + LeBytes(100, 2) + LeBytes(5400, 2));
    ASSERT_TRUE(reader.ReadOutputSettings(1));
    EXPECT_EQ(pulse.FPulsesPerMetre, 0.0);
}

// Every placed DX3 block address fails, so each read must report failure and leave the sentinel
// values untouched.
TEST(OutputBlocks, AFailedReadChangesNothing)
{
    TDAXO_Info info;
    const TLoggerKind dx3{.Family = 1};
    OutputBlocks::LocateOutputBlocks(info, dx3, 1);
    info.FSetupTabInfo.FAnalogueOutput1.FValueAt5V = 42.0f;
    info.FSetupTabInfo.FFrequencyOutput1.FDivisor = 7.0;
    info.FSetupTabInfo.FAnalogueOutput.FScale = 3.0;
    TFakeSetupLink link;
    link.FailingAddresses = {3898, 132, 144};
    TOutputBlockReader reader(info, link, dx3, Units(SpeedKmh));
    EXPECT_FALSE(reader.ReadOutputConfig(0));
    EXPECT_FALSE(reader.ReadOutputConfig(1));
    EXPECT_FALSE(reader.ReadOutputSettings(0));
    EXPECT_EQ(info.FSetupTabInfo.FAnalogueOutput1.FValueAt5V, 42.0f);
    EXPECT_EQ(info.FSetupTabInfo.FFrequencyOutput1.FDivisor, 7.0);
    EXPECT_EQ(info.FSetupTabInfo.FAnalogueOutput.FScale, 3.0);
}
