// The DX3 family's analogue outputs: the records written for each source and unit, what they
// read back as, the range rule, and the write that stops at the first output the logger does
// not hold as written.
#include "../../setup/FakeSetupLink.h"

#include "modules/outputs/DX3Outputs.h"

#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// Named, not anonymous: the directive below would reach the other files of a unity batch.
namespace DX3OutputsTests
{
using namespace DX3Outputs;

// Speed is always set; distance defaults to metres, so most cases below need only the speed unit.
TUnitsOfMeasurement DX3TestUnits(uint8_t speed, uint8_t distance = DistanceMetres)
{
    TUnitsOfMeasurement units;
    units.SetSpeedUnit(speed);
    units.SetDistanceUnit(distance);
    return units;
}

// Reads four bytes at at as a little-endian float: the loop runs from the top byte down, so
// bytes[at + 3] ends up most significant, and memcpy reuses the bits unchanged. For example, 00 00
// 80 3f reads as 1.0f.
float FloatAt(const QByteArray &bytes, int at)
{
    uint32_t raw = 0;
    for (int i = 3; i >= 0; --i)
        raw = (raw << 8) | uint8_t(bytes[at + i]);
    float value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

// Each case types values in the user's units; High and Low are what the record must encode.
// Velocity ends up in knots (100 km/h is 100 / 1.852), height in metres (1000 ft is 304.8 m), and
// the other sources unchanged.
TEST(DX3Outputs, RecordsPerSourceAndUnit)
{
    const struct {
        const char *What;
        int Source;
        TUnitsOfMeasurement Units;
        double Shown5V, Shown0V; // as typed, in the user's units
        double High, Low;        // as the logger holds them
        uint8_t Code;
    } cases[] = {
        {"velocity in km/h", SourceVelocity, DX3TestUnits(SpeedKmh), 100, 0, 100 / 1.852, 0, 4},
        {"velocity in mph", SourceVelocity, DX3TestUnits(SpeedMph), 60, 0, 60 * 1.609344 / 1.852, 0,
         4},
        {"velocity in knots", SourceVelocity, DX3TestUnits(SpeedKnots), 50, 10, 50, 10, 4},
        {"heading", SourceHeading, DX3TestUnits(SpeedMph), 180, -180, 180, -180, 5},
        {"height in feet", SourceHeight, DX3TestUnits(SpeedKmh, DistanceFeet), 1000, 0, 304.8, 0,
         6},
        {"height in metres", SourceHeight, DX3TestUnits(SpeedKmh), 500, -20, 500, -20, 6},
        {"vertical velocity", SourceVerticalVelocity, DX3TestUnits(SpeedMph), 5, -5, 5, -5, 7},
        {"longitudinal acceleration", SourceLongAcc, DX3TestUnits(SpeedKmh), 2, -2, 2, -2, 8},
        {"lateral acceleration", SourceLatAcc, DX3TestUnits(SpeedKmh), 1.5, -1.5, 1.5, -1.5, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const TAnalogueOutput output{c.Source, FromDisplay(c.Source, c.Shown5V, c.Units),
                                     FromDisplay(c.Source, c.Shown0V, c.Units)};
        const QByteArray record = Record(output);
        ASSERT_EQ(record.size(), RecordSize);
        // The record maps Low to 0 V and High to 5 V. For heading 180 to -180, the gain is 5 / 360
        // ≈ 0.01389 and the offset is 180 × 0.01389 = 2.5. The third float is expected to be zero,
        // and byte 12 holds the source code.
        const double gain = 5.0 / (c.High - c.Low);
        EXPECT_FLOAT_EQ(FloatAt(record, 0), float(gain));
        EXPECT_NEAR(FloatAt(record, 4), -c.Low * gain, 1e-6);
        EXPECT_EQ(FloatAt(record, 8), 0.0f);
        EXPECT_EQ(uint8_t(record[12]), c.Code);

        // What the logger holds reads back as what was typed, to the four decimals shown.
        const auto back = DecodeRecord(record);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Source, c.Source);
        EXPECT_EQ(FormatFixed(ToDisplay(c.Source, back->At5V, c.Units), 4),
                  FormatFixed(c.Shown5V, 4));
        EXPECT_EQ(FormatFixed(ToDisplay(c.Source, back->At0V, c.Units), 4),
                  FormatFixed(c.Shown0V, 4));
    }
}

TEST(DX3Outputs, VelocityOfOneHundredKmhIsFiftyFourKnotsAtFiveVolts)
{
    // The values are in km/h. 100 km/h is 53.9957 knots, so the gain is 5 / 53.9957 ≈ 0.0926, and
    // the offset is zero because 0 V means 0.
    const QByteArray record = Record({SourceVelocity, 100.0, 0.0});
    EXPECT_NEAR(FloatAt(record, 0), 0.0926, 1e-5);
    EXPECT_EQ(FloatAt(record, 4), 0.0f);
    EXPECT_NEAR(5.0 / FloatAt(record, 0), 53.9957, 1e-4);
}

TEST(DX3Outputs, DecodingUnknownSourcesAndZeroGain)
{
    // Builds the same 13-byte layout Record produces: gain, offset and a zero float, each
    // little-endian, then the source code byte.
    auto record = [](float gain, float offset, uint8_t code) {
        QByteArray bytes;
        for (float v : {gain, offset, 0.0f}) {
            uint32_t raw;
            std::memcpy(&raw, &v, sizeof raw);
            for (int i = 0; i < 4; ++i)
                bytes.append(char(raw >> (8 * i)));
        }
        bytes.append(char(code));
        return bytes;
    };
    // Codes outside 4..9 read as speed; no gain reads as 0 to 1.
    for (uint8_t code : {0, 3, 10, 255}) {
        // With gain 0.5 and offset -1, 0 V sits at 1 / 0.5 = 2 knots and 5 V at (5 + 1) / 0.5 = 12
        // knots. Multiplying by 1.852 gives the km/h values expected.
        const auto output = DecodeRecord(record(0.5f, -1.0f, code));
        ASSERT_TRUE(output);
        EXPECT_EQ(output->Source, SourceVelocity) << int(code);
        EXPECT_NEAR(output->At0V, 2 * 1.852, 1e-9);
        EXPECT_NEAR(output->At5V, 12 * 1.852, 1e-9);
    }
    // A zero or NaN gain cannot be inverted, so the decoded output falls back to 1 at 5 V and 0 at
    // 0 V. The source code is still honoured.
    const auto flat = DecodeRecord(record(0.0f, 3.0f, 5));
    EXPECT_EQ(*flat, (TAnalogueOutput{SourceHeading, 1.0, 0.0}));
    const auto nan = DecodeRecord(record(std::nanf(""), 3.0f, 6));
    EXPECT_EQ(*nan, (TAnalogueOutput{SourceHeight, 1.0, 0.0}));
    EXPECT_FALSE(DecodeRecord(QByteArray(16, '\0')));
    // An unknown source goes out as speed.
    EXPECT_EQ(SourceCode(7), 4);
    EXPECT_EQ(SourceCode(-1), 4);
}

TEST(DX3Outputs, FiveVoltsMustStandAboveZeroVolts)
{
    // The rule is strict: equal ends fail, and so does a 5 V value below the 0 V value, even when
    // both are negative.
    EXPECT_TRUE(InRange({SourceHeading, 180, -180}));
    EXPECT_FALSE(InRange({SourceHeading, 10, 10}));
    EXPECT_FALSE(InRange({SourceHeading, -200, -180}));
    EXPECT_FALSE(InRange({SourceVelocity, 0, 100}));
}

class DX3Editor : public ::testing::Test
{
protected:
    // Sets up the pulse block at 132 and the analogue block at 144. The maximum frequency is 400
    // pulses per metre × 200 km/h / 3.6 ≈ 22222 Hz. The first DX3 output sits at 3898; the write
    // trace shows the second at 3911, one 13-byte record later.
    DX3Editor()
    {
        Tab.FFrequencyOutput1.FAddress = 132;
        Tab.FFrequencyOutput1.FDivisor = 4286520000.0;
        Tab.FFrequencyOutput1.FScale = 441;
        Tab.FFrequencyOutput1.FMaxSpeed = 200;
        Tab.FFrequencyOutput1.FPulsesPerMetre = 400;
        Tab.FFrequencyOutput1.FMaxFrequency = 400 / 3.6 * 200;
        Tab.FAnalogueOutput.FAddress = 144;
        Tab.FAnalogueOutput.FDivisor = 198859;
        Tab.FAnalogueOutput.FScale = 65536;
        Tab.FAnalogueOutput.FMinSpeedRaw = 15;
        Tab.FAnalogueOutput.FMaxSpeedRaw = 21598;
        Tab.FAnalogueOutput1.FAddress = 3898;
        // The model holds the values in the user's units: 62.1371 mph is 100 km/h.
        Tab.FAnalogueOutput1.FSource = SourceVelocity;
        // The model holds mph, so 100 km/h is stored as 62.1371.
        Tab.FAnalogueOutput1.FValueAt5V = 100 / 1.609344;
        Tab.FAnalogueOutput2.FSource = SourceHeight;
        Tab.FAnalogueOutput2.FValueAt5V = 1000;
        Tab.FAnalogueOutput2.FValueAt0V = -100;
    }
    TSetupTabInfo Tab;
    TUnitsOfMeasurement Mph = DX3TestUnits(SpeedMph, DistanceFeet);
};

TEST_F(DX3Editor, WorksInKmhAndMetresAndShowsTheUsersUnits)
{
    // The editor converts the model's mph and feet into km/h and metres: 62.1371 becomes 100 and
    // 1000 ft becomes 304.8 m. Its text fields show the model's units again.
    TDX3OutputEditor editor(Tab, 40000000, Mph);
    EXPECT_NEAR(editor.Analogue(0).At5V, 100.0, 1e-4);
    EXPECT_NEAR(editor.Analogue(1).At5V, 304.8, 1e-4);
    EXPECT_EQ(editor.At5VText(0), QStringLiteral("62.1371"));
    EXPECT_EQ(editor.At5VText(1), QStringLiteral("1000.0000"));
    EXPECT_EQ(editor.At0VText(1), QStringLiteral("-100.0000"));

    // A new source keeps the numbers shown: 62.1371 becomes degrees.
    editor.SetSource(0, SourceHeading);
    EXPECT_NEAR(editor.Analogue(0).At5V, 62.1371, 1e-4);
    EXPECT_EQ(editor.At5VText(0), QStringLiteral("62.1371"));
    editor.SetSource(0, SourceVelocity);
    EXPECT_NEAR(editor.Analogue(0).At5V, 100.0, 1e-4);

    // Zero is a value here; text is not.
    EXPECT_TRUE(editor.SetAt5V(0, u"0"));
    EXPECT_FALSE(editor.SetAt0V(1, u"x"));
    EXPECT_FALSE(editor.CanApply());
    EXPECT_TRUE(editor.SetAt0V(1, u"-5.5"));
    EXPECT_TRUE(editor.CanApply());
    EXPECT_NEAR(editor.Analogue(1).At0V, -5.5 * 0.3048, 1e-9);
    // Output 0 now reads 0 at 5 V against 0 at 0 V, which fails the strict rule; -1 means every
    // output is in range.
    EXPECT_EQ(editor.FirstOutOfRange(), 0);
    EXPECT_TRUE(editor.SetAt5V(0, u"60"));
    EXPECT_EQ(editor.FirstOutOfRange(), -1);
}

TEST_F(DX3Editor, UpdateFromSetupSaysWhenTheStoredRateIsNotTheEncodings)
{
    TDX3OutputEditor editor(Tab, 40000000, Mph);
    // false means the stored rate already matches its encoding. After it is set to 399, the call
    // reports a change and the pulse output holds 400.
    EXPECT_FALSE(editor.UpdateFromSetup());
    Tab.FFrequencyOutput1.FPulsesPerMetre = 399;
    EXPECT_TRUE(editor.UpdateFromSetup());
    EXPECT_DOUBLE_EQ(editor.Pulse().Output().FPulsesPerMetre, 400);
    // No frequency limit on the DX3.
    EXPECT_TRUE(editor.SetMaxSpeed(u"400"));
    EXPECT_TRUE(editor.Pulse().FrequencyAllowed());
}

TEST_F(DX3Editor, WriteSendsBothBlocksThenEachOutputAndTakesWhatReadsBack)
{
    // The write order is the pulse block (fields of 4, 4, 2 and 2 bytes), then the analogue block,
    // then each 13-byte record followed by a read-back of that record. Code 4 is velocity and 6 is
    // height. 60 mph encodes as 60 × 1.609344 / 1.852 ≈ 52.14 knots at 5 V.
    TDX3OutputEditor editor(Tab, 40000000, Mph);
    ASSERT_TRUE(editor.SetAt5V(0, u"60"));
    ASSERT_TRUE(editor.SetAt0V(0, u"0"));
    TFakeSetupLink link;
    ASSERT_TRUE(editor.Write(link));
    EXPECT_EQ(link.Writes, (QList<TTracedAccess>{{132, 4},
                                                 {136, 4},
                                                 {140, 2},
                                                 {142, 2},
                                                 {144, 4},
                                                 {148, 4},
                                                 {152, 2},
                                                 {154, 2},
                                                 {3898, 13},
                                                 {3911, 13}}));
    EXPECT_EQ(link.Reads, (QList<TTracedAccess>{{3898, 13}, {3911, 13}}));
    EXPECT_EQ(uint8_t(link.Image[3898 + 12]), 4);
    EXPECT_EQ(uint8_t(link.Image[3911 + 12]), 6);
    EXPECT_NEAR(5.0 / FloatAt(link.Image, 3898), 60 * 1.609344 / 1.852, 1e-4);
    // The model holds what the logger holds, in the user's units.
    EXPECT_NEAR(Tab.FAnalogueOutput1.FValueAt5V, 60.0, 1e-4);
    EXPECT_NEAR(Tab.FAnalogueOutput2.FValueAt5V, 1000.0, 1e-3);
    EXPECT_EQ(editor.At5VText(0), QStringLiteral("60.0000"));
}

TEST_F(DX3Editor, AnOutputThatDoesNotVerifyLeavesTheNextUnwritten)
{
    // A logger that keeps the forced-value field to itself.
    class TStubbornLink : public TFakeSetupLink
    {
    public:
        // On read-back of the first record, byte 8 (the low byte of the forced-value float) is
        // changed, so the record no longer matches what was written.
        QByteArray ReadMemory(uint32_t address, int count) override
        {
            QByteArray bytes = TFakeSetupLink::ReadMemory(address, count);
            if (address == 3898 && bytes.size() > 8)
                bytes[8] = char(1);
            return bytes;
        }
    } link;
    TDX3OutputEditor editor(Tab, 40000000, Mph);
    const float before = Tab.FAnalogueOutput1.FValueAt5V;
    // The mismatch stops the write: 3898 is the last address written, 3911 is never touched, and
    // the model keeps its old value.
    EXPECT_FALSE(editor.Write(link));
    EXPECT_EQ(link.Writes.last(), (TTracedAccess{3898, 13}));
    EXPECT_EQ(Tab.FAnalogueOutput1.FValueAt5V, before);

    // No reply at all fails the same way.
    TFakeSetupLink silent;
    // Output 1 verifies here, so the write that gets no reply at 3911 is the last access.
    silent.FailingAddresses = {3911};
    EXPECT_FALSE(editor.Write(silent));
    EXPECT_EQ(silent.Writes.last(), (TTracedAccess{3911, 13}));
}
} // namespace DX3OutputsTests
