// The older loggers' speed outputs: what their blocks hold for the rates and speeds typed, what
// is refused, and how a stored encoding reads back.
#include "../../setup/FakeSetupLink.h"

#include "modules/outputs/OlderOutputs.h"
#include "setup/OutputBlocks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr uint32_t Fast = 40000000;
constexpr uint32_t Slow = 14745600;

QByteArray Le(uint32_t value, int width)
{
    QByteArray bytes;
    for (int i = 0; i < width; ++i)
        bytes.append(char(value >> (8 * i)));
    return bytes;
}

TEST(OlderOutputs, PulseEncodingAtEachClockAndRate)
{
    const struct {
        const char *What;
        double Pulses;
        uint32_t Clock;
        bool Wide;
        double Scale;
        double Divisor;
        double MinSpeed;
        uint32_t MinRaw;
        int Count; // what the divisor and scale give back
    } cases[] = {
        // Below the moving threshold both the speed and its raw value are raised.
        {"400 at 40 MHz, wide counter", 400, Fast, true, 441, 4286520000.0, 0.27, 15, 180000},
        {"400 at 14.7456 MHz, narrow", 400, Slow, false, 1198, 4292650598.0, 1.01, 54, 66355},
        {"1 at 40 MHz", 1, Fast, true, 1, 3888000000.0, 4.29, 231, 72000000},
        {"1 at 14.7456 MHz", 1, Slow, false, 2, 2866544640.0, 405.0, 21868, 26542080},
        {"8000 at 40 MHz", 8000, Fast, true, 8837, 4294782000.0, 0.27, 15, 9000},
        {"25 at 14.7456 MHz", 25, Slow, false, 74, 4242486067.0, 16.2, 874, 1061683},
        // K x scale is 4276800000 exactly, which the doubles give as 4276799999.9999995.
        {"170 at 40 MHz", 170, Fast, true, 187, 4276800000.0, 0.27, 15, 423529},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const auto encoding = OlderOutputs::EncodePulses(c.Pulses, c.Clock, c.Wide);
        ASSERT_TRUE(encoding);
        EXPECT_EQ(encoding->Scale, c.Scale);
        EXPECT_EQ(encoding->Divisor, c.Divisor);
        EXPECT_DOUBLE_EQ(encoding->MinSpeed, c.MinSpeed);
        EXPECT_EQ(encoding->MinSpeedRaw, c.MinRaw);
        EXPECT_EQ(int(std::trunc(encoding->Divisor / (54.0 * encoding->Scale))), c.Count);
        // Every encoding fits the block's 32-bit fields.
        EXPECT_LE(encoding->Divisor, 4294967295.0);
    }
}

TEST(OlderOutputs, PulseRateReadsBackFromItsEncoding)
{
    const struct {
        double Pulses;
        uint32_t Clock;
        bool Wide;
        double Expected;
    } cases[] = {
        {400, Fast, true, 400.0},
        {400, Slow, false, 400.0012},
        {1, Fast, true, 1.0},
        {8000, Fast, true, 8000.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Pulses);
        const auto encoding = OlderOutputs::EncodePulses(c.Pulses, c.Clock, c.Wide);
        ASSERT_TRUE(encoding);
        TOP_Config output;
        output.FDivisor = encoding->Divisor;
        output.FScale = encoding->Scale;
        output.FMaxSpeed = 200.0;
        const auto rate = OlderOutputs::PulseRateFromEncoding(output, c.Clock);
        EXPECT_NEAR(rate.PulsesPerMetre, c.Expected, 5e-5);
        EXPECT_NEAR(rate.MaxFrequency, rate.PulsesPerMetre / 3.6 * 200.0, 1e-9);
    }
    // No whole count: no rate, rather than a division by zero.
    TOP_Config empty;
    EXPECT_EQ(OlderOutputs::PulseRateFromEncoding(empty, Fast).PulsesPerMetre, 0.0);
}

TEST(OlderOutputs, RatesTheBlockCannotHoldAreRefused)
{
    EXPECT_FALSE(OlderOutputs::EncodePulses(0, Fast, true));
    EXPECT_FALSE(OlderOutputs::EncodePulses(-5, Fast, true));
    // So many pulses that one period is shorter than a count of the clock.
    EXPECT_FALSE(OlderOutputs::EncodePulses(5e9, Fast, true));
    EXPECT_TRUE(OlderOutputs::EncodePulses(3.8e9, Fast, true));
}

TEST(OlderOutputs, MaximumFrequencyAndTheNarrowCountersLimit)
{
    EXPECT_DOUBLE_EQ(OlderOutputs::MaxFrequency(400, 400), 44444.444);
    EXPECT_DOUBLE_EQ(OlderOutputs::MaxFrequency(400, 200), 22222.222);
    EXPECT_DOUBLE_EQ(OlderOutputs::MaxFrequency(9, 10000), 25000.0);
    EXPECT_TRUE(OlderOutputs::FrequencyAllowed(25000.0, false));
    EXPECT_FALSE(OlderOutputs::FrequencyAllowed(25000.001, false));
    EXPECT_TRUE(OlderOutputs::FrequencyAllowed(44444.444, true));
    EXPECT_DOUBLE_EQ(OlderOutputs::LowestFrequency(Slow, false), 112.5);
    EXPECT_NEAR(OlderOutputs::LowestFrequency(Fast, true), 1.19209, 1e-5);
}

TEST(OlderOutputs, AnalogueEncodingAtEachAddress)
{
    const struct {
        const char *What;
        double Speed;
        int32_t Address;
        double Stored;
        uint32_t Raw;
        double Divisor;
        double Scale;
    } cases[] = {
        {"400 at 144", 400, 144, 400, 21598, 198859, 65536},
        {"400 at 119", 400, 119, 400, 21598, 198859, 1048829},
        {"above the top speed", 500, 144, 400, 21598, 198859, 65536},
        {"200 at 144", 200, 144, 200, 10799, 397718, 65536},
        {"100 at 119", 100, 119, 100, 5400, 795364, 1048831},
        {"the smallest speed with a raw value", 0.00926, 144, 0.00926, 1, 4294967296.0, 65537},
        // 925440 x 46.41 knots / 4095 x 100 is 1048832 exactly, a hair less in doubles.
        {"85.95 at 119", 85.95, 119, 85.95, 4641, 925440, 1048832},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const auto encoding = OlderOutputs::EncodeAnalogue(c.Speed, c.Address);
        ASSERT_TRUE(encoding);
        EXPECT_DOUBLE_EQ(encoding->MaxSpeed, c.Stored);
        EXPECT_EQ(encoding->MaxSpeedRaw, c.Raw);
        EXPECT_EQ(encoding->Divisor, c.Divisor);
        EXPECT_EQ(encoding->Scale, c.Scale);
    }
    // A raw speed of 0 would divide by zero.
    EXPECT_FALSE(OlderOutputs::EncodeAnalogue(0.009, 144));
    EXPECT_FALSE(OlderOutputs::EncodeAnalogue(0, 144));
}

// A block whose maximum-speed field is blank still holds the divisor of its 5 V speed. Read,
// shown and encoded again (as the dialog does on opening), it must keep that divisor and scale
// at every speed the dialog can encode. (The slowest, 1 hundredth of a knot, is left out: its
// divisor 2^32 does not fit the field.)
TEST(OlderOutputs, ABlankAnalogueMaximumEncodesBackToItsDivisor)
{
    for (int32_t address : {144, 119}) {
        for (uint32_t raw = 2; raw <= OlderOutputs::RawKnots(OlderOutputs::AnalogueTopSpeedKmh);
             ++raw) {
            const auto written = OlderOutputs::EncodeAnalogue(raw * 1.852 / 100.0, address);
            ASSERT_TRUE(written);
            ASSERT_EQ(written->MaxSpeedRaw, raw);
            for (uint32_t blank : {0u, 0xFFFFu}) {
                TOP_Config held;
                held.FDivisor = written->Divisor;
                held.FScale = written->Scale;
                held.FMinSpeedRaw = 15;
                held.FMaxSpeedRaw = blank;
                TOP_Config read;
                OutputBlocks::DecodeOlderBlock(read, 0, OlderOutputs::Block(held));
                ASSERT_EQ(read.FMaxSpeedRaw, raw) << "at " << address;
                const auto again = OlderOutputs::EncodeAnalogue(read.FMaxSpeed, address);
                ASSERT_TRUE(again) << raw;
                ASSERT_EQ(again->Divisor, written->Divisor) << raw << " at " << address;
                ASSERT_EQ(again->Scale, written->Scale) << raw << " at " << address;
            }
        }
    }
    // Divisors the dialogs never write: the speed just below the one they stand for, and the
    // default 400.01 km/h where no 16-bit speed gives the divisor.
    const struct {
        uint32_t Divisor;
        uint32_t Raw;
    } others[] = {{300000, 14316}, {65538, 65534}, {65537, 21599}, {2, 21599}};
    for (const auto &c : others) {
        TOP_Config read;
        OutputBlocks::DecodeOlderBlock(read, 0,
                                       Le(c.Divisor, 4) + Le(65536, 4) + Le(15, 2) + Le(0, 2));
        EXPECT_EQ(read.FMaxSpeedRaw, c.Raw) << c.Divisor;
        EXPECT_EQ(read.FDivisor, c.Divisor);
    }
}

TEST(OlderOutputs, RawKnotsRoundHalvesUp)
{
    EXPECT_EQ(OlderOutputs::RawKnots(200), 10799u);
    EXPECT_EQ(OlderOutputs::RawKnots(400), 21598u);
    EXPECT_EQ(OlderOutputs::RawKnots(1.852), 100u);
    EXPECT_EQ(OlderOutputs::RawKnots(0.00926), 1u); // 0.5 exactly
    EXPECT_EQ(OlderOutputs::RawKnots(0.009), 0u);
}

TEST(OlderOutputs, BlockGoesOutAsFourFieldsInOrder)
{
    TOP_Config output;
    output.FAddress = 107;
    output.FDivisor = 4292650598.7;
    output.FScale = 1198;
    output.FMinSpeedRaw = 54;
    output.FMaxSpeedRaw = 10799;
    TFakeSetupLink link;
    ASSERT_TRUE(OlderOutputs::WriteBlock(link, output));
    EXPECT_EQ(link.Writes, (QList<TTracedAccess>{{107, 4}, {111, 4}, {115, 2}, {117, 2}}));
    EXPECT_EQ(link.Image.mid(107, 12), Le(4292650598u, 4) + Le(1198, 4) + Le(54, 2) + Le(10799, 2));

    // The first write that fails ends the block.
    link.Writes.clear();
    link.FailingAddresses = {111};
    EXPECT_FALSE(OlderOutputs::WriteBlock(link, output));
    EXPECT_EQ(link.Writes, (QList<TTracedAccess>{{107, 4}, {111, 4}}));

    // A raw speed beyond the field is written as its largest value, not wrapped.
    output.FMaxSpeedRaw = 70000;
    EXPECT_EQ(OlderOutputs::Block(output).mid(10, 2), Le(0xFFFF, 2));
}

class OlderEditor : public ::testing::Test
{
protected:
    OlderEditor()
    {
        Tab.FFrequencyOutput1.FAddress = 132;
        Tab.FAnalogueOutput.FAddress = 144;
        Tab.FFrequencyOutput1.FMaxSpeed = 200;
        Tab.FAnalogueOutput.FMinSpeed = 1.5;
    }
    TSetupTabInfo Tab;
};

TEST_F(OlderEditor, EntriesGoIntoTheModelAndRefusalsLeaveIt)
{
    TOlderOutputEditor editor(Tab, Fast);
    ASSERT_TRUE(editor.SetPulsesPerMetre(u"400"));
    ASSERT_TRUE(editor.SetMaxSpeed(u"200"));
    ASSERT_TRUE(editor.SetAnalogueMaxSpeed(u"400"));
    EXPECT_TRUE(editor.CanApply());
    const TOP_ConfigFrequency &pulse = Tab.FFrequencyOutput1;
    EXPECT_EQ(pulse.FScale, 441);
    EXPECT_EQ(pulse.FDivisor, 4286520000.0);
    EXPECT_EQ(pulse.FMinSpeedRaw, 15u);
    EXPECT_EQ(pulse.FMaxSpeedRaw, 10799u);
    EXPECT_DOUBLE_EQ(pulse.FMaxFrequency, 22222.222);
    EXPECT_EQ(editor.Pulse().KHzText(false), QStringLiteral("22.222222"));
    EXPECT_EQ(editor.Pulse().KHzText(true), QStringLiteral("22.22222"));
    EXPECT_EQ(editor.Pulse().MinSpeedText(), QStringLiteral("0.27"));
    EXPECT_EQ(Tab.FAnalogueOutput.FDivisor, 198859);

    // Zero, text and the analogue speed without a raw value are refused; the model keeps the
    // last good entry.
    for (const char16_t *bad : {u"0", u"abc", u""}) {
        EXPECT_FALSE(editor.SetPulsesPerMetre(bad));
        EXPECT_FALSE(editor.SetMaxSpeed(bad));
        EXPECT_FALSE(editor.SetAnalogueMaxSpeed(bad));
    }
    EXPECT_FALSE(editor.SetAnalogueMaxSpeed(u"0.005"));
    EXPECT_FALSE(editor.CanApply());
    EXPECT_EQ(Tab.FFrequencyOutput1.FPulsesPerMetre, 400);
    EXPECT_EQ(Tab.FAnalogueOutput.FMaxSpeedRaw, 21598u);
    EXPECT_EQ(Tab.FAnalogueOutput.FMinSpeed, 1.5);

    ASSERT_TRUE(editor.SetPulsesPerMetre(u"10"));
    ASSERT_TRUE(editor.SetMaxSpeed(u"150.5"));
    EXPECT_FALSE(editor.CanApply()) << "the analogue edit is still refused";
    ASSERT_TRUE(editor.SetAnalogueMaxSpeed(u"120"));
    EXPECT_TRUE(editor.CanApply());
}

// The frequency is cut to thousandths of a hertz, but one the rate and speed make whole is
// that whole number: 3 /m at 60 km/h is 50 Hz, which the doubles give as 49999.99999999999
// thousandths.
TEST_F(OlderEditor, AWholeFrequencyIsShownWhole)
{
    const struct {
        const char16_t *Pulses, *Speed;
        const char *KHz;
    } cases[] = {
        {u"3", u"60", "0.05"},  {u"3", u"120", "0.1"},         {u"12", u"60", "0.2"},
        {u"3", u"300", "0.25"}, {u"400", u"200", "22.222222"}, // not whole: cut
    };
    for (const auto &c : cases) {
        TOlderOutputEditor editor(Tab, Fast);
        ASSERT_TRUE(editor.SetPulsesPerMetre(c.Pulses));
        ASSERT_TRUE(editor.SetMaxSpeed(c.Speed));
        EXPECT_EQ(editor.Pulse().KHzText(false).toStdString(), c.KHz)
            << QString::fromUtf16(c.Pulses).toStdString() << " /m at "
            << QString::fromUtf16(c.Speed).toStdString();
    }
}

TEST_F(OlderEditor, NarrowCounterRefusesAboveTwentyFiveKilohertz)
{
    Tab.FFrequencyOutput1.FAddress = 107;
    Tab.FAnalogueOutput.FAddress = 119;
    TOlderOutputEditor editor(Tab, Slow);
    ASSERT_TRUE(editor.SetPulsesPerMetre(u"400"));
    ASSERT_TRUE(editor.SetMaxSpeed(u"400"));
    EXPECT_EQ(editor.Pulse().KHzText(false), QStringLiteral("44.444444"));
    EXPECT_FALSE(editor.Pulse().FrequencyAllowed());
    EXPECT_FALSE(editor.CanApply());
    ASSERT_TRUE(editor.SetMaxSpeed(u"200"));
    EXPECT_TRUE(editor.CanApply());

    // The wide counter takes the same rate.
    Tab.FFrequencyOutput1.FAddress = 132;
    TOlderOutputEditor wide(Tab, Fast);
    ASSERT_TRUE(wide.SetMaxSpeed(u"400"));
    EXPECT_TRUE(wide.Pulse().FrequencyAllowed());
}

TEST_F(OlderEditor, MaximumSpeedBeyondTheBlocksSixteenBitsIsRefused)
{
    TOlderOutputEditor editor(Tab, Fast);
    EXPECT_TRUE(editor.SetMaxSpeed(u"1213.6"));
    EXPECT_EQ(Tab.FFrequencyOutput1.FMaxSpeedRaw, 65529u);
    EXPECT_FALSE(editor.SetMaxSpeed(u"1214"));
    EXPECT_EQ(Tab.FFrequencyOutput1.FMaxSpeedRaw, 65529u);
}

TEST_F(OlderEditor, UpdateFromSetupRebuildsTheRateFromTheStoredEncoding)
{
    Tab.FFrequencyOutput1.FDivisor = 4286520000.0;
    Tab.FFrequencyOutput1.FScale = 441;
    Tab.FFrequencyOutput1.FMaxSpeed = 100;
    Tab.FFrequencyOutput1.FPulsesPerMetre = 12; // what a file said, not what the encoding says
    TOlderOutputEditor editor(Tab, Fast);
    editor.UpdateFromSetup();
    EXPECT_DOUBLE_EQ(Tab.FFrequencyOutput1.FPulsesPerMetre, 400.0);
    EXPECT_EQ(editor.Pulse().PulsesPerMetreText(), QStringLiteral("400"));
    EXPECT_NEAR(Tab.FFrequencyOutput1.FMaxFrequency, 400 / 3.6 * 100, 1e-9);
}

TEST_F(OlderEditor, WriteSendsThePulseBlockThenTheAnalogueBlock)
{
    TOlderOutputEditor editor(Tab, Fast);
    ASSERT_TRUE(editor.SetPulsesPerMetre(u"400"));
    ASSERT_TRUE(editor.SetAnalogueMaxSpeed(u"400"));
    TFakeSetupLink link;
    ASSERT_TRUE(editor.Write(link));
    EXPECT_EQ(link.Writes,
              (QList<TTracedAccess>{
                  {132, 4}, {136, 4}, {140, 2}, {142, 2}, {144, 4}, {148, 4}, {152, 2}, {154, 2}}));
    EXPECT_EQ(link.Image.mid(144, 8), Le(198859, 4) + Le(65536, 4));

    // A pulse block that fails leaves the analogue block unwritten.
    link.Writes.clear();
    link.FailingAddresses = {140};
    EXPECT_FALSE(editor.Write(link));
    EXPECT_EQ(link.Writes.last(), (TTracedAccess{140, 2}));
}
} // namespace
