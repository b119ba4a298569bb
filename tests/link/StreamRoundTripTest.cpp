// The simulated logger's encoder against the program's decoder, for every main-packet header:
// what the simulator means to send is what TComms holds after decoding, within the resolution
// of each field. A disagreement here means either the tests over the pty would test nothing or
// the decoder misreads a family's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "StreamGenerator.h"
#include "core/GlobalVariables.h"
#include "link/Comms.h"
#include "link/StreamReceiver.h"
#include "platform/MessageHub.h"

namespace
{

class StreamRoundTrip : public ::testing::TestWithParam<uint8_t>
{
protected:
    void SetUp() override
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        CreateGlobalVariables(setup);
        GlobalVariables->SetRealTimeMode(1);
        comms.SetPortKind(0);
        comms.StreamReady = 1;
        QObject::connect(&TMessageHub::Instance(), &TMessageHub::NewSample, &context,
                         [this] { ++samples; });
    }
    void TearDown() override { DestroyGlobalVariables(); }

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
        EXPECT_NEAR(c.VerticalVelocity, s.VerticalVelocity, family == 8 ? 0.02 : 0.006);
        EXPECT_NEAR(c.StreamLongAcc, s.LongAcc, 0.006);
        EXPECT_NEAR(c.StreamLatAcc, s.LatAcc, 0.006);
        EXPECT_EQ(c.Satellites, s.Satellites);
        EXPECT_EQ(c.DGPS, s.DGPS);
        EXPECT_EQ(c.BrakeTrigger, s.BrakeTrigger);
        EXPECT_EQ(c.StatusBit5, s.StatusBit5);
        const bool wideAnalogue = family == 1 || family == 8;
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(c.RawAnalogInputs[i],
                      wideAnalogue ? s.RawAnalogInputs[i - 1] : s.RawAnalogInputs[i - 1] & 0xFFFF);
        EXPECT_EQ(c.GlonassSats, s.GlonassSats);
        EXPECT_EQ(c.GPSSats, s.GPSSats);
        if (family != 8)
            EXPECT_DOUBLE_EQ(c.YawSensor[1], s.YawRateCount[0] / 5.0);
        else
            EXPECT_DOUBLE_EQ(c.Spare1Value, s.Spare1 / 100.0);
        EXPECT_EQ(c.SolutionType, s.SolutionType);
        EXPECT_NEAR(c.SpeedQuality, s.VelocityQuality, 0.006);
        if (family == 1) {
            EXPECT_NEAR(c.PositionQuality, s.PositionQuality, 0.006);
        }
        EXPECT_EQ(c.CFBufferSize, s.CFBufferSize);
        EXPECT_EQ(c.MemoryPosition, s.MemoryPosition);
        if (family == 1 || family == 8)
            EXPECT_EQ(c.ChannelValues[0], float(s.EventTime));
        else
            EXPECT_NEAR(c.ChannelValues[0], s.EventTime,
                        IsWideFieldUnitType(unitType) ? 1e-4 : 0.5);
        const bool singles = family == 1 || family == 8 || IsWideFieldUnitType(unitType);
        for (int ch = 1; ch <= 32; ++ch) {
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

    TComms comms;
    TStreamReceiver receiver{comms};
    QObject context;
    int samples = 0;
};

TEST_P(StreamRoundTrip, EveryFieldOfEveryHeaderFamilySurvives)
{
    for (bool position : {false, true}) {
        SCOPED_TRACE(position ? "with position packets" : "main and CAN only");
        TStreamFormat format;
        format.HeaderCode = GetParam();
        format.ChannelMask = 0xFFFFFFFFu;
        format.SerialMask = 0x81018101u; // one field of every width
        format.CANMask = 0x8000A00Fu;
        format.SendPosition = position;
        format.RateHz = 20;
        const TStreamGenerator gen(format);
        comms.CANPacketsSeen = 0;
        samples = 0;
        for (int i = 0; i < 120; ++i) {
            TStreamSample s = gen.SyntheticSample(i);
            // Far from the start line too: both hemispheres, both sides of Greenwich.
            if (i % 3 == 1) {
                s.Latitude = -s.Latitude;
                s.Longitude = -s.Longitude - 7000;
            }
            receiver.ReceiveData(gen.EncodeMain(s));
            if (i == 0 && !position) {
                // No CAN packet yet: the serial channels fill the channel values.
                for (int bit : {0, 8, 15, 24, 31})
                    EXPECT_EQ(comms.ChannelValues[bit + 1], float(s.SerialValues[bit])) << bit;
            }
            if (position)
                receiver.ReceiveData(gen.EncodePosition(s));
            receiver.ReceiveData(gen.EncodeCAN(s));
            ExpectMatches(gen, s);
            if (HasFailure())
                return;
        }
        EXPECT_EQ(samples, 120);
        EXPECT_EQ(comms.MainCRCErrors + comms.CANCRCErrors, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Headers, StreamRoundTrip,
                         ::testing::Values(StreamDAXOII, StreamDAXO3, StreamDX2SX, StreamDAXOM,
                                           StreamDX2SX2, StreamDX2SL, StreamDXSX10, StreamDAXO3i),
                         [](const auto &info) {
                             std::string name = StreamHeaderByCode(info.param)->Text + 1;
                             std::replace(name.begin(), name.end(), '$', '_');
                             return name;
                         });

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
    for (int id : {1, 2, 3, 4, 5, 6, 8, 9, FirstCANChannelId + 2})
        ASSERT_TRUE(GlobalVariables->SetChannelSampleCount(id, slot, count)) << id;
    for (int i = 0; i < count; ++i) {
        const Row &r = rows[i];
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
    for (int i = 0; i < count + 1; ++i) { // the run starts again after its last sample
        const Row &r = rows[i % count];
        receiver.ReceiveData(gen.NextSample());
        EXPECT_NEAR(comms.Time, r.time, 1e-9);
        EXPECT_NEAR(comms.Latitude, r.lat, 0.6e-5);
        EXPECT_NEAR(comms.Longitude, r.lon, 0.6e-5);
        EXPECT_NEAR(comms.Velocity, r.mph, 0.01);
        EXPECT_NEAR(comms.Heading, r.heading, 0.006);
        EXPECT_NEAR(comms.Height, r.feet, 0.02);
        EXPECT_EQ(comms.ChannelValues[3], r.can3);
    }
    EXPECT_EQ(samples, count + 1);
}

TEST(StreamGenerator, FaultsDamageOnlyTheSampleTheyAreAskedFor)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    CreateGlobalVariables(setup);
    GlobalVariables->SetRealTimeMode(1);
    TComms comms;
    comms.StreamReady = 1;
    comms.SetPortKind(0);
    TStreamReceiver receiver(comms);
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
    const Step steps[] = {
        {[] {}, 1, 0, 0},
        {[&] { gen.InjectBadCRC(true); }, 0, 1, 0},
        {[&] { gen.InjectBadCRC(false); }, 0, 0, 1},
        {[&] { gen.InjectGarbage(300); }, 1, 0, 0},
        // A main packet short of a byte swallows the start of its CAN packet: both are lost.
        {[&] { gen.InjectDroppedByte(); }, 0, 1, 0},
        {[] {}, 1, 0, 0},
    };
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
    EXPECT_EQ(timed.NextBytes(0), timed.EncodeMain(timed.SyntheticSample(0)) +
                                      timed.EncodeCAN(timed.SyntheticSample(0)));
    EXPECT_EQ(timed.SampleIndex(), 1);
    timed.NextBytes(95);
    EXPECT_EQ(timed.SampleIndex(), 10);
    timed.Restart();
    timed.NextBytes(5000);
    EXPECT_EQ(timed.SampleIndex(), 501);
    DestroyGlobalVariables();
}

} // namespace
