// The simulated logger's encoder against the program's decoder, for every main-packet header:
// what the simulator means to send is what TComms holds after decoding, within the resolution
// of each field. A disagreement here means either the tests over the pty would test nothing or
// the decoder misreads a family's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "LiveModel.h"
#include "PacketBuilder.h"
#include "StreamGenerator.h"
#include "core/model/GlobalVariables.h"
#include "link/LiveValues.h"
#include "link/StreamReceiver.h"
#include "platform/MessageHub.h"

namespace
{

// Fixture parameterised by a header code. It decodes into its own TComms through a live model and
// receiver, and counts NewSample signals in samples. The connection uses context as its receiver,
// so Qt drops it when the fixture is destroyed and the lambda never outlives this.
class StreamRoundTrip : public ::testing::TestWithParam<uint8_t>
{
protected:
    void SetUp() override
    {
        CreateLiveModel(&comms);
        QObject::connect(&TMessageHub::Instance(), &TMessageHub::NewSample, &context,
                         [this] { ++samples; });
    }
    // Releases the global model that CreateLiveModel set up, so the next test builds its own.
    void TearDown() override { DestroyGlobalVariables(); }

    // Checks each decoded field against what the generator meant to send. Each tolerance sits just
    // above half the wire resolution: 0.6e-5 minutes for position, which is sent in
    // hundred-thousandths of a minute, and 0.006 for values sent in hundredths, such as 30.5 knots
    // sent as 3050.
    void ExpectMatches(const TStreamGenerator &gen, const TStreamSample &s)
    {
        const uint8_t family = gen.LoggerFamily();
        const int32_t unitType = gen.UnitType();
        const TComms &c = comms;
        EXPECT_NEAR(c.Time, s.Time, 1e-9);
        EXPECT_NEAR(c.Latitude, s.Latitude, 0.6e-5);
        EXPECT_NEAR(c.Longitude, s.Longitude, 0.6e-5);
        EXPECT_NEAR(c.SpeedKnots, s.SpeedKnots, 0.006);
        EXPECT_NEAR(c.Heading, s.Heading, 0.006);
        EXPECT_NEAR(c.Height, s.Height, 0.006);
        // Family 8 gets a wider bound on vertical velocity, which that family carries in km/h.
        EXPECT_NEAR(c.VerticalVelocity, s.VerticalVelocity, family == 8 ? 0.02 : 0.006);
        EXPECT_NEAR(c.StreamLongAcc, s.LongAcc, 0.006);
        EXPECT_NEAR(c.StreamLatAcc, s.LatAcc, 0.006);
        EXPECT_EQ(c.Satellites, s.Satellites);
        EXPECT_EQ(c.DGPS, s.DGPS);
        EXPECT_EQ(c.BrakeTrigger, s.BrakeTrigger);
        EXPECT_EQ(c.StatusBit5, s.StatusBit5);
        const bool wideAnalogue = family == 1 || family == 8;
        // The decoder fills RawAnalogInputs[1..4] from sample inputs 0..3. Families 1 and 8 carry
        // all 32 bits, while the others keep only the low 16, so 0x12345678 would be expected back
        // as 0x5678.
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(c.RawAnalogInputs[i],
                      wideAnalogue ? s.RawAnalogInputs[i - 1] : s.RawAnalogInputs[i - 1] & 0xFFFF);
        EXPECT_EQ(c.GlonassSats, s.GlonassSats);
        EXPECT_EQ(c.GPSSats, s.GPSSats);
        // Outside family 8 the yaw sensor reads count / 5, so 120 gives 24.0. Family 8 carries
        // spare 1 in hundredths instead, so -100 gives -1.0.
        if (family != 8)
            EXPECT_DOUBLE_EQ(c.YawSensor[1], s.YawRateCount[0] / 5.0);
        else
            EXPECT_DOUBLE_EQ(c.Spare1Value, s.Spare1 / 100.0);
        EXPECT_EQ(c.SolutionType, s.SolutionType);
        EXPECT_NEAR(c.SpeedQuality, s.VelocityQuality, 0.006);
        // Only family 1's layout carries position quality.
        if (family == 1) {
            EXPECT_NEAR(c.PositionQuality, s.PositionQuality, 0.006);
        }
        EXPECT_EQ(c.CFBufferSize, s.CFBufferSize);
        EXPECT_EQ(c.MemoryPosition, s.MemoryPosition);
        // Families 1 and 8 send event time as a single, so it must match exactly. A wide-field
        // unit type sends hundred-thousandths in 4 bytes, giving a 1e-4 bound. Any other type
        // sends a 2-byte whole number, giving 0.5.
        if (family == 1 || family == 8)
            EXPECT_EQ(c.ChannelValues[0], float(s.EventTime));
        else
            EXPECT_NEAR(c.ChannelValues[0], s.EventTime,
                        IsWideFieldUnitType(unitType) ? 1e-4 : 0.5);
        // Where CAN values travel as singles they must come back bit for bit. Otherwise they
        // travel as a signed exponent and mantissa, and a relative error of 1e-5 covers the digits
        // the mantissa drops.
        const bool singles = family == 1 || family == 8 || IsWideFieldUnitType(unitType);
        for (int ch = 1; ch <= 32; ++ch) {
            // After the CAN packet, channels outside CANMask must read zero. Serial values the
            // main packet put there must not linger.
            if (!(gen.Format().CANMask & (1u << (ch - 1)))) {
                EXPECT_EQ(c.ChannelValues[ch], 0.0f);
                continue;
            }
            const float sent = s.CANValues[ch - 1];
            if (singles)
                EXPECT_EQ(c.ChannelValues[ch], sent) << ch;
            else
                EXPECT_NEAR(c.ChannelValues[ch], sent, std::fabs(sent) * 1e-5) << ch;
        }
    }

    // Members initialise in declaration order, so comms exists before CreateLiveModel receives its
    // address, and Model exists before the receiver binds to both.
    TComms comms;
    TGlobalVariables &Model = CreateLiveModel(&comms);
    TStreamReceiver receiver{comms, Model};
    QObject context;
    int samples = 0;
};

// Each header family is run twice, without and then with position packets between main and CAN.
// Each run is 120 samples, and the decoded state is checked after every CAN packet.
TEST_P(StreamRoundTrip, EveryFieldOfEveryHeaderFamilySurvives)
{
    for (bool position : {false, true}) {
        SCOPED_TRACE(position ? "with position packets" : "main and CAN only");
        TStreamFormat format;
        format.HeaderCode = GetParam();
        format.ChannelMask = 0xFFFFFFFFu;
        // The mask sets bits 0, 8, 15, 16, 24 and 31.
        format.SerialMask = 0x81018101u; // one field of every width
        // The mask sets CAN channels 1 to 4, 14, 16 and 32: the lowest bits, two in the middle and
        // the top bit.
        format.CANMask = 0x8000A00Fu;
        format.SendPosition = position;
        format.RateHz = 20;
        const TStreamGenerator gen(format);
        // The fixture carries over between the two passes, so the counters start again here.
        comms.CANPacketsSeen = 0;
        samples = 0;
        for (int i = 0; i < 120; ++i) {
            TStreamSample s = gen.SyntheticSample(i);
            // Far from the start line too: both hemispheres, both sides of Greenwich.
            if (i % 3 == 1) {
                s.Latitude = -s.Latitude;
                // Besides the negation, the longitude moves 7000 minutes (about 117 degrees)
                // further, which also tests wide magnitudes.
                s.Longitude = -s.Longitude - 7000;
            }
            receiver.ReceiveData(gen.EncodeMain(s));
            // This runs only on the first pass, before any CAN packet has been decoded.
            if (i == 0 && !position) {
                // No CAN packet yet: the serial channels fill the channel values.
                for (int bit : {0, 8, 15, 24, 31})
                    EXPECT_EQ(comms.ChannelValues[bit + 1], float(s.SerialValues[bit])) << bit;
            }
            if (position)
                receiver.ReceiveData(gen.EncodePosition(s));
            receiver.ReceiveData(gen.EncodeCAN(s));
            ExpectMatches(gen, s);
            // Stops at the first bad sample rather than repeating the same mismatch up to 240
            // times.
            if (HasFailure())
                return;
        }
        // Exactly one sample per main and CAN pair is expected, so position packets must not raise
        // NewSample of their own.
        EXPECT_EQ(samples, 120);
        EXPECT_EQ(comms.MainCRCErrors + comms.CANCRCErrors, 0u);
    }
}

// Builds test names from the header text after its first character, with '$' replaced because test
// names allow only letters, digits and underscores. For example, a text of "$DAXO3$" gives
// "DAXO3_".
INSTANTIATE_TEST_SUITE_P(Headers, StreamRoundTrip,
                         ::testing::Values(StreamDAXOII, StreamDAXO3, StreamDX2SX, StreamDAXOM,
                                           StreamDX2SX2, StreamDX2SL, StreamDXSX10, StreamDAXO3i),
                         [](const auto &info) {
                             std::string name = StreamHeaderByCode(info.param)->Text + 1;
                             std::replace(name.begin(), name.end(), '$', '_');
                             return name;
                         });

// Stores a four-sample run in slot 1 in mph and feet, replays it through the generator, and
// expects comms to hold the same numbers, with no conversion back to knots or metres.
TEST_F(StreamRoundTrip, LoadedRunIsReplayedInTheProgramsOwnUnits)
{
    // A run held in mph and feet, as the loader leaves it when those units are chosen.
    TUnitsOfMeasurement &units = GlobalVariables->UnitsOfMeasurement;
    units.SetSpeedUnit(SpeedMph);
    units.SetDistanceUnit(DistanceFeet);
    const int slot = 1, count = 4;
    struct Row {
        double time, lat, lon, mph, heading, feet;
        float can3;
    };
    const Row rows[count] = {{36000.00, 3090.5, 60.25, 50.0, 10.0, 300.0, 1.5f},
                             {36000.05, 3090.6, 60.26, 51.0, 11.0, 301.0, 2.5f},
                             {36000.10, -3090.7, -60.27, 52.5, 359.5, -3.5, -3.25f},
                             {36000.15, 3090.8, 60.28, 0.0, 0.0, 0.0, 0.0f}};
    // Every channel the run uses must be sized for count samples before SetChannelValue writes
    // into it. ASSERT stops the test if sizing fails.
    for (int id : {1, 2, 3, 4, 5, 6, 8, 9, FirstCANChannelId + 2})
        ASSERT_TRUE(GlobalVariables->SetChannelSampleCount(id, slot, count)) << id;
    for (int i = 0; i < count; ++i) {
        const Row &r = rows[i];
        // Ids 1 to 6 hold time, latitude, longitude, speed, heading and height. The third CAN
        // channel matches CANMask 0x4 and is read back as ChannelValues[3].
        for (auto [id, v] : {std::pair{1, r.time},
                             {2, r.lat},
                             {3, r.lon},
                             {4, r.mph},
                             {5, r.heading},
                             {6, r.feet},
                             {FirstCANChannelId + 2, double(r.can3)}})
            GlobalVariables->SetChannelValue(id, slot, i, v);
    }

    TStreamFormat format;
    format.HeaderCode = StreamDAXO3; // CAN values as singles
    format.CANMask = 0x4;
    TStreamGenerator gen(format);
    gen.SetRun(StreamRunFromSlot(slot));
    ASSERT_EQ(gen.RunLength(), count);
    // The fifth call wraps round: i = 4 gives rows[4 % 4], the first row again.
    for (int i = 0; i < count + 1; ++i) { // the run starts again after its last sample
        const Row &r = rows[i % count];
        receiver.ReceiveData(gen.NextSample());
        EXPECT_NEAR(comms.Time, r.time, 1e-9);
        EXPECT_NEAR(comms.Latitude, r.lat, 0.6e-5);
        EXPECT_NEAR(comms.Longitude, r.lon, 0.6e-5);
        // Velocity, not SpeedKnots, is compared with the raw mph figure. Height allows 0.02, which
        // is wider than the hundredth-based fields.
        EXPECT_NEAR(comms.Velocity, r.mph, 0.01);
        EXPECT_NEAR(comms.Heading, r.heading, 0.006);
        EXPECT_NEAR(comms.Height, r.feet, 0.02);
        EXPECT_EQ(comms.ChannelValues[3], r.can3);
    }
    // One sample is expected per call, including the wrapped one.
    EXPECT_EQ(samples, count + 1);
}

// Applies one fault before each sample and checks the changes in samples and CRC error counts. A
// fault must cost at most its own sample, and the clean step at the end shows the receiver
// recovers.
TEST(StreamGenerator, FaultsDamageOnlyTheSampleTheyAreAskedFor)
{
    TComms comms;
    CreateLiveModel(&comms);
    TStreamReceiver receiver(comms, *GlobalVariables);
    QObject context;
    int samples = 0;
    QObject::connect(&TMessageHub::Instance(), &TMessageHub::NewSample, &context,
                     [&] { ++samples; });

    TStreamFormat format;
    format.RateHz = 100;
    TStreamGenerator gen(format);
    struct Step {
        std::function<void()> fault;
        int samples;
        uint32_t mainErrors, canErrors;
    };
    // Going by the expected counts, InjectBadCRC(true) damages the main packet and
    // InjectBadCRC(false) the CAN packet. 300 bytes of garbage before a sample leave it decodable.
    const Step steps[] = {
        {[] {}, 1, 0, 0},
        {[&] { gen.InjectBadCRC(true); }, 0, 1, 0},
        {[&] { gen.InjectBadCRC(false); }, 0, 0, 1},
        {[&] { gen.InjectGarbage(300); }, 1, 0, 0},
        // A main packet short of a byte swallows the start of its CAN packet: both are lost.
        {[&] { gen.InjectDroppedByte(); }, 0, 1, 0},
        {[] {}, 1, 0, 0},
    };
    // Counts are taken as differences from before each step, so earlier steps do not leak into
    // later ones.
    for (const Step &s : steps) {
        const int before = samples;
        const uint32_t main0 = comms.MainCRCErrors, can0 = comms.CANCRCErrors;
        s.fault();
        receiver.ReceiveData(gen.NextSample());
        EXPECT_EQ(samples - before, s.samples);
        EXPECT_EQ(comms.MainCRCErrors - main0, s.mainErrors);
        EXPECT_EQ(comms.CANCRCErrors - can0, s.canErrors);
    }

    // The simulator's clock: 100 Hz gives one sample per 10 ms of logger time, and a restart
    // after a quiet spell carries on from the time it is restarted at.
    TStreamGenerator timed(format);
    // At time 0 the generator emits the first main and CAN pair and moves its index to 1.
    EXPECT_EQ(timed.NextBytes(0), timed.EncodeMain(timed.SyntheticSample(0)) +
                                      timed.EncodeCAN(timed.SyntheticSample(0)));
    EXPECT_EQ(timed.SampleIndex(), 1);
    // At 95 ms, samples for 0, 10, …, 90 ms have all been emitted, which leaves the index at 10.
    timed.NextBytes(95);
    EXPECT_EQ(timed.SampleIndex(), 10);
    timed.Restart();
    timed.NextBytes(5000);
    // After Restart, 5000 ms gives 5000 / 10 + 1 = 501. The index jumps to the restart time
    // instead of continuing from 10.
    EXPECT_EQ(timed.SampleIndex(), 501);
    // This is a plain TEST with no TearDown, so it releases the global model itself.
    DestroyGlobalVariables();
}

// The encoder against packets written out by hand from the logger's wire layout, so that a
// misreading shared by the encoder and the decoder cannot hide behind the round trip.
TEST(StreamGenerator, WritesTheLoggersBytesForEachFamily)
{
    // Each case pairs a format and sample with the main and CAN bytes written out by hand.
    struct Case {
        const char *name;
        TStreamFormat format;
        TStreamSample sample;
        QByteArray main, can;
    };
    std::vector<Case> cases;

    {
        // Family 0: every channel-mask field at its width, and one serial field of each width.
        TStreamSample s;
        s.DGPS = 1;
        s.StatusBit5 = 1;
        s.Satellites = 9;
        s.Time = 45000.5;
        s.Latitude = -(51 * 60 + 30.12345);
        s.Longitude = 12.34567;
        s.SpeedKnots = 30.5;
        s.Heading = 359.99;
        s.Height = -2.0;
        s.VerticalVelocity = -2.0;
        s.LongAcc = 1.3;
        s.LatAcc = -1.3;
        s.RawAnalogInputs = {0x1111, 0x2222, 0x3333, 0x4444};
        s.GlonassSats = 5;
        s.GPSSats = 7;
        s.YawRateCount = {120, -40};
        s.LatAccCount = {-200, 17};
        s.SolutionType = 4;
        s.VelocityQuality = 0.42;
        s.CFBufferSize = 512;
        s.MemoryPosition = 0x012345;
        s.EventTime = 777;
        s.SerialValues[0] = 0xAB;
        s.SerialValues[8] = 0xBEEF;
        s.SerialValues[24] = 0x01020304;
        s.CANValues[0] = 0.012345f;
        s.CANValues[2] = 7.0f;
        s.CANValues[3] = -123.0f;
        TStreamFormat f;
        f.HeaderCode = StreamDAXOII;
        f.ChannelMask = 0xFFFFFFFFu;
        f.SerialMask = (1u << 0) | (1u << 8) | (1u << 24);
        f.CANMask = 0b1101;
        // 0xA9 is 0x80 + 0x20 + 9: the two set flags, DGPS and StatusBit5, over 9 satellites. Time
        // is in hundredths of a second (45000.5 → 4500050). Latitude is a sign bit over degrees ×
        // 10^7 plus minutes × 10^5. Height, vertical velocity and accelerations are
        // two's-complement hundredths, so -2.0 → -200 → 0xFFFF38 in 3 bytes and 0xFF38 in 2.
        const QByteArray main = TPacketBuilder::Main("$DAXOII", 0xFFFFFFFFu, f.SerialMask)
                                    .Put(0xA9, 1)                     // status
                                    .Put(4500050, 3)                  // time
                                    .Put(0x80000000u | 513012345u, 4) // latitude
                                    .Put(1234567, 4)                  // longitude
                                    .Put(3050, 2)                     // speed
                                    .Put(35999, 2)                    // heading
                                    .Put(0xFFFF38, 3)                 // height
                                    .Put(0xFF38, 2)                   // vertical velocity
                                    .Put(0x0082, 2)                   // longitudinal
                                    .Put(0xFF7E, 2)                   // lateral
                                    .Put(0, 4)                        // brake distance
                                    .Put(0, 4)                        // distance
                                    .Put(0x1111, 2)
                                    .Put(0x2222, 2)
                                    .Put(0x3333, 2)
                                    .Put(0x4444, 2)
                                    .Put(5, 1)      // Glonass
                                    .Put(7, 1)      // GPS
                                    .Put(0x0078, 2) // yaw count, sensor 1
                                    .Put(0xFF38, 2) // lateral count, sensor 1
                                    .Put(0, 2)      // reserved
                                    .Put(0xFFD8, 2) // yaw count, sensor 2
                                    .Put(0x0011, 2) // lateral count, sensor 2
                                    .Put(4, 2)      // solution type
                                    .Put(42, 4)     // velocity quality
                                    .Put(0, 4)      // temperature
                                    .Put(512, 2)    // card buffer
                                    .Put(0x012345, 3)
                                    .Put(777, 2) // event time
                                    .Put(0, 2)
                                    .Put(0, 2)
                                    .Put(0, 2)
                                    .Put(0xAB, 1)
                                    .Put(0xBEEF, 2)
                                    .Put(0x01020304, 4)
                                    .Done();
        // The top byte is a signed exponent and the low 24 bits a signed mantissa. 0xFE with
        // 0x003039 (12345) gives 1.2345E-2, and 0x02 with 0xFFFF85 (-123) gives -1.23E2.
        const QByteArray can = TPacketBuilder::CAN(0b1101)
                                   .Put(0xFE003039, 4) // +1.2345E-2
                                   .Put(0x00000007, 4) // +7E0
                                   .Put(0x02FFFF85, 4) // -1.23E2
                                   .Done();
        cases.push_back({"family 0", f, s, main, can});
    }
    {
        // Family 1: signed minutes, 4-byte analogue input, position quality and event time.
        TStreamSample s;
        s.Latitude = -3090.12345;
        s.Longitude = 60.0;
        s.RawAnalogInputs[0] = 0x40490FDB;
        s.PositionQuality = 1.25;
        s.EventTime = 1.5;
        s.CANValues[1] = 1.5f;
        TStreamFormat f;
        f.HeaderCode = StreamDAXO3;
        f.ChannelMask = (1u << 2) | (1u << 3) | (1u << 12) | (1u << 22) | (1u << 28);
        f.CANMask = 0b10;
        // Latitude is a plain two's-complement count of hundred-thousandths of a minute,
        // -3090.12345 → -309012345. Position quality 1.25 goes as 125. Event time and the CAN
        // value go as the single 1.5, 0x3FC00000.
        cases.push_back({"family 1", f, s,
                         TPacketBuilder::Main("$DAXO3$", f.ChannelMask)
                             .Put(uint32_t(-309012345), 4)
                             .Put(6000000, 4)
                             .Put(0x40490FDB, 4)
                             .Put(125, 4)
                             .Put(0x3FC00000, 4)
                             .Done(),
                         TPacketBuilder::CAN(0b10).Put(0x3FC00000, 4).Done()});
    }
    {
        // Family 8: the logger sends the position negated, vertical velocity in km/h, spare 1
        // in bit 21 and the yaw count in bit 22.
        TStreamSample s;
        s.Latitude = 3090.12345;
        s.Longitude = -60.0;
        s.VerticalVelocity = 3.6;
        s.Spare1 = -100;
        s.YawRateCount = {250, 0};
        s.EventTime = 1.5;
        TStreamFormat f;
        f.HeaderCode = StreamDAXOM;
        f.ChannelMask = (1u << 2) | (1u << 3) | (1u << 7) | (1u << 21) | (1u << 22) | (1u << 28);
        f.CANMask = 0;
        // Masked fields appear in bit order: latitude, longitude, vertical velocity 100, spare 1
        // -100 (0xFF9C), yaw count 250, then event time as a single.
        cases.push_back({"family 8", f, s,
                         TPacketBuilder::Main("$DAXOM$", f.ChannelMask)
                             .Put(0x80000000u | 513012345u, 4)
                             .Put(10000000, 4) // 1 deg 00.00000'
                             .Put(100, 2)
                             .Put(0xFF9C, 2)
                             .Put(250, 2)
                             .Put(0x3FC00000, 4)
                             .Done(),
                         TPacketBuilder::CAN(0).Done()});
    }
    {
        // A wide-field unit type of family 0: event time in hundred-thousandths, 4 bytes;
        // analogue inputs stay 2 bytes; CAN values are singles.
        TStreamSample s;
        s.RawAnalogInputs[0] = 0xBEEF;
        s.EventTime = 12.34567;
        s.CANValues[0] = -2.5f;
        TStreamFormat f;
        f.HeaderCode = StreamDX2SL;
        f.ChannelMask = (1u << 12) | (1u << 28);
        f.CANMask = 1;
        // Event time 12.34567 is sent as 1234567, and the CAN value -2.5f as the single
        // 0xC0200000.
        cases.push_back(
            {"wide-field unit type", f, s,
             TPacketBuilder::Main("$DX2SL$", f.ChannelMask).Put(0xBEEF, 2).Put(1234567, 4).Done(),
             TPacketBuilder::CAN(1).Put(0xC0200000, 4).Done()});
    }
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const TStreamGenerator gen(k.format);
        // Comparing spaced hex dumps makes a failure show the differing bytes.
        EXPECT_EQ(gen.EncodeMain(k.sample).toHex(' '), k.main.toHex(' '));
        EXPECT_EQ(gen.EncodeCAN(k.sample).toHex(' '), k.can.toHex(' '));
    }

    // Position packets: longitude, then latitude, least significant byte first; no doubles
    // when the count is 1.
    TStreamSample s;
    s.Longitude = 60.25;
    s.Latitude = -3090.5;
    // A default generator sends two doubles. Setting PositionCount to 1 leaves only the packet's
    // framing.
    const TStreamGenerator gen;
    EXPECT_EQ(
        gen.EncodePosition(s).toHex(' '),
        TPacketBuilder::Position(2).PutDoubleLE(60.25).PutDoubleLE(-3090.5).Done().toHex(' '));
    s.PositionCount = 1;
    EXPECT_EQ(gen.EncodePosition(s).toHex(' '), TPacketBuilder::Position(1).Done().toHex(' '));
}

} // namespace
