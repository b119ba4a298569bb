// The SX/SL outputs' arithmetic: pulse encodings at both output clocks, the minimum value,
// analogue gain and offset, the 80-byte image, forced-value fields, source lists by firmware
// and type, and the speed units at the set-up model's edge.
#include "modules/outputs/SpeedSensorOutputs.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <cstring>

using namespace SpeedSensorOutputs;

namespace
{
// Assembles four bytes starting at at, with the byte at at as the least significant. For example,
// 00 00 C0 3F gives 0x3FC00000.
uint32_t U32(const QByteArray &bytes, int at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

// Copies the bits U32 gathers into a float through memcpy instead of converting the number, so 00
// 00 C0 3F reads as 1.5.
float F32(const QByteArray &bytes, int at)
{
    const uint32_t raw = U32(bytes, at);
    float value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

// Only the speed unit is set; every other unit keeps what a default TUnitsOfMeasurement holds.
TUnitsOfMeasurement SensorTestUnits(uint8_t speed)
{
    TUnitsOfMeasurement units;
    units.SetSpeedUnit(speed);
    return units;
}
} // namespace

TEST(SpeedSensorOutputs, PulseRatesEncodeIntoDivisorAndScaleAndReadBack)
{
    struct Case {
        uint32_t Clock;
        double PulsesPerMetre;
        uint32_t Scale, Divisor;
        double ReloadCount, ReadBack;
    };
    // The expected numbers fit one rule: the divisor is clock × 1.8 / rate times the scale, cut to
    // a whole number, with the scale the largest that keeps the divisor within 32 bits. At 400 /m
    // and 40 MHz the count is 180000, 4294967296 / 180000 = 23860.9, so the scale is 23860 and the
    // divisor is 4294800000.
    const Case cases[] = {
        {40000000, 400, 23860, 4294800000u, 180000, 400.0},
        {40000000, 1000, 59652, 4294944000u, 72000, 1000.0},
        {40000000, 1, 59, 4248000000u, 72000000, 1.0},
        // K x scale is 4294945778.998: a few thousandths short of a whole number is not it.
        {40000000, 1457, 86913, 4294945778u, 49416, 1457.0179699},
        // The older clock does not divide evenly: the rate read back is the one the unit makes.
        {14745600, 400, 64726, 4294906675u, 66355, 400.0012056},
        // One tick per edge: the fastest rate the fields hold.
        {40000000, 72e6, 4294967295u, 4294967295u, 1, 72e6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Clock << " Hz, " << c.PulsesPerMetre << " /m");
        const auto encoding = EncodePulseRate(c.PulsesPerMetre, c.Clock);
        ASSERT_TRUE(encoding.has_value());
        EXPECT_EQ(encoding->Scale, c.Scale);
        EXPECT_EQ(encoding->Divisor, c.Divisor);
        // The expected ReloadCount is divisor / scale cut to a whole number: 4294945778 / 86913 =
        // 49416.6 is expected as 49416.
        EXPECT_EQ(ReloadCount(encoding->Divisor, encoding->Scale), c.ReloadCount);
        // The rate read back comes from that whole count, so it can differ from the rate asked
        // for: 72000000 / 49416 = 1457.01797, and at the older clock 26542080 / 66355 = 400.0012.
        EXPECT_NEAR(PulsesPerMetre(encoding->Divisor, encoding->Scale, c.Clock), c.ReadBack, 1e-6);
    }
}

TEST(SpeedSensorOutputs, PulseRatesTheFieldsCannotHoldAreRefused)
{
    // Each is refused: zero, a negative rate, 1e8 (72000000 / 1e8 is under one tick), NaN and
    // infinity.
    for (double rate : {0.0, -400.0, 1e8, std::nan(""), HUGE_VAL}) {
        SCOPED_TRACE(rate);
        EXPECT_FALSE(EncodePulseRate(rate, 40000000).has_value());
    }
    // A zero clock is refused too.
    EXPECT_FALSE(EncodePulseRate(400, 0).has_value());
    // Records without a scale, or erased, make no pulses.
    EXPECT_EQ(PulsesPerMetre(4294800000.0, 0.0, 40000000), 0.0);
    // 10 / 23860 cuts to a count of zero, and the expected rate is then 0.
    EXPECT_EQ(PulsesPerMetre(10.0, 23860.0, 40000000), 0.0);
}

TEST(SpeedSensorOutputs, MinimumValueFollowsTheCounterAndTheMovingThreshold)
{
    // 400 /m: the counter's slowest edge is 0.0107 km/h, below the threshold of 0.27, which
    // the firmware takes times 1.852.
    EXPECT_NEAR(MinimumValue(400, 40000000, true), 0.50004, 1e-9);
    // Without the flag the counter's own minimum is returned. With it, the larger of that minimum
    // and 0.27 is multiplied by 1.852. The 1 /m minimum, 4.2915, is 400 times the 400 /m one, so
    // it beats 0.27.
    EXPECT_NEAR(MinimumValue(400, 40000000, false), 0.0107288367, 1e-9);
    EXPECT_NEAR(MinimumValue(1, 40000000, true), 4.2915346796 * 1.852, 1e-9);
    // A zero rate gives a minimum of 0.
    EXPECT_EQ(MinimumValue(0, 40000000, true), 0.0);
    // 400 km/h / 3.6 × 400 /m = 44444.44 Hz.
    EXPECT_NEAR(FrequencyAt(400, 400), 44444.4444, 1e-4);
    // The inverse is 44444.44 × 3.6 / 400 = 400 /m.
    EXPECT_NEAR(PulsesPerMetreFor(44444.4444444, 400), 400.0, 1e-6);
    // A speed of 0 gives 0 pulses per metre.
    EXPECT_EQ(PulsesPerMetreFor(1000, 0), 0.0);
}

TEST(SpeedSensorOutputs, AnalogueOutputsEncodeTheirStraightLine)
{
    struct Case {
        double High, Low;
        float Gain, Offset;
    };
    // The expected values fit gain = 5 / (High − Low) and offset = −Low × gain. So 5 / 200 = 0.025
    // and 100 × 0.025 = 2.5, and for −10/−30, 5 / 20 = 0.25 and 30 × 0.25 = 7.5.
    const Case cases[] = {
        {100, -100, 0.025f, 2.5f},     // speed 0..100 km/h set as 0 V = 0
        {180, -180, 0.0138889f, 2.5f}, // slip angle
        {2, 0, 2.5f, -0.0f},           // acceleration, all positive
        {-10, -30, 0.25f, 7.5f},       // all negative
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.High << " / " << c.Low);
        const auto encoding = EncodeAnalogue(c.High, c.Low);
        ASSERT_TRUE(encoding.has_value());
        EXPECT_NEAR(encoding->Gain, c.Gain, 1e-6);
        EXPECT_NEAR(encoding->Offset, c.Offset, 1e-6);
        // The 1e-4 tolerance absorbs the float rounding of gain and offset on the way back.
        const auto [high, low] = DecodeAnalogue(encoding->Gain, encoding->Offset);
        EXPECT_NEAR(high, c.High, 1e-4);
        EXPECT_NEAR(low, c.Low, 1e-4);
    }
    // Equal ends, or a 5 V end below the −5 V end, give no encoding.
    EXPECT_FALSE(EncodeAnalogue(100, 100).has_value());
    EXPECT_FALSE(EncodeAnalogue(0, 100).has_value());
    // A zero or NaN gain cannot be inverted, so both decode to the fallback line of 1 at +5 V and
    // 0 at −5 V.
    EXPECT_EQ(DecodeAnalogue(0.0f, 2.5f), (std::pair{1.0, 0.0}));
    EXPECT_EQ(DecodeAnalogue(std::nanf(""), 0.0f), (std::pair{1.0, 0.0}));
    // The 0 V value is the midpoint: (100 + −100) / 2 = 0.
    EXPECT_EQ(ZeroVoltValue(100, -100), 0.0);
    // The −5 V end mirrors the 5 V end about the 0 V value: 0 − (100 − 0) = −100.
    EXPECT_EQ(MinusFiveVoltValue(100, 0), -100.0);
}

TEST(SpeedSensorOutputs, ImageHoldsTheRecordsAtTheirOffsetsWithForcedValuesCleared)
{
    TOutputImage image;
    image.Analogue[0] = {100, -100, 0};
    image.Analogue[1] = {180, -180, 3};
    image.Frequency[0] = {400, 0, 4294800000.0, 23860, 200, 0.50004, 0};
    image.Frequency[1] = {10, 0, 4294967295.0, 596, 2.0, 0.04, 1};
    const auto bytes = EncodeImage(image);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_EQ(bytes->size(), ImageSize);
    // Analogue records take 16 bytes from 0: gain, offset, forced value at +8 and source at +12,
    // so 28 is output 2's source. Pulse records take 24 bytes from 32: divisor, scale, minimum,
    // maximum, forced value at +16 and source at +20.
    EXPECT_FLOAT_EQ(F32(*bytes, 0), 0.025f);
    EXPECT_FLOAT_EQ(F32(*bytes, 4), 2.5f);
    // The forced-value field at 8 is written as 0; 12 is output 1's source, which is 0.
    EXPECT_EQ(U32(*bytes, 8), 0u);
    EXPECT_EQ(U32(*bytes, 12), 0u);
    EXPECT_EQ(U32(*bytes, 28), 3u);
    EXPECT_EQ(U32(*bytes, 32), 4294800000u);
    EXPECT_EQ(U32(*bytes, 36), 23860u);
    // The minimum precedes the maximum in memory, though the initializer lists the maximum first.
    EXPECT_FLOAT_EQ(F32(*bytes, 40), 0.50004f);
    EXPECT_FLOAT_EQ(F32(*bytes, 44), 200.0f);
    EXPECT_EQ(U32(*bytes, 48), 0u);
    EXPECT_EQ(U32(*bytes, 52), 0u);
    EXPECT_EQ(U32(*bytes, 56), 4294967295u);
    EXPECT_EQ(U32(*bytes, 76), 1u);

    const TOutputImage back = DecodeImage(*bytes, 40000000);
    EXPECT_NEAR(back.Analogue[0].AtPlus5V, 100, 1e-4);
    EXPECT_NEAR(back.Analogue[0].AtMinus5V, -100, 1e-4);
    EXPECT_EQ(back.Analogue[1].Source, 3);
    EXPECT_EQ(back.Frequency[0].Scale, 23860);
    EXPECT_NEAR(back.Frequency[0].PulsesPerMetre, 400, 1e-9);
    // MaxFrequency is recomputed from the decoded rate and maximum, 400 / 3.6 × 200 = 22222.2 Hz,
    // though the image written held 0 there.
    EXPECT_NEAR(back.Frequency[0].MaxFrequency, 400 / 3.6 * 200, 1e-6);
    EXPECT_NEAR(back.Frequency[0].MinValue, 0.50004, 1e-6);
    EXPECT_EQ(back.Frequency[1].Source, 1);

    // An analogue output whose ends do not make a line is not written.
    image.Analogue[1].AtMinus5V = 180;
    EXPECT_FALSE(EncodeImage(image).has_value());
    // Erased memory: the reals read as defaults, not as undefined numbers that would be
    // shown and written back.
    const TOutputImage erased = DecodeImage(QByteArray(ImageSize, char(0xFF)), 40000000);
    // Four 0xFF bytes form a NaN bit pattern, so each real would decode as NaN without these
    // defaults.
    EXPECT_EQ(erased.Analogue[0].AtPlus5V, 1.0);
    EXPECT_EQ(erased.Analogue[0].AtMinus5V, 0.0);
    EXPECT_EQ(erased.Frequency[0].MaxValue, 0.0);
    EXPECT_EQ(erased.Frequency[0].MinValue, 0.0);
    EXPECT_EQ(erased.Frequency[0].MaxFrequency, 0.0);
}

TEST(SpeedSensorOutputs, ForcedValuesGoToTheirOwnFieldsNeverOverTheCalibration)
{
    struct Case {
        TOutputKind Kind;
        int Output;
        uint32_t Record, Forced;
    };
    const Case cases[] = {
        {TOutputKind::Analogue, 1, 448, 456},
        {TOutputKind::Analogue, 2, 464, 472},
        {TOutputKind::Frequency, 1, 480, 496},
        {TOutputKind::Frequency, 2, 504, 520},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Forced);
        // Analogue records sit 16 apart from 448 and pulse records 24 apart from 480, so the
        // 80-byte image spans 448 to 527. Each forced field is 8 (analogue) or 16 (pulse) past its
        // record.
        EXPECT_EQ(RecordAddress(c.Kind, c.Output), c.Record);
        EXPECT_EQ(ForcedValueAddress(c.Kind, c.Output), c.Forced);
        // Each write is one address and byte pair, four per float.
        const auto writes = ForcedValueWrites(c.Kind, c.Output, 1.5f);
        ASSERT_EQ(writes.size(), 4u);
        // Least significant byte first, as the unit's own field: 1.5f is 3F C0 00 00.
        const uint8_t expected[4] = {0x00, 0x00, 0xC0, 0x3F};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(writes[i].first, c.Forced + i);
            EXPECT_EQ(writes[i].second, expected[i]);
            // Gain and divisor are the record's first eight bytes.
            EXPECT_GE(writes[i].first, c.Record + 8);
        }
    }
    // 0.0f has all bits zero, so clearing a forced value writes four zero bytes.
    EXPECT_EQ(ForcedValueBytes(0.0f), QByteArray(4, '\0'));
}

TEST(SpeedSensorOutputs, FirmwareVersionChoosesTheSourceList)
{
    struct Case {
        const char *Text;
        bool Accelerations;
    };
    // The expectations fit this rule: a version above 1.02, or 1.02 with a build above 0, has the
    // acceleration sources. Version and build follow V and Bld. or B in either case, and a missing
    // or non-numeric part gives false.
    const Case cases[] = {
        {"SX Module V01.02 Bld.0001", true},
        {"SX Module V01.01 Bld.9999", false},
        {"SX Module V01.02 Bld.0000", false},
        {"SX Module V02.00 Bld.0000", true},
        {"DX2 SX V04.10 B0410", true},
        {"dx2 sx v01.02 b0001 ", true}, // either case, trailing blanks
        {"No version here", false},
        {"SX Vab.cd Bld.0001", false},
        {"SX V01.02", false}, // no build
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(HasAccelerationSources(QString::fromLatin1(c.Text)), c.Accelerations);
    }
    // The version is written as two-digit major and minor and a four-digit build, the form
    // HasAccelerationSources parses back below.
    EXPECT_EQ(ModuleVersionText(QStringLiteral("SX Module"), 1.02, 1),
              QStringLiteral("SX Module V01.02 Bld.0001"));
    EXPECT_TRUE(HasAccelerationSources(ModuleVersionText(QStringLiteral("SX"), 1.02, 1)));
    EXPECT_FALSE(HasAccelerationSources(ModuleVersionText(QStringLiteral("SX"), 1.01, 9999)));
}

TEST(SpeedSensorOutputs, SourceListsFollowTypeAndFirmware)
{
    // Joining the text ids lets a whole list, order included, compare as one string.
    auto ids = [](const std::vector<TSource> &sources) {
        QStringList out;
        for (const TSource &s : sources)
            out << QLatin1String(s.TextId);
        return out.join(QLatin1Char(' ')).toStdString();
    };
    const QString older = QStringLiteral("SX V01.01 B0001");
    const QString newer = QStringLiteral("SX V01.02 B0001");
    // For type 36 the accelerations come in right after speed, and only with the newer firmware.
    EXPECT_EQ(ids(Sources(older, false, 36)), "IDS_SPEED IDS_SLIPANGLE IDS_PITCHANGLE");
    EXPECT_EQ(ids(Sources(newer, false, 36)),
              "IDS_SPEED IDS_LATACC IDS_LONGACC IDS_SLIPANGLE IDS_PITCHANGLE");
    // These types list speed, plus accelerations on newer firmware; SpeedOnlyUnit holds for them
    // only when its first argument is false.
    for (int type : {39, 48, 50, 62}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(ids(Sources(older, false, type)), "IDS_SPEED");
        EXPECT_EQ(ids(Sources(newer, false, type)), "IDS_SPEED IDS_LATACC IDS_LONGACC");
        EXPECT_TRUE(SpeedOnlyUnit(false, type));
        EXPECT_FALSE(SpeedOnlyUnit(true, type));
    }
    // Type 58 adds roll at the end. With the second argument true, the older list for 58 keeps
    // roll but type 41 gets none.
    EXPECT_EQ(ids(Sources(newer, false, 58)),
              "IDS_SPEED IDS_LATACC IDS_LONGACC IDS_SLIPANGLE IDS_PITCHANGLE IDS_ROLL");
    EXPECT_EQ(ids(Sources(older, true, 58)), "IDS_SPEED IDS_SLIPANGLE IDS_PITCHANGLE IDS_ROLL");
    EXPECT_EQ(ids(Sources(older, true, 41)), "IDS_SPEED IDS_SLIPANGLE IDS_PITCHANGLE");
}

TEST(SpeedSensorOutputs, SetupModelKeepsAnalogueSpeedsInTheUsersUnit)
{
    struct Case {
        uint8_t Unit;
        float ShownHigh;
    };
    // 100 km/h shows as 100 / 1.609344 = 62.137119 mph and 100 / 1.852 = 53.99568 knots.
    const Case cases[] = {{SpeedKmh, 100.0f}, {SpeedMph, 62.137119f}, {SpeedKnots, 53.995680f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Unit));
        const TUnitsOfMeasurement units = SensorTestUnits(c.Unit);
        TOutputImage image;
        image.Analogue[0] = {100, -100, 0};
        image.Analogue[1] = {30, -30, 3}; // degrees: never converted
        image.Frequency[0] = {400, 44444.4, 4294800000.0, 23860, 400, 0.50004, 0};
        TSetupTabInfo tab;
        // ToSetup converts the speed output's ends into the user's unit and leaves the
        // degree-valued output as it is.
        ToSetup(image, tab, units);
        EXPECT_NEAR(tab.FAnalogueOutput1.FValueAt5V, c.ShownHigh, 1e-4);
        EXPECT_NEAR(tab.FAnalogueOutput1.FValueAt0V, -c.ShownHigh, 1e-4);
        EXPECT_EQ(tab.FAnalogueOutput2.FValueAt5V, 30.0f);
        // The pulse outputs keep km/h in the model, as read.
        EXPECT_EQ(tab.FFrequencyOutput1.FMaxSpeed, 400.0);
        const TOutputImage back = FromSetup(tab, units);
        EXPECT_NEAR(back.Analogue[0].AtPlus5V, 100.0, 1e-4);
        EXPECT_NEAR(back.Analogue[0].AtMinus5V, -100.0, 1e-4);
        EXPECT_EQ(back.Analogue[1].AtMinus5V, -30.0);
        // The pulse maximum and divisor come back exactly, since neither was converted.
        EXPECT_EQ(back.Frequency[0].MaxValue, 400.0);
        EXPECT_EQ(back.Frequency[0].Divisor, 4294800000.0);
    }
}
