// The output test modes without windows: the speed arithmetic of the forced velocity, the DX3
// engine frames and forced source values, and the command sequences each family's test sends
// to enter, force and leave, against a link that records what would go to the logger.
#include "modules/outputs/OutputTestModes.h"

#include "SingleBytes.h"

#include "core/model/UnitsOfMeasurement.h"
#include "link/FrameBuilders.h"
#include "platform/Notifier.h"
#include "setup/SetupModel.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <cmath>
#include <cstring>

namespace
{
// Records every step as a token: C<number>:<payload hex>, W<address>=<single>, GPS-ON/OFF,
// RAW<text>, WAIT<ms>.
class TRecordingLink : public TOutputTestLink
{
public:
    // Each call appends one token in call order, and the tests compare the whole list, so both the
    // tokens and their order are checked.
    QStringList Steps;
    // Command numbers listed here get an empty reply instead of the one-byte reply holding 1.
    QSet<uint8_t> FailingCommands;
    // Addresses listed here make WriteMemory return false, but the write is still recorded first.
    QSet<uint32_t> FailingWrites;
    // Returned both when the GPS output is turned on and when it is turned off.
    bool GPSConfirms = true;
    // What waits at the port after each raw frame, in turn.
    QList<QByteArray> EngineReplies;

    // The number is printed in decimal and the payload as lowercase hex, so "C24:1518" is command
    // 24 carrying the bytes 0x15 0x18.
    QByteArray Command(uint8_t number, const QByteArray &payload) override
    {
        Steps << QStringLiteral("C%1:%2").arg(number).arg(QString::fromLatin1(payload.toHex()));
        return FailingCommands.contains(number) ? QByteArray() : QByteArray(1, char(1));
    }
    bool WriteMemory(uint32_t address, const QByteArray &data) override
    {
        // The data is read back as a single-precision float and printed to six significant digits,
        // so 53.99568 knots appears as 53.9957.
        Steps << QStringLiteral("W%1=%2").arg(address).arg(double(SingleOfBytes(data)), 0, 'g', 6);
        return !FailingWrites.contains(address);
    }
    bool SetGPSPositionOutput(bool off) override
    {
        // The argument means "off", so true records GPS-OFF.
        Steps << (off ? QStringLiteral("GPS-OFF") : QStringLiteral("GPS-ON"));
        return GPSConfirms;
    }
    bool SendRaw(const QByteArray &frame) override
    {
        // Every raw frame must carry a valid CRC under this link's polynomial. The token drops the
        // two leading bytes (type and length) and the two CRC bytes, leaving only the frame's
        // text.
        EXPECT_TRUE(DaxoFrames::CheckCRC(frame, Polynomial()));
        Steps << QStringLiteral("RAW") + QString::fromLatin1(frame.mid(2, frame.size() - 4));
        // Each frame takes the next queued reply, replacing any reply that was never read. Once
        // the queue runs out, an empty reply waits at the port.
        FWaiting = EngineReplies.isEmpty() ? QByteArray() : EngineReplies.takeFirst();
        return true;
    }
    // Taking the reply also empties it, so a second take with no frame in between gets nothing.
    QByteArray TakeWaiting() override { return std::exchange(FWaiting, QByteArray()); }
    // No real pause happens; recording it lets the tests check each delay, such as the 500 ms
    // after each engine start frame.
    void WaitMs(int milliseconds) override { Steps << QStringLiteral("WAIT%1").arg(milliseconds); }
    // The tests build and check frames with the same polynomial, so frames the code makes here
    // match them.
    uint16_t Polynomial() const override { return 0x1021; }

private:
    // Holds the reply to the last raw frame until TakeWaiting collects it.
    QByteArray FWaiting;
};

class OutputTestModes : public ::testing::Test
{
protected:
    // Notes is declared before FScope, so it is already built when FScope is constructed from it.
    OutputTestModes() : FScope(Notes) {}
    // Only notices of the error kind are returned; other kinds are ignored.
    QStringList Errors() const { return Notes.Texts(TRecordingNotifier::TKind::Error); }

    TRecordingNotifier Notes;
    TRecordingLink Link;
    // Left default-constructed unless a test sets sources or addresses; the unplaced-records test
    // relies on these defaults.
    TSetupTabInfo Outputs;
    TUnitsOfMeasurement Units;

private:
    TNotifierScope FScope;
};
} // namespace

TEST(OutputTestArithmetic, TypedSpeedsBecomeHundredthsOfAKnotOrAreRefused)
{
    using namespace OutputTest;
    const struct {
        double Value;
        int Unit;
        std::optional<uint16_t> Expected;
    } cases[] = {
        {100.0, Kmh, 5400}, // 5399.57
        {60.0, Mph, 5214},
        {54.0, Knots, 5400},
        {0.0, Kmh, 0},
        {0.125, Knots, 12}, // halves go to the even neighbour
        {0.375, Knots, 38},
        {1213.7, Kmh, 65535},
        {655.35, Knots, 65535},
        // What 16 bits cannot hold is refused, not wrapped round to a crawl.
        {1213.8, Kmh, std::nullopt},
        {655.36, Knots, std::nullopt},
        {754.2, Mph, std::nullopt},
        {-1.0, Kmh, std::nullopt},
        {std::nan(""), Kmh, std::nullopt},
    };
    // Each typed value is turned into knots for its unit, and then into hundredths or a refusal.
    for (const auto &c : cases)
        EXPECT_EQ(DebugVelocity(ToKnots(c.Value, c.Unit)), c.Expected) << c.Value << " " << c.Unit;
    // The payload is sent high byte first: 5400 is 0x1518, giving 0x15 then 0x18.
    EXPECT_EQ(DebugVelocityPayload(5400), QByteArray("\x15\x18", 2));
}

TEST(OutputTestArithmetic, UnitChangesShowTwoDecimals)
{
    using namespace OutputTest;
    // Chained conversions, each rounded to two decimals: 100 km/h / 1.609344 gives 62.137, so
    // 62.14 mph. That gives 53.998, so 54 knots. Then 54 × 1.852 gives 100.008, so 100.01 km/h.
    EXPECT_DOUBLE_EQ(ConvertSpeed(100.0, Kmh, Mph), 62.14);
    EXPECT_DOUBLE_EQ(ConvertSpeed(62.14, Mph, Knots), 54.0);
    EXPECT_DOUBLE_EQ(ConvertSpeed(54.0, Knots, Kmh), 100.01);
    // Halves go to the even neighbour.
    EXPECT_DOUBLE_EQ(ConvertSpeed(0.125, Kmh, Kmh), 0.12);
    EXPECT_DOUBLE_EQ(ConvertSpeed(0.375, Kmh, Kmh), 0.38);
}

// The debug velocity always comes from the typed value read as a speed in the speed unit: 90 km/h
// gives 4860 and 90 mph gives 7821. The forced source value is converted only for output 1's
// source: velocity to knots, and height from feet to metres (100 ft gives 30.48).
TEST(OutputTestArithmetic, DX3ForcedSourceFollowsTheAnalogueSources)
{
    using namespace OutputTest;
    TUnitsOfMeasurement kmh;
    TUnitsOfMeasurement mphFeet;
    mphFeet.SetSpeedUnit(SpeedMph);
    mphFeet.SetDistanceUnit(DistanceFeet);
    const struct {
        const char *What;
        double Value;
        uint32_t Source1, Source2;
        const TUnitsOfMeasurement &Units;
        std::optional<uint16_t> Velocity;
        double Source;
    } cases[] = {
        {"velocity beside height", 100.0, 0, 2, kmh, 5400, 53.9957},
        // The value goes to output 1's forced field only: output 1's source says what it is.
        {"height beside velocity", 100.0, 2, 0, kmh, 5400, 100.0},
        {"heading beside velocity", 90.0, 1, 0, kmh, 4860, 90.0},
        {"heading beside height in feet", 90.0, 1, 2, mphFeet, 7821, 90.0},
        {"both on heading", 90.0, 1, 1, kmh, 4860, 90.0},
        {"height in feet", 100.0, 2, 5, mphFeet, 8690, 30.48},
        {"velocity in mph", 60.0, 0, 1, mphFeet, 5214, 52.1386},
        // A velocity the debug velocity cannot hold is refused while an output shows velocity;
        // for other sources the debug velocity only comes along, held at its nearest bound.
        {"1000 mph of velocity", 1000.0, 0, 5, mphFeet, std::nullopt, 0.0},
        {"-1 km/h of velocity", -1.0, 5, 0, kmh, std::nullopt, 0.0},
        {"1000 feet of height", 1000.0, 2, 5, mphFeet, 65535, 304.8},
        {"-1 g of lateral acceleration", -1.0, 5, 5, kmh, 0, -1.0},
        {"-120 metres of height", -120.0, 2, 2, kmh, 0, -120.0},
    };
    // First checks whether a value is refused; values are compared only when a forcing was
    // produced.
    for (const auto &c : cases) {
        const auto forcing = DX3Forcing(c.Value, c.Source1, c.Source2, c.Units);
        ASSERT_EQ(forcing.has_value(), c.Velocity.has_value()) << c.What;
        if (!forcing)
            continue;
        EXPECT_EQ(forcing->DebugVelocity, *c.Velocity) << c.What;
        EXPECT_NEAR(forcing->SourceValue, c.Source, 1e-4) << c.What;
    }
    // Singles go out as little-endian IEEE bytes: 1.0f is 00 00 80 3F.
    EXPECT_EQ(SingleBytes(1.0f), QByteArray("\x00\x00\x80\x3F", 4));
}

TEST(OutputTestArithmetic, EngineFramesAndTheirAcknowledgements)
{
    using namespace OutputTest;
    // Frame layout: type 0x06, a length byte, the text, then a CRC over the first 25 bytes (type,
    // length and text).
    const QByteArray start = EngineFrame(EngineStartText, 0x1021);
    ASSERT_EQ(start.size(), 2 + 23 + 2);
    EXPECT_EQ(uint8_t(start[0]), 0x06);
    EXPECT_EQ(uint8_t(start[1]), 23);
    EXPECT_EQ(start.mid(2, 23), QByteArray("  %GO%em,,jps{/NP}:0.05"));
    const uint16_t crc = DaxoFrames::CRC(start.left(25), 0x1021);
    EXPECT_EQ(uint8_t(start[25]), crc >> 8) << "high byte first";
    EXPECT_EQ(uint8_t(start[26]), crc & 0xFF);
    // The stop text is 11 bytes, matching the "  %Stop!%dm" token recorded when the engine is
    // stopped.
    EXPECT_EQ(EngineFrame(EngineStopText, 0x1021).size(), 2 + 11 + 2);

    // "%GO%" and a binary 'b' 0x05 0x01 anywhere in the reply acknowledge a start, "STOP"
    // acknowledges a stop, and "$PASHR,ACK" acknowledges both. The stop echo "%Stop!%" and a 'b'
    // 0x05 without 0x01 acknowledge nothing.
    const struct {
        QByteArray Reply;
        bool Start, Stop;
    } cases[] = {
        {"RE004%GO%\r\n", true, false},
        {"$PASHR,ACK*3D", true, true},
        {QByteArray("xxb\x05\x01yy", 7), true, false},
        {"STOP\r\n", false, true},
        {"RE007%Stop!%", false, false},
        {QByteArray("b\x05", 2), false, false},
        {"", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StartAcknowledged(c.Reply), c.Start) << c.Reply.toStdString();
        EXPECT_EQ(StopAcknowledged(c.Reply), c.Stop) << c.Reply.toStdString();
    }
}

// Entering sends command 25 with ff, then zeroes the debug velocity with command 24, then turns
// the GPS output on.
TEST_F(OutputTestModes, OlderLoggersEnterStepByStepForceAndLeave)
{
    TOlderOutputTest test(Link);
    EXPECT_TRUE(test.EnterTestMode());
    EXPECT_EQ(Link.Steps, (QStringList{"C25:ff", "C24:0000", "GPS-ON"}));

    Link.Steps.clear();
    // 100 km/h is 5400 hundredths of a knot, sent as 1518.
    ASSERT_TRUE(test.SetVelocityText(QStringLiteral("100"), OutputTest::Kmh));
    EXPECT_TRUE(test.SendVelocity());
    EXPECT_EQ(Link.Steps, (QStringList{"C24:1518"}));
    // Text that is not a number, or too fast a speed, leaves the forced velocity.
    EXPECT_FALSE(test.SetVelocityText(QStringLiteral("1O0"), OutputTest::Kmh));
    // 800 mph is above the 754.2 mph limit, and the earlier 5400 stays forced.
    EXPECT_FALSE(test.SetVelocityText(QStringLiteral("800"), OutputTest::Mph));
    EXPECT_EQ(test.ForcedVelocity(), 5400);

    Link.Steps.clear();
    // Leaving turns the GPS output off, waits 10 ms, then sends command 25 with 00.
    test.LeaveTestMode();
    EXPECT_EQ(Link.Steps, (QStringList{"GPS-OFF", "WAIT10", "C25:00"}));
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(OutputTestModes, OlderLoggersStopAtTheFirstFailedStepWithItsMessage)
{
    TOlderOutputTest test(Link);
    // With command 24 failing, entering stops there: no GPS step is taken and one error is shown.
    Link.FailingCommands = {24};
    EXPECT_FALSE(test.EnterTestMode());
    EXPECT_EQ(Link.Steps, (QStringList{"C25:ff", "C24:0000"}));
    EXPECT_EQ(Errors(), QStringList{"Failed to set debug velocity"});

    // With command 25 failing, entering stops after its first step, yet leaving still runs every
    // step of the way out.
    Link.FailingCommands = {25};
    Link.Steps.clear();
    EXPECT_FALSE(test.EnterTestMode());
    test.LeaveTestMode();
    EXPECT_EQ(Link.Steps, (QStringList{"C25:ff", "GPS-OFF", "WAIT10", "C25:00"}));
    // mid(1) skips the debug-velocity error left from the first half of this test.
    EXPECT_EQ(Errors().mid(1), (QStringList{"An error occurred whilst trying to enter test mode",
                                            "An error occurred whilst trying to leave test mode"}));
}

// Each try sends the engine start frame and then waits 500 ms; at most two tries are made before
// entering fails.
TEST_F(OutputTestModes, DX3EnterIsAcknowledgedByTheEngineWithinTwoTries)
{
    const struct {
        const char *What;
        QList<QByteArray> Replies;
        bool Entered;
        int Frames;
    } cases[] = {
        {"first reply", {"RE004%GO%\r\n"}, true, 1},
        {"second reply", {"", "$PASHR,ACK"}, true, 2},
        {"binary acknowledgement",
         {QByteArray("\x00"
                     "b\x05\x01",
                     4)},
         true,
         1},
        {"never", {"RE002%%", "nothing"}, false, 2},
    };
    // Each case builds a fresh test object over the same link, with only the steps and queued
    // replies reset.
    for (const auto &c : cases) {
        Link.Steps.clear();
        Link.EngineReplies = c.Replies;
        TDX3OutputTest test(Link, Outputs, Units);
        EXPECT_EQ(test.EnterTestMode(), c.Entered) << c.What;
        // The mode and debug-velocity commands come before any engine frame.
        EXPECT_EQ(Link.Steps.mid(0, 2), (QStringList{"C25:ff", "C24:0000"})) << c.What;
        EXPECT_EQ(Link.Steps.filter(QStringLiteral("RAW  %GO%em,,jps{/NP}:0.05")).size(), c.Frames)
            << c.What;
        EXPECT_EQ(Link.Steps.filter(QStringLiteral("WAIT500")).size(), c.Frames) << c.What;
    }
    // A logger that does not take the mode gets no engine command.
    Link.Steps.clear();
    // Once the mode command fails, no debug-velocity command and no engine frame follow.
    Link.FailingCommands = {25};
    TDX3OutputTest test(Link, Outputs, Units);
    EXPECT_FALSE(test.EnterTestMode());
    EXPECT_EQ(Link.Steps, QStringList{"C25:ff"});
}

// Output 1 shows velocity, so 100 km/h is forced both as debug velocity 1518 and as 53.9957 knots
// in the field at 3906.
TEST_F(OutputTestModes, DX3ForcesTheDebugVelocityAndTheSourceValue)
{
    Outputs.FAnalogueOutput1.FSource = 0; // velocity
    Outputs.FAnalogueOutput2.FSource = 2; // height
    TDX3OutputTest test(Link, Outputs, Units);
    EXPECT_TRUE(test.SendValue(QStringLiteral("100")));
    EXPECT_EQ(Link.Steps, (QStringList{"C24:1518", "W3906=53.9957"}));

    Link.Steps.clear();
    // Each refusal adds one error, matching the first two messages below in order, and sends
    // nothing.
    EXPECT_FALSE(test.SendValue(QStringLiteral("ten")));
    EXPECT_FALSE(test.SendValue(QStringLiteral("1300")));
    EXPECT_TRUE(Link.Steps.isEmpty()) << "nothing is sent for a refused value";
    // The debug velocity is still sent before the failing write; only the write adds "Failed to
    // set new value".
    Link.FailingWrites = {3906};
    EXPECT_FALSE(test.SendValue(QStringLiteral("50")));
    EXPECT_EQ(Errors(), (QStringList{"Value Entered is not Valid, please enter a valid number",
                                     "The outputs cannot be forced above 655.35 knots (1213.7 "
                                     "km/h, 754.2 mph)",
                                     "Failed to set new value"}));
}

// Neither source is velocity, so the debug velocity is held at its bounds (0000 for -1, ffff for
// 1300) while the forced value is written unchanged.
TEST_F(OutputTestModes, DX3ForcesNegativeAndLargeValuesOfOtherSources)
{
    Outputs.FAnalogueOutput1.FSource = 5;
    Outputs.FAnalogueOutput2.FSource = 6;
    TDX3OutputTest test(Link, Outputs, Units);
    EXPECT_TRUE(test.SendValue(QStringLiteral("-1")));
    EXPECT_TRUE(test.SendValue(QStringLiteral("1300")));
    EXPECT_EQ(Link.Steps, (QStringList{"C24:0000", "W3906=-1", "C24:ffff", "W3906=1300"}));
    EXPECT_TRUE(Errors().isEmpty());

    Link.Steps.clear();
    // The change made after construction takes effect, so the sources are read when each value is
    // sent.
    Outputs.FAnalogueOutput2.FSource = 0; // velocity
    EXPECT_FALSE(test.SendValue(QStringLiteral("-1")));
    EXPECT_TRUE(Link.Steps.isEmpty());
}

TEST_F(OutputTestModes, DX3LeavesStepByStepAndStopsTheEngine)
{
    TDX3OutputTest test(Link, Outputs, Units);
    Link.EngineReplies = {"", "STOP\r\n"};
    // The stop frame is resent after 250 ms while no "STOP" comes back; after the acknowledged
    // second try comes a 5 ms wait.
    test.StopMessages();
    EXPECT_EQ(Link.Steps,
              (QStringList{"RAW  %Stop!%dm", "WAIT250", "RAW  %Stop!%dm", "WAIT250", "WAIT5"}));
    Link.Steps.clear();
    test.LeaveTestMode();
    // Leaving zeroes the debug velocity, then the forced value, then ends the mode.
    EXPECT_EQ(Link.Steps, (QStringList{"C24:0000", "W3906=0", "C25:00"}));
    Link.Steps.clear();
    Link.FailingWrites = {3906};
    // A failed reset write is reported, unlike the same failure while leaving.
    EXPECT_FALSE(test.ResetForcedValue());
    EXPECT_EQ(Errors(), QStringList{"Failed to set new value"});
}

// A step that gets no answer may still have been taken, and the steps after it undo other
// forcings: the way out is tried whole, or the logger is left in its test mode.
TEST_F(OutputTestModes, DX3LeavingTriesEveryStepWhateverFails)
{
    const struct {
        const char *What;
        QSet<uint8_t> Commands;
        QSet<uint32_t> Writes;
        QStringList Errors;
    } cases[] = {
        {"debug velocity", {24}, {}, {"Failed to set debug velocity"}},
        {"forced value", {}, {3906}, {}},
        {"mode", {25}, {}, {"An error occurred whilst trying to leave test mode"}},
        {"silent logger",
         {24, 25},
         {3906},
         {"Failed to set debug velocity", "An error occurred whilst trying to leave test mode"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Notices are cleared so each case's errors are compared on their own.
        Notes.Notices.clear();
        Link.Steps.clear();
        Link.FailingCommands = c.Commands;
        Link.FailingWrites = c.Writes;
        TDX3OutputTest test(Link, Outputs, Units);
        test.LeaveTestMode();
        // The same three steps are recorded whichever of them fail.
        EXPECT_EQ(Link.Steps, (QStringList{"C24:0000", "W3906=0", "C25:00"}));
        // A failed forced-value write while leaving adds no message.
        EXPECT_EQ(Errors(), c.Errors);
    }
}

// The four values are taken as frequency 1, frequency 2, analogue 1 and analogue 2. Speed sources
// are converted from mph (10 mph gives 16.0934 and 30 mph gives 48.2803), while other sources are
// written unchanged, analogue fields first.
TEST_F(OutputTestModes, SpeedSensorsForceEachOutputInItsField)
{
    Outputs.FAnalogueOutput1.FAddress = 448;
    Outputs.FFrequencyOutput1.FAddress = 480;
    Outputs.FFrequencyOutput1.FSource = 0; // speed
    Outputs.FFrequencyOutput2.FSource = 3; // slip angle
    Outputs.FAnalogueOutput1.FSource = 0;
    Outputs.FAnalogueOutput2.FSource = 4;
    Units.SetSpeedUnit(SpeedMph);
    TSpeedSensorOutputTest test(Link, Outputs, Units);
    EXPECT_TRUE(test.EnterTestMode());
    EXPECT_TRUE(test.SendValues({10.0, 20.0, 30.0, 40.0}));
    EXPECT_EQ(Link.Steps,
              (QStringList{"GPS-ON", "W456=48.2803", "W472=40", "W496=16.0934", "W520=20"}));
    Link.Steps.clear();
    Link.FailingWrites = {456};
    EXPECT_FALSE(test.SendValues({1.0, 1.0, 1.0, 1.0}));
    // All four writes are still attempted, and the one failure makes the whole call fail.
    EXPECT_EQ(Link.Steps.size(), 4) << "a failed write does not hold back the others";
    Link.Steps.clear();
    test.LeaveTestMode();
    // Leaving turns the GPS output off, then writes 0 to each field, in a different order from the
    // forcing.
    EXPECT_EQ(Link.Steps, (QStringList{"GPS-OFF", "W456=0", "W496=0", "W472=0", "W520=0"}));
}

// Output records whose place the set-up never learnt: a forced value would land in other
// settings at the bottom of the memory.
TEST_F(OutputTestModes, SpeedSensorsWithUnplacedRecordsForceNothing)
{
    TSpeedSensorOutputTest test(Link, Outputs, Units);
    // With no addresses set, the values are refused without any write, and leaving only turns the
    // GPS output off.
    EXPECT_FALSE(test.SendValues({10.0, 20.0, 30.0, 40.0}));
    test.LeaveTestMode();
    EXPECT_EQ(Link.Steps, QStringList{"GPS-OFF"});
}
