// The stream receiver on hand-built packets: field decoding per logger family, the derived
// values, who hears of a sample and in what order, the start-of-stream set-up read, silence,
// and packets that fail their CRC.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "FakeLoggerSetup.h"
#include "LiveModel.h"
#include "PacketBuilder.h"
#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "link/LiveValues.h"
#include "link/StreamReceiver.h"
#include "platform/MessageHub.h"

namespace
{

class StreamReceiverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateLiveModel(&comms); // most tests look at decoding, not at the start of the stream
        receiver.Setup = &setupSeams;
        receiver.Receivers.ReportGenerator = [this] { events.push_back("report"); };
        receiver.Receivers.BufferFull = [this] { events.push_back("buffer full"); };
        auto &hub = TMessageHub::Instance();
        QObject::connect(&hub, &TMessageHub::NewSample, &context,
                         [this] { events.push_back("live"); });
        QObject::connect(&hub, &TMessageHub::NoComms, &context,
                         [this] { events.push_back("no comms"); });
        QObject::connect(&hub, &TMessageHub::ChannelsChanged, &context,
                         [this] { events.push_back("channels"); });
    }
    void TearDown() override { DestroyGlobalVariables(); }

    void Feed(const QByteArray &bytes) { receiver.ReceiveData(bytes); }

    // A family-0 main packet carrying only status, time and speed.
    static QByteArray Basic(uint32_t hundredths, uint16_t knots100 = 0, uint8_t status = 7)
    {
        return TPacketBuilder::Main("$DAXOII", 0x13)
            .Put(status, 1)
            .Put(hundredths, 3)
            .Put(knots100, 2)
            .Done();
    }
    static QByteArray EmptyCAN() { return TPacketBuilder::CAN(0).Done(); }

    static void PumpFor(int milliseconds)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    TComms comms;
    TSetupSeams setupSeams;
    TGlobalVariables &Model = CreateLiveModel(&comms);
    TStreamReceiver receiver{comms, Model};
    QObject context;
    std::vector<std::string> events;
};

TEST_F(StreamReceiverTest, DecodesTheFieldsOfEachLoggerFamily)
{
    // Latitude 51 deg 30.12345' as ddmm.mmmmm x 100000, with the sign bit.
    const uint32_t south = 0x80000000u | 513012345u;
    struct Case {
        const char *name;
        QByteArray packet;
        std::function<void(const TComms &)> check;
    };
    const std::vector<Case> cases = {
        {"family 0 position, signs and scaled fields",
         TPacketBuilder::Main("$DAXOII", 0x3FF | (1u << 23) | (1u << 28))
             .Put(0xE9, 1)     // DGPS, brake trigger, status bit 5, 9 satellites
             .Put(4500000, 3)  // 12:30:00.00
             .Put(south, 4)    // latitude
             .Put(1234567u, 4) // longitude 0 deg 12.34567'
             .Put(3000, 2)     // 30 knots
             .Put(35999, 2)    // 359.99 deg
             .Put(0xFFFF38, 3) // -2.00 m
             .Put(0xFF38, 2)   // -2.00 m/s
             .Put(0x0082, 2)   // 1.30 g
             .Put(0xFF7E, 2)   // -1.30 g
             .Put(3, 2)        // solution type
             .Put(777, 2)      // event time, 2 bytes as it is
             .Done(),
         [](const TComms &c) {
             EXPECT_EQ(c.DGPS, 1);
             EXPECT_EQ(c.BrakeTrigger, 1);
             EXPECT_EQ(c.StatusBit5, 1);
             EXPECT_EQ(GlobalVariables->DAXOType.StatusFlag, 1);
             EXPECT_EQ(c.Satellites, 9);
             EXPECT_DOUBLE_EQ(c.Time, 45000.0);
             EXPECT_NEAR(c.Latitude, -(51 * 60 + 30.12345), 1e-9);
             EXPECT_NEAR(c.Longitude, 12.34567, 1e-9);
             EXPECT_DOUBLE_EQ(c.SpeedKnots, 30.0);
             EXPECT_NEAR(c.Velocity, 30 * 1.852, 1e-9); // km/h is the default unit
             EXPECT_DOUBLE_EQ(c.Heading, 359.99);
             EXPECT_DOUBLE_EQ(c.Height, -2.0);
             EXPECT_DOUBLE_EQ(c.VerticalVelocity, -2.0);
             EXPECT_DOUBLE_EQ(c.StreamLongAcc, 1.30);
             EXPECT_DOUBLE_EQ(c.StreamLatAcc, -1.30);
             EXPECT_EQ(c.SolutionType, 3);
             EXPECT_EQ(c.ChannelValues[0], 777.0f);
             EXPECT_EQ(GlobalVariables->DAXOType.LoggerFamily, 0);
             EXPECT_EQ(GlobalVariables->DAXOType.UnitType, 2);
         }},
        {"family 1: signed minutes, 4-byte analogue, position quality, single event time",
         TPacketBuilder::Main("$DAXO3$",
                              (1u << 2) | (1u << 3) | (1u << 12) | (1u << 22) | (1u << 28))
             .Put(uint32_t(-309012345), 4)
             .Put(6000000, 4)
             .Put(0x40490FDB, 4) // 3.14159274f
             .Put(125, 4)        // position quality 1.25
             .Put(0x3FC00000, 4) // 1.5f
             .Done(),
         [](const TComms &c) {
             EXPECT_NEAR(c.Latitude, -3090.12345, 1e-9);
             EXPECT_NEAR(c.Longitude, 60.0, 1e-9);
             EXPECT_FLOAT_EQ(c.AnalogInputs[1], 3.14159274f);
             EXPECT_EQ(c.RawAnalogInputs[1], 0x40490FDBu);
             EXPECT_FLOAT_EQ(c.PositionQuality, 1.25f);
             EXPECT_EQ(c.ChannelValues[0], 1.5f);
             EXPECT_EQ(c.SolutionType, -1); // absent
             EXPECT_EQ(GlobalVariables->DAXOType.LoggerFamily, 1);
             EXPECT_EQ(GlobalVariables->DAXOType.UnitType, 22);
         }},
        {"family 8: negated position, yaw from bit 22, spare 1, scaled vertical velocity",
         TPacketBuilder::Main("$DAXOM$",
                              (1u << 2) | (1u << 7) | (1u << 18) | (1u << 21) | (1u << 22))
             .Put(513012345u, 4)
             .Put(100, 2)    // 1.00 x 3.6 m/s
             .Put(50, 2)     // bit-18 count, replaced by bit 22's
             .Put(0xFF9C, 2) // spare 1 = -1.00
             .Put(250, 2)    // yaw count of sensor 1
             .Done(),
         [](const TComms &c) {
             EXPECT_NEAR(c.Latitude, -3090.12345, 1e-9);
             EXPECT_NEAR(c.VerticalVelocity, 3.6, 1e-12);
             EXPECT_DOUBLE_EQ(c.YawSensor[1], 50.0); // 250 / 500 x 100
             EXPECT_DOUBLE_EQ(c.Spare1Value, -1.0);
             EXPECT_DOUBLE_EQ(c.YawSensor[3], 2.5); // the yaw count / 100
             EXPECT_DOUBLE_EQ(c.YawSensor[2], 0.0);
         }},
        {"family 0 yaw sensors with their limits, wide-field event time",
         TPacketBuilder::Main("$DXSX10",
                              (1u << 18) | (1u << 19) | (1u << 21) | (1u << 22) | (1u << 28))
             .Put(0x7FFF, 2) // far beyond +100 deg/s
             .Put(250, 2)    // lateral count: -(250/500) x 2 = -1 g
             .Put(0xFF06, 2) // -250: -50 deg/s
             .Put(0x8000, 2) // far beyond the 2 g limit
             .Put(1234567, 4)
             .Done(),
         [](const TComms &c) {
             EXPECT_DOUBLE_EQ(c.YawSensor[1], 100.0);
             EXPECT_DOUBLE_EQ(c.YawSensor[3], -1.0);
             EXPECT_DOUBLE_EQ(c.YawSensor[2], -50.0);
             EXPECT_DOUBLE_EQ(c.YawSensor[4], 2.0);
             EXPECT_FLOAT_EQ(c.ChannelValues[0], 12.34567f);
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Feed(k.packet);
        EXPECT_EQ(comms.MainCRCErrors, 0u);
        EXPECT_EQ(comms.ExpectedMainLength, k.packet.size());
        k.check(comms);
    }
}

TEST_F(StreamReceiverTest, SerialChannelsFillTheChannelValuesUntilCANPacketsArrive)
{
    const QByteArray main = TPacketBuilder::Main("$DAXOII", 0, (1u << 0) | (1u << 8) | (1u << 24))
                                .Put(200, 1)
                                .Put(0xBEEF, 2)
                                .Put(0x01020304, 4)
                                .Done();
    Feed(main);
    EXPECT_EQ(comms.ChannelValues[1], 200.0f);
    EXPECT_EQ(comms.ChannelValues[9], float(0xBEEF));
    EXPECT_EQ(comms.ChannelValues[25], float(0x01020304));
    EXPECT_EQ(comms.ChannelValues[2], 0.0f);

    // Family 0 sends CAN values in packed decimal: mantissa 12345 with exponent -2 reads
    // +1.2345E-2; 7 with exponent 0 reads 7; a negative mantissa; channel 2 absent.
    Feed(TPacketBuilder::CAN(0b1101)
             .Put(0xFE003039, 4)
             .Put(0x00000007, 4)
             .Put(0x02FFFF85, 4)
             .Done());
    EXPECT_EQ(comms.CANPacketsSeen, 1);
    EXPECT_EQ(comms.CANMask, 0b1101u);
    EXPECT_EQ(comms.CANValueCount, 3);
    EXPECT_FLOAT_EQ(comms.ChannelValues[1], 0.012345f);
    EXPECT_EQ(comms.ChannelValues[2], 0.0f);
    EXPECT_FLOAT_EQ(comms.ChannelValues[3], 7.0f);
    EXPECT_FLOAT_EQ(comms.ChannelValues[4], -123.0f); // -123 = -1.23E2
    EXPECT_EQ(comms.ChannelValues[9], 0.0f);

    // Once CAN packets flow, the serial fields no longer overwrite the channel values.
    Feed(main);
    EXPECT_FLOAT_EQ(comms.ChannelValues[1], 0.012345f);
}

TEST_F(StreamReceiverTest, PackedCANValuesReadAsTheirTextForm)
{
    // The decoder computes packed values directly; they must equal the logger's text form read
    // back as a number, including exponents far beyond a single's range (which read as 0).
    Feed(Basic(4500000)); // a family-0 logger: packed values
    const uint32_t cases[] = {0x00000000, 0x00000007, 0xFE003039, 0x02FFFF85, 0x007FFFFF,
                              0x00800000, 0xEA0F423F, 0x16000001, 0x7F000009, 0x80000009,
                              0x26123456, 0xD8000001, 0xC9FFFFFF, 0x0A000001};
    for (uint32_t packed : cases) {
        Feed(TPacketBuilder::CAN(1).Put(packed, 4).Done());
        QString text = TMathsFunctions::FormatPackedFloat(packed);
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const float expected = text.toFloat(&ok);
        EXPECT_EQ(comms.ChannelValues[1], ok ? expected : 0.0f)
            << std::hex << packed << " " << text.toStdString();
    }
}

TEST_F(StreamReceiverTest, FirstLivePositionSetsTheReferencePoint)
{
    TMathsFunctions maths(*GlobalVariables);
    MathsFunctions = &maths;
    const uint32_t mask = (1u << 1) | (1u << 2) | (1u << 3);
    Feed(TPacketBuilder::Main("$DAXOII", mask).Put(4500000, 3).Put(0, 4).Put(0, 4).Done());
    EXPECT_EQ(GlobalVariables->SplitInfo.ReferenceSet, 0); // no position yet
    Feed(TPacketBuilder::Main("$DAXOII", mask)
             .Put(4500005, 3)
             .Put(513000000u, 4)
             .Put(1000000u, 4)
             .Done());
    EXPECT_EQ(GlobalVariables->SplitInfo.ReferenceSet, 1);
    EXPECT_DOUBLE_EQ(GlobalVariables->SplitInfo.RefLatitude, 3090.0);
    EXPECT_DOUBLE_EQ(GlobalVariables->SplitInfo.RefLongitude, 10.0);
    MathsFunctions = nullptr;
}

TEST_F(StreamReceiverTest, CANValuesFollowTheUnitTypeHeld)
{
    const QByteArray can = TPacketBuilder::CAN(0b11).Put(0x3FC00000, 4).Put(0x00000007, 4).Done();
    // No main packet yet: unit type 0, every present channel reads 0.
    Feed(can);
    EXPECT_EQ(comms.ChannelValues[1], 0.0f);
    EXPECT_EQ(comms.ChannelValues[2], 0.0f);
    EXPECT_EQ(comms.CANValueCount, 2);
    // A family-1 logger sends singles.
    Feed(TPacketBuilder::Main("$DAXO3i", 0).Done());
    Feed(can);
    EXPECT_EQ(comms.ChannelValues[1], 1.5f);
    // So does a wide-field unit type of family 0.
    Feed(TPacketBuilder::Main("$DX2SL$", 0).Done());
    Feed(can);
    EXPECT_EQ(comms.ChannelValues[1], 1.5f);
}

TEST_F(StreamReceiverTest, LogRateFollowsTheTimeStep)
{
    struct Step {
        uint32_t hundredths;
        double rate;
    };
    // First packet: no previous time, 100 / 4500000 is 0. Then 5 -> 20 Hz, equal -> 20,
    // 10 -> 10 Hz, 200 -> 0, backwards -> 0.
    const Step steps[] = {{4500000, 0},  {4500005, 20}, {4500005, 20},
                          {4500015, 10}, {4500215, 0},  {4500210, 0}};
    double counted = 0;
    for (const Step &s : steps) {
        Feed(Basic(s.hundredths, 1000));
        EXPECT_EQ(GlobalVariables->DAXOType.LogRate, s.rate) << s.hundredths;
        if (s.rate != 0)
            counted = comms.Distance;
    }
    // With no rate the derived values are not computed: the distance keeps what was counted.
    EXPECT_GT(counted, 0.0);
    EXPECT_EQ(comms.Distance, counted);
    EXPECT_EQ(comms.PreviousSpeedKnots, 0.0);
}

// The rate the logger runs at, beside the one packet's step above: set by five equal steps in a
// row, and kept through a lost packet, midnight, a repeated time or a gap. A new connection or
// leaving the live stream forgets it.
TEST_F(StreamReceiverTest, SteadyLogRateFollowsOnlyRegularSteps)
{
    struct Packet {
        uint32_t hundredths;
        double rate;
        double steady;
        const char *what;
    };
    const Packet packets[] = {
        {8639990, 0, 0, "first packet"},
        {8639991, 100, 0, "100 Hz, first step"},
        {8639992, 100, 0, "second equal step"},
        {8639993, 100, 0, "third"},
        {8639994, 100, 0, "fourth"},
        {8639995, 100, 100, "the fifth equal step settles it"},
        {8639997, 50, 100, "a packet lost"},
        {8639998, 100, 100, "back in step"},
        {0, 50, 100, "midnight, the packet before it lost"},
        {0, 20, 100, "the same time again"},
        {2, 50, 100, "50 Hz, first step"},
        {4, 50, 100, "second"},
        {6, 50, 100, "third"},
        {8, 50, 100, "fourth"},
        {10, 50, 50, "the logger now runs at 50 Hz"},
        {160, 0, 50, "a gap of 1.5 s"},
    };
    for (const Packet &p : packets) {
        SCOPED_TRACE(p.what);
        Feed(Basic(p.hundredths));
        EXPECT_EQ(GlobalVariables->DAXOType.LogRate, p.rate);
        EXPECT_EQ(GlobalVariables->DAXOType.SteadyLogRate, p.steady);
    }
    const std::pair<const char *, std::function<void()>> forgets[] = {
        {"port state changed", [this] { receiver.PortStateChanged(); }},
        {"stopped", [this] { receiver.Stop(); }},
    };
    for (const auto &[name, forget] : forgets) {
        for (uint32_t t = 100; t <= 110; t += 2)
            Feed(Basic(t));
        ASSERT_EQ(GlobalVariables->DAXOType.SteadyLogRate, 50) << name;
        forget();
        EXPECT_EQ(GlobalVariables->DAXOType.SteadyLogRate, 0) << name;
    }
}

TEST_F(StreamReceiverTest, DistanceHoldsAcrossAStreamGapUntilItIsReset)
{
    auto packet = [](uint32_t t) {
        return TPacketBuilder::Main("$DAXOII", (1u << 1) | (1u << 4)).Put(t, 3).Put(3600, 2).Done();
    };
    const double perPacket = 1.852; // 36 knots at 10 Hz
    struct Case {
        const char *name;
        uint32_t start;
        uint32_t afterGap; // the time of the packet that follows the eleventh
        int steps;         // counted: all but the one into the gap
    };
    const Case cases[] = {
        {"dropout of 1.5 s", 4500000, 4500250, 13},
        {"step back in time", 4500000, 4500095, 13},
        {"a dropout across UTC midnight", 8639890, 150, 13},
        {"UTC midnight, no gap at all", 8639890, 0, 14},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Already running at 36 knots when the distance is reset.
        comms.RequestDistanceReset(1);
        comms.SpeedKnots = 36;
        comms.PreviousRawTime = static_cast<int32_t>(k.start) - 10;
        std::vector<uint32_t> times;
        for (int i = 0; i < 11; ++i)
            times.push_back(k.start + 10 * i);
        times.insert(times.end(), {k.afterGap, k.afterGap + 10, k.afterGap + 20});
        double shown = 0;
        for (uint32_t t : times) {
            Feed(packet(t));
            EXPECT_GE(comms.Distance, shown) << "at " << t;
            shown = comms.Distance;
        }
        // Nothing is counted for the packet after a gap; the packets after it count in full.
        EXPECT_NEAR(comms.Distance, k.steps * perPacket, 1e-9);
        EXPECT_NEAR(comms.DistanceMetres, k.steps * perPacket, 1e-9);
    }

    // A reset still zeroes it, even when asked for while the stream has a gap.
    comms.RequestDistanceReset(1);
    Feed(packet(200));
    EXPECT_EQ(comms.Distance, 0.0);
    Feed(packet(210));
    EXPECT_NEAR(comms.Distance, perPacket, 1e-9);
}

TEST_F(StreamReceiverTest, DerivedValuesOfAStraightRunAtConstantSpeed)
{
    GlobalVariables->DeviationHeading = 0;
    for (bool feet : {false, true}) {
        SCOPED_TRACE(feet ? "feet" : "metres");
        GlobalVariables->UnitsOfMeasurement.SetDistanceUnit(feet ? DistanceFeet : DistanceMetres);
        comms.RequestDistanceReset(1);
        comms.CentreLineDeviation = 0;
        comms.PreviousDeviationStep = 0;
        comms.PreviousRawTime = 0;
        // 36 knots due east at 10 Hz: 1.852 m per packet, all of it across heading 0.
        const int packets = 11;
        for (int i = 0; i < packets; ++i)
            Feed(TPacketBuilder::Main("$DAXOII", (1u << 1) | (1u << 4) | (1u << 5))
                     .Put(4500000 + 10 * i, 3)
                     .Put(3600, 2)
                     .Put(9000, 2)
                     .Done());
        const double metres = (packets - 1) * 1.852;
        EXPECT_NEAR(comms.DistanceMetres, metres, 1e-9);
        EXPECT_NEAR(comms.Distance, feet ? metres / 0.3048 : metres, 1e-9);
        EXPECT_NEAR(comms.Acceleration, 0.0, 1e-12);
        // Each deviation step counts one packet late.
        EXPECT_NEAR(comms.CentreLineDeviation, -(packets - 2) * 1.852, 1e-9);
        EXPECT_NEAR(comms.LatAcc, 0.0, 1e-5); // a heading change of 0 counts as 0.00001
        EXPECT_NEAR(comms.RadiusOfTurn,
                    feet ? GlobalVariables->MaxTurnRadius / 0.3048 : GlobalVariables->MaxTurnRadius,
                    1e-9);
    }
}

// A time step that does not divide a second (a lost packet, an uneven rate) is counted as the
// time it is, while the logger's recorded rate stays a whole number.
TEST_F(StreamReceiverTest, DerivedValuesUseTheExactTimeStep)
{
    auto packet = [](uint32_t t, uint32_t knots100, uint32_t heading100) {
        return TPacketBuilder::Main("$DAXOII", (1u << 1) | (1u << 4) | (1u << 5))
            .Put(t, 3)
            .Put(knots100, 2)
            .Put(heading100, 2)
            .Done();
    };
    struct Case {
        int step; // hundredths of a second to the third packet
        double recordedRate;
    };
    // 20 Hz; 20 Hz with two packets lost; 10 Hz with five lost.
    const Case cases[] = {{5, 20}, {15, 6}, {60, 1}};
    const double knotToMps = 1.852 / 3.6;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.step);
        comms.RequestDistanceReset(1);
        comms.PreviousRawTime = 0;
        Feed(packet(4500000, 3600, 9000));
        Feed(packet(4500010, 3600, 9000));
        const double before = comms.DistanceMetres;
        // From 36 to 39 knots and one degree to the right over the step.
        Feed(packet(4500010 + uint32_t(k.step), 3900, 9100));
        const double seconds = k.step / 100.0;
        EXPECT_EQ(GlobalVariables->DAXOType.LogRate, k.recordedRate);
        EXPECT_NEAR(comms.DistanceMetres - before, 37.5 * knotToMps * seconds, 1e-9);
        EXPECT_NEAR(comms.Acceleration, 3 * knotToMps / seconds, 1e-9);
        EXPECT_NEAR(comms.LongAcc, 3 * knotToMps / seconds / 9.8065, 1e-9);
        EXPECT_NEAR(comms.LatAcc, -(39 * knotToMps) * (std::numbers::pi / 180 / seconds) / 9.8065,
                    1e-9);
    }
}

TEST_F(StreamReceiverTest, HeadingThroughNorthTurnsByTwoDegreesNotMinus358)
{
    auto packet = [](uint32_t t, uint32_t heading100) {
        return TPacketBuilder::Main("$DAXOII", (1u << 1) | (1u << 4) | (1u << 5))
            .Put(t, 3)
            .Put(2000, 2) // 20 knots
            .Put(heading100, 2)
            .Done();
    };
    Feed(packet(4500000, 35900));
    Feed(packet(4500010, 35900));
    Feed(packet(4500020, 100));
    const double r = 10;
    const double expected = -(20 * 1.852 / 3.6) * (2 * r * std::numbers::pi / 180) / 9.8065;
    EXPECT_NEAR(comms.LatAcc, expected, 1e-9);
    EXPECT_NEAR(comms.HeadingSum - comms.PrevHeadingSum, 2.0, 1e-9);
}

// A heading jump beyond 30 g of lateral acceleration is a glitch to either side; a real turn,
// of either sign, is shown.
TEST_F(StreamReceiverTest, LateralAccelerationBeyond30gIsDroppedEitherWay)
{
    auto packet = [](uint32_t t, uint32_t heading100) {
        return TPacketBuilder::Main("$DAXOII", (1u << 1) | (1u << 4) | (1u << 5))
            .Put(t, 3)
            .Put(6000, 2) // 60 knots
            .Put(heading100, 2)
            .Done();
    };
    const double perDegree = -(60 * 1.852 / 3.6) * (10 * std::numbers::pi / 180) / 9.8065;
    const struct {
        uint32_t From, To; // hundredths of a degree, one 10 Hz packet apart
        double Expected;
    } cases[] = {
        {1000, 10000, 0.0}, // +90 degrees: -49 g
        {10000, 1000, 0.0}, // -90 degrees: +49 g
        {1000, 1300, 3 * perDegree},
        {1300, 1000, -3 * perDegree},
    };
    uint32_t t = 4500000;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " -> " << c.To);
        Feed(packet(t += 10, c.From));
        Feed(packet(t += 10, c.From));
        Feed(packet(t += 10, c.To));
        EXPECT_NEAR(comms.LatAcc, c.Expected, 1e-9);
    }
}

// Going live again, or a new smoothing level, restarts the radius of turn's heading smoothing.
// Two laps of an earlier stream leave the turned heading at 720 degrees; a restart that only
// emptied the smoothing sum read the straight after it as a radius of centimetres, and took
// seconds to climb back.
TEST_F(StreamReceiverTest, ARestartedHeadingSmoothingReadsAStraightAsOneAtOnce)
{
    auto packet = [](uint32_t t, uint32_t heading100) {
        return TPacketBuilder::Main("$DAXOII", (1u << 1) | (1u << 4) | (1u << 5))
            .Put(t, 3)
            .Put(3888, 2) // 20 m/s
            .Put(heading100, 2)
            .Done();
    };
    GlobalVariables->TurnRadiusSmoothBy = 10;
    const struct {
        const char *Name;
        uint32_t Gap;     // hundredths of a second from the last packet before the restart
        int FirstDerived; // a packet after a gap has no rate and derives nothing
    } cases[] = {{"a new smoothing level mid-stream", 10, 0}, {"live again after a file", 500, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        comms.PreviousRawTime = 0;
        uint32_t t = 4500000;
        for (int i = 0; i <= 72; ++i, t += 10)
            Feed(packet(t, uint32_t(i * 1000 % 36000)));
        ASSERT_NEAR(comms.HeadingSum - comms.PrevHeadingSum, 10, 1e-9);
        ASSERT_GE(comms.HeadingSum, 700);

        comms.RestartHeadingSmoothing();
        t += c.Gap - 10;
        for (int i = 0; i < 30; ++i, t += 10) {
            Feed(packet(t, 0));
            if (i >= c.FirstDerived) {
                EXPECT_EQ(comms.RadiusOfTurn, GlobalVariables->MaxTurnRadius) << "packet " << i;
            }
        }
    }
}

TEST_F(StreamReceiverTest, SampleGoesToItsReceiversInOrder)
{
    const QByteArray sample = Basic(4500000) + EmptyCAN();
    struct Case {
        const char *name;
        bool lapTiming;
        bool deviation;
        int32_t backlog; // bytes of a later packet still waiting when this sample completes
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"default", false, false, 0, {"report", "live"}},
        {"lap timing alone", true, true, 0, {"lap"}},
        {"deviation set-up alone", false, true, 0, {"deviation"}},
        {"buffer full", false, false, 70000, {"report", "buffer full"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        events.clear();
        receiver.Receivers.LapTiming = nullptr;
        receiver.Receivers.DeviationSetup = nullptr;
        if (k.lapTiming)
            receiver.Receivers.LapTiming = [this] { events.push_back("lap"); };
        if (k.deviation)
            receiver.Receivers.DeviationSetup = [this] { events.push_back("deviation"); };
        Feed(sample + QByteArray(k.backlog, 'x'));
        EXPECT_EQ(events, k.expected);
        receiver.PortStateChanged(); // forget the backlog
    }
}

TEST_F(StreamReceiverTest, PacketFailingItsCRCIsCountedAndNeverCompletesASample)
{
    int logged = 0;
    int relayed = 0;
    comms.LoggingOn = 1;
    receiver.Receivers.LogSample = [&] { ++logged; };
    receiver.Receivers.RelayMainPacket = [&] { ++relayed; };
    auto corrupt = [](QByteArray p) {
        p[p.size() - 1] = char(p.at(p.size() - 1) ^ 0x01);
        return p;
    };
    const QByteArray can = TPacketBuilder::CAN(1).Put(7, 4).Done();
    const QByteArray position =
        TPacketBuilder::Position(2).PutDoubleLE(60).PutDoubleLE(3090).Done();

    Feed(Basic(4500000, 3000, 9) + position + can); // a good sample first
    ASSERT_EQ(events, (std::vector<std::string>{"report", "live"}));
    ASSERT_EQ(logged, 1);
    const double lat = comms.Latitude;
    const float channel = comms.ChannelValues[1];

    struct Case {
        const char *name;
        QByteArray bytes;
        uint32_t main, can;
        std::function<void()> unchanged; // the failed packet's values did not land
    };
    const Case cases[] = {
        {"bad main packet", corrupt(Basic(4500005, 0, 0)) + can, 1, 0,
         [&] {
             EXPECT_EQ(comms.Satellites, 9);
             EXPECT_EQ(comms.SpeedKnots, 30.0);
             EXPECT_EQ(comms.Latitude, lat);
         }},
        {"bad position packet",
         Basic(4500010, 3000, 9) +
             corrupt(TPacketBuilder::Position(2).PutDoubleLE(1).PutDoubleLE(2).Done()) + can,
         1, 0, [&] { EXPECT_NE(comms.Latitude, 2.0); }},
        {"bad CAN packet",
         Basic(4500015, 3000, 9) + corrupt(TPacketBuilder::CAN(1).Put(9, 4).Done()), 0, 1,
         [&] { EXPECT_EQ(comms.ChannelValues[1], channel); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        events.clear();
        const uint32_t main0 = comms.MainCRCErrors, can0 = comms.CANCRCErrors;
        Feed(k.bytes);
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(comms.MainCRCErrors - main0, k.main);
        EXPECT_EQ(comms.CANCRCErrors - can0, k.can);
        k.unchanged();
    }
    EXPECT_EQ(logged, 1);
    // The main packets of the second and third case were good and went to the relay.
    EXPECT_EQ(relayed, 3);

    // A CAN packet without its main packet completes nothing either.
    events.clear();
    Feed(can);
    EXPECT_TRUE(events.empty());

    TMessageHub::Instance().Send(WM_PORTSTATECHANGED); // the port was opened or closed
    EXPECT_EQ(comms.MainCRCErrors, 0u);
    EXPECT_EQ(comms.CANCRCErrors, 0u);
}

TEST_F(StreamReceiverTest, EleventhMainPacketStartsTheSetupReadOnce)
{
    comms.StreamReady = 0;
    receiver.SetSilenceInterval(30);
    TFakeLoggerSetup setup(setupSeams);
    setup.OnRead = [&] {
        EXPECT_EQ(comms.Time, 45000.09); // the tenth packet was the last decoded
        comms.StreamReady = 1;           // as the read does once it has the names
    };
    for (int i = 0; i < 10; ++i)
        Feed(Basic(4500000 + i) + EmptyCAN());
    EXPECT_TRUE(setup.Modes.empty());
    EXPECT_EQ(comms.PacketsSinceSilence, 10);
    events.clear();
    // The eleventh, and bytes already queued behind it, which the read makes stale.
    Feed(Basic(4500010) + EmptyCAN() + Basic(4500011) + EmptyCAN());
    EXPECT_EQ(setup.Modes, std::vector<uint8_t>{ReadSetupCANNames});
    EXPECT_EQ(setupSeams.LoggerSetup, &setup); // created on demand
    EXPECT_EQ(comms.StreamReady, 1);
    EXPECT_EQ(comms.Time, 45000.09);
    EXPECT_EQ(events, std::vector<std::string>{"channels"});
    Feed(Basic(4500012) + EmptyCAN());
    EXPECT_EQ(comms.Time, 45000.12);

    // Silence and a resumed stream do not read again: the set-up is known. (Waited for rather
    // than timed: a loaded machine may run the silence timer late.)
    QElapsedTimer waited;
    waited.start();
    while (comms.PacketsSinceSilence != 0 && waited.elapsed() < 3000)
        PumpFor(10);
    EXPECT_EQ(comms.PacketsSinceSilence, 0);
    for (int i = 0; i < 12; ++i)
        Feed(Basic(4600000 + i) + EmptyCAN());
    EXPECT_EQ(setup.Modes.size(), 1u);
}

// A read that did not get the names (a lost reply) leaves them unknown: the stream reads them
// again once, ten packets later. A logger that never gives them must not have its stream
// stopped for a read every eleven packets: after the second read every packet is decoded.
TEST_F(StreamReceiverTest, ANamesReadThatLeavesThemUnknownRunsOnceMore)
{
    const struct {
        const char *Name;
        std::vector<bool> Known; // what each read leaves
        size_t Reads;
    } cases[] = {
        {"the first read gets them", {true}, 1},
        {"the second read gets them", {false, true}, 2},
        {"no read gets them", {false, false, false}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        receiver.PortStateChanged(); // a new connection
        comms.StreamReady = 0;
        comms.PacketsSinceSilence = 0;
        TFakeLoggerSetup setup(setupSeams);
        setup.OnRead = [&] {
            // As the set-up read: it starts the count again, and the names are known only when
            // it got them.
            const size_t read = setup.Modes.size() - 1;
            comms.PacketsSinceSilence = 0;
            comms.StreamReady = read < c.Known.size() && c.Known[read] ? 1 : 0;
        };
        for (int i = 0; i < 60; ++i)
            Feed(Basic(4500000 + i) + EmptyCAN());
        EXPECT_EQ(setup.Modes.size(), c.Reads);
        EXPECT_EQ(comms.StreamReady, 1);
        EXPECT_EQ(comms.Time, 45000.59);
    }
}

TEST_F(StreamReceiverTest, TelemetryModeNeverReadsTheSetup)
{
    comms.StreamReady = 0;
    comms.ReadStartValues(true);
    TFakeLoggerSetup setup(setupSeams);
    for (int i = 0; i < 25; ++i)
        Feed(Basic(4500000 + i) + EmptyCAN());
    EXPECT_TRUE(setup.Modes.empty());
    EXPECT_EQ(comms.Time, 45000.24);
}

TEST_F(StreamReceiverTest, SilenceSendsNoCommsAgainAndAgain)
{
    const int interval = 300;
    receiver.SetSilenceInterval(interval);
    auto noComms = [this] { return std::count(events.begin(), events.end(), "no comms"); };

    // Data every 10 ms keeps the timer from firing; the interval leaves room for a loaded
    // machine running the loop late.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; clock.elapsed() < 4 * interval; ++i) {
        Feed(Basic(4500000 + i) + EmptyCAN());
        PumpFor(10);
    }
    EXPECT_EQ(noComms(), 0);

    // The clock starts before the last packet restarts the silence timer, so what it measures
    // is never shorter than the silence the receiver timed.
    clock.restart();
    Feed(Basic(4600000, 3000) + TPacketBuilder::CAN(1).Put(7, 4).Done());
    GlobalVariables->SplitInfo.ReferenceSet = 1;
    comms.CentreLineDeviation = 12;
    ASSERT_EQ(comms.CANPacketsSeen, 1);
    ASSERT_GT(comms.PacketsSinceSilence, 0);
    while (noComms() < 2 && clock.elapsed() < 10 * interval)
        PumpFor(5);
    EXPECT_EQ(noComms(), 2);
    // Once per interval of silence, never much sooner: Qt's coarse timers may run 5 % early
    // and the receiver reads a coarse clock a few milliseconds behind, so allow 15 %.
    EXPECT_GE(clock.elapsed(), 2 * interval * 85 / 100);
    EXPECT_EQ(comms.CANPacketsSeen, 0);
    EXPECT_EQ(comms.PacketsSinceSilence, 0);
    EXPECT_EQ(comms.CentreLineDeviation, 0.0);
    EXPECT_EQ(GlobalVariables->SplitInfo.ReferenceSet, 0);
}

TEST_F(StreamReceiverTest, SilenceIsNotReportedWhileACommandSessionHasThePort)
{
    const int interval = 40;
    receiver.SetSilenceInterval(interval);
    auto noComms = [this] { return std::count(events.begin(), events.end(), "no comms"); };
    Feed(Basic(4500000) + EmptyCAN());
    // A set-up read: the logger answers the command layer, the stream receiver hears nothing.
    comms.SetCommandSession(1);
    PumpFor(4 * interval);
    EXPECT_EQ(noComms(), 0);
    EXPECT_EQ(comms.PacketsSinceSilence, 1);
    comms.SetCommandSession(0);
    // Quiet after the session too, until the stream's first bytes start the count again.
    PumpFor(3 * interval);
    EXPECT_EQ(noComms(), 0);
    Feed(Basic(4500005) + EmptyCAN());
    QElapsedTimer clock;
    clock.start();
    while (noComms() < 1 && clock.elapsed() < 2000)
        PumpFor(5);
    EXPECT_EQ(noComms(), 1);
}

TEST_F(StreamReceiverTest, SourceLabelsShowTheStreamsState)
{
    using TStatus = TStreamReceivers::TStatus;
    std::vector<TStatus> shown;
    receiver.Receivers.Status = [&](TStatus s) { shown.push_back(s); };
    QByteArray damaged = Basic(4500005);
    damaged[damaged.size() - 1] = char(damaged.at(damaged.size() - 1) ^ 0x01);
    const QByteArray sensor = QByteArray("$DX2100") + QByteArray(1, '\x42');
    struct Case {
        const char *name;
        QByteArray bytes;
        std::vector<TStatus> expected;
    };
    const Case cases[] = {
        {"main packet", Basic(4500000), {TStatus::SerialDataOK}},
        // Bytes arrive, but nothing of use: not "OK".
        {"main packet failing its CRC", damaged, {TStatus::NoValidData}},
        // Within a good stream the damage shows in the CRC error counter, not on the label.
        {"damaged packet after a good one", Basic(4500000) + damaged, {TStatus::SerialDataOK}},
        {"backlog at the buffer-full threshold", Basic(4500010) + QByteArray(65536, 'x'), {}},
        // Nothing follows the speed-sensor header but the byte after it.
        {"speed sensor",
         sensor + Basic(4500015),
         {TStatus::SpeedSensorDetected, TStatus::SerialDataOK}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        shown.clear();
        Feed(k.bytes);
        EXPECT_EQ(shown, k.expected);
        receiver.PortStateChanged(); // forget any backlog
    }
    EXPECT_EQ(comms.Time, 45000.15);

    // Good packets stop while damaged ones go on: after the no-data interval, not "OK".
    receiver.SetSilenceInterval(40);
    Feed(Basic(4500020));
    shown.clear();
    PumpFor(60);
    Feed(damaged);
    EXPECT_EQ(shown, std::vector<TStatus>{TStatus::NoValidData});
}

TEST_F(StreamReceiverTest, PacketLengthsFollowTheLastPacketsOfEachKind)
{
    const QByteArray main =
        TPacketBuilder::Main("$DAXOII", 0x13).Put(9, 1).Put(4500000, 3).Put(0, 2).Done();
    const QByteArray can = TPacketBuilder::CAN(0b111).Put(1, 4).Put(2, 4).Put(3, 4).Done();
    const QByteArray position =
        TPacketBuilder::Position(2).PutDoubleLE(60).PutDoubleLE(3090).Done();
    Feed(main + can);
    EXPECT_EQ(comms.ExpectedMainLength, 25);
    EXPECT_EQ(comms.ExpectedCANLength, 27);
    // Each position packet adds its CRC to the CAN share until the next CAN packet.
    Feed(main + position);
    EXPECT_EQ(comms.ExpectedCANLength, 29);
    Feed(position);
    EXPECT_EQ(comms.ExpectedCANLength, 31);
    Feed(TPacketBuilder::CAN(1).Put(1, 4).Done());
    EXPECT_EQ(comms.ExpectedCANLength, 19);
}

TEST_F(StreamReceiverTest, StopEndsTheNoDataMessagesAndForgetsTheOldStream)
{
    const int interval = 40;
    receiver.SetSilenceInterval(interval);
    auto count = [this](const char *what) {
        return std::count(events.begin(), events.end(), what);
    };
    Feed(Basic(4500000, 1000) + EmptyCAN());
    ASSERT_EQ(comms.SpeedKnots, 10.0);
    const QByteArray cut = Basic(4500001, 3000);
    Feed(cut.left(6)); // the source switches in the middle of a packet

    receiver.Stop();
    PumpFor(4 * interval);
    EXPECT_EQ(count("no comms"), 0);

    // The rest of the cut packet is no packet at all once the stream starts again.
    events.clear();
    Feed(cut.mid(6) + EmptyCAN());
    EXPECT_EQ(comms.SpeedKnots, 10.0);
    EXPECT_EQ(count("live"), 0);
    Feed(Basic(4500002, 2000) + EmptyCAN());
    EXPECT_EQ(comms.SpeedKnots, 20.0);
    EXPECT_EQ(count("live"), 1);
    // And its silence is reported again.
    QElapsedTimer clock;
    clock.start();
    while (count("no comms") < 1 && clock.elapsed() < 2000)
        PumpFor(5);
    EXPECT_EQ(count("no comms"), 1);
}

TEST_F(StreamReceiverTest, StopFromInsideAReceiverDropsTheRestOfTheDelivery)
{
    const int interval = 40;
    receiver.SetSilenceInterval(interval);
    receiver.Receivers.ReportGenerator = [this] {
        events.push_back("report");
        receiver.Stop();
    };
    Feed(Basic(4500000, 1000) + EmptyCAN() + Basic(4500001, 2000) + EmptyCAN());
    EXPECT_EQ(comms.SpeedKnots, 10.0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "report"), 1);
    EXPECT_EQ(comms.BytesWaiting, 0);
    PumpFor(4 * interval);
    EXPECT_EQ(std::count(events.begin(), events.end(), "no comms"), 0);
}

TEST_F(StreamReceiverTest, BytesAreDroppedOutsideLiveModeAndDuringCommandSessions)
{
    GlobalVariables->SetRealTimeMode(0);
    Feed(Basic(4500000, 3000) + EmptyCAN());
    EXPECT_EQ(comms.SpeedKnots, 0.0);

    GlobalVariables->SetRealTimeMode(1);
    comms.SetCommandSession(1);
    Feed(Basic(4500000, 3000) + EmptyCAN());
    EXPECT_EQ(comms.SpeedKnots, 0.0);
    EXPECT_TRUE(events.empty());

    comms.SetCommandSession(0);
    Feed(Basic(4500000, 3000) + EmptyCAN());
    EXPECT_EQ(comms.SpeedKnots, 30.0);
}

TEST(StreamDegMin, ConvertsDegreesAndMinutesToMinutes)
{
    struct Case {
        double in, out;
    };
    for (const Case &k : {Case{5130.12345, 3090.12345}, Case{-5130.12345, -3090.12345},
                          Case{0.5, 0.5}, Case{0, 0}, Case{std::nan(""), 0}, Case{12.999999, 13.0}})
        EXPECT_NEAR(TStreamReceiver::DegMinToMinutes(k.in), k.out, 1e-9) << k.in;
}

} // namespace
