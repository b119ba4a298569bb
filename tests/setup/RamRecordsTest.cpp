// The logger's RAM records decoded into a run: each field's encoding, the records that count
// as samples, and a whole image of the simulated logger with every channel logged; and the
// transfer that reads them: length, blocks, clear and CAN slot names and units.
#include "FakeSetupLink.h"
#include "RamCardSim.h"
#include "setup/RamDownload.h"

#include "core/files/KvoReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{

// Sized as the download sizes the main run: every channel the masks' columns provide.
kvo::TRunData SizedRun(uint32_t logMask, uint32_t canMask, int count)
{
    // Sized for every channel the masks' column map lists, so Decode can write any of them.
    kvo::TRunData run;
    kvo::SizeRunArrays(run, RamRecords::ColumnMap(logMask, canMask), size_t(count), false);
    return run;
}

// Decodes one record with no CAN slots. By the cases below, speed unit 1 is km/h and 0 is mph, and
// distance unit 1 is feet.
kvo::TRunData DecodeOne(uint32_t logMask, const QByteArray &record, int distanceUnit = 0,
                        int speedUnit = 1)
{
    kvo::TUnitsSetting units;
    units.DistanceUnit = distanceUnit;
    units.SpeedUnit = speedUnit;
    kvo::TRunData run = SizedRun(logMask, 0, 1);
    RamRecords::Decode(record.constData(), 1, logMask, 0, units, run);
    return run;
}

// Fields are big-endian. Time 44DA59 is 4512345 hundredths of a second: 12 h, then 32 min, then
// 3.45 s, which gives 123203.45. Latitude and longitude use a sign bit over a magnitude: 1F116887
// is 521234567, which is 52 degrees and 12.34567 minutes. Speed 03E8 is 1000 hundredths of a knot.
// Heading 8CA0 is 36000 hundredths of a degree. Height FFFF9C is −100 cm in 24 bits. Yaw count −2
// gives −0.4 deg/s.
TEST(RamRecords, EachFieldDecodesToItsChannelInTheChosenUnits)
{
    const struct {
        const char *What;
        int Bit;
        QByteArray Bytes;
        int Channel;
        double Expected;
        int DistanceUnit = 0;
        int SpeedUnit = 1;
    } cases[] = {
        {"satellites without the flag bit", 0, QByteArray::fromHex("85"), ChSatellites, 5},
        {"DGPS flag from bit 7", 0, QByteArray::fromHex("85"), ChBit7Flag, 1},
        {"no satellites, flag set", 0, QByteArray::fromHex("80"), ChSatellites, 0},
        {"time of day in hundredths as hhmmss.ss", 1, QByteArray::fromHex("44DA59"), ChTime,
         123203.45},
        {"negative latitude below one minute", 2, QByteArray::fromHex("80003039"), ChLatitude,
         -0.12345},
        {"latitude degrees and minutes", 2, QByteArray::fromHex("1F116887"), ChLatitude,
         52 * 60 + 12.34567},
        {"longitude sign", 3, QByteArray::fromHex("80003039"), ChLongitude, -0.12345},
        {"speed in knots to km/h", 4, QByteArray::fromHex("03E8"), ChSpeed, 10 * 1.852},
        {"speed in mph", 4, QByteArray::fromHex("03E8"), ChSpeed, 10 * 1.852 / 1.609344, 0, 0},
        {"heading", 5, QByteArray::fromHex("8CA0"), ChHeading, 360.0},
        {"negative height", 6, QByteArray::fromHex("FFFF9C"), ChHeight, -1.0},
        {"height in feet", 6, QByteArray::fromHex("002710"), ChHeight, 100 / 0.3048, 1},
        {"vertical speed, negative", 7, QByteArray::fromHex("FF9C"), ChVerticalVelocity, -3.6},
        {"longitudinal acceleration", 8, QByteArray::fromHex("FF38"), ChGPSLongAcc, -2.0},
        {"lateral acceleration", 9, QByteArray::fromHex("0032"), ChGPSLatAcc, 0.5},
        {"logged longitudinal g without a speed to compute it from", 8, QByteArray::fromHex("FF38"),
         ChLongAcc, -2.0},
        {"logged lateral g without a heading to compute it from", 9, QByteArray::fromHex("0032"),
         ChLatAcc, 0.5},
        {"GLONASS satellites", 16, QByteArray::fromHex("07"), ChGlonassSats, 7},
        {"GPS satellites", 17, QByteArray::fromHex("09"), ChGPSSats, 9},
        {"yaw rate from the sensor's signed count", 18, QByteArray::fromHex("FFFE"), ChYawRate,
         -0.4},
        {"trigger event time", 28, QByteArray::fromHex("0102"), ChEventTime, 258},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const kvo::TRunData run = DecodeOne(1u << c.Bit, c.Bytes, c.DistanceUnit, c.SpeedUnit);
        // The tolerance covers the unit factors and the hundredths scaling.
        EXPECT_NEAR(run.Get(c.Channel, 0), c.Expected, 1e-5);
    }
}

// The yaw sensor logs signed counts: its rate and lateral acceleration are stored in degrees
// per second and g, as the live stream and a file's raw column give them, within its limits.
TEST(RamRecords, YawSensorCountsDecodeToDegreesPerSecondAndG)
{
    // Bits 18 and 19 select the yaw and lateral counts, two big-endian bytes each.
    const uint32_t mask = (1u << 18) | (1u << 19);
    // Yaw is 0.2 deg/s per count and lateral is −0.004 g per count. For example, 50 gives 10 deg/s
    // and −125 gives 0.5 g. The results are held to ±100 deg/s and ±2 g, so 600 stops at 100 while
    // 499 still gives 99.8.
    const struct {
        const char *What;
        int16_t YawCount;
        int16_t LatCount;
        double Degrees;
        double G;
    } cases[] = {
        {"still", 0, 0, 0.0, 0.0},
        {"turning right", 50, -125, 10.0, 0.5},
        {"turning left: negative counts", -50, 125, -10.0, -0.5},
        {"a quick turn", 400, 250, 80.0, -1.0},
        {"just inside the limits", 499, -499, 99.8, 1.996},
        {"past the limits", 600, -600, 100.0, 2.0},
        {"the ends of the count range", -32768, 32767, -100.0, -2.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QByteArray record;
        // Each count is written high byte first, the order the record uses.
        for (int16_t count : {c.YawCount, c.LatCount}) {
            record.append(char(uint16_t(count) >> 8));
            record.append(char(uint16_t(count) & 0xFF));
        }
        const kvo::TRunData run = DecodeOne(mask, record);
        EXPECT_NEAR(run.Get(ChYawRate, 0), c.Degrees, 1e-5);
        EXPECT_NEAR(run.Get(ChLatAccYaw, 0), c.G, 1e-6);
    }
}

TEST(RamRecords, RecordLayoutFollowsTheMasks)
{
    // Satellites (1 byte), time (3) and speed (2) make the 6 bytes.
    EXPECT_EQ(RamRecords::RecordBytes((1u << 0) | (1u << 1) | (1u << 4), 0), 6);
    // Bits 22-27 and 29-31 take nothing; skipped fields still take their bytes.
    EXPECT_EQ(RamRecords::RecordBytes(0xFC000000u | (1u << 22), 0), 2);
    // From this and the record below, bit 10 takes 4 bytes, bit 12 takes 2, bit 17 takes 1 and bit
    // 20 takes 2.
    EXPECT_EQ(RamRecords::RecordBytes((1u << 10) | (1u << 12) | (1u << 20), 0), 8);
    // Each logged CAN slot takes 4 bytes.
    EXPECT_EQ(RamRecords::RecordBytes(0, (1u << 0) | (1u << 2)), 8);

    // Skipped fields between two decoded ones: the second still lands on its bytes.
    const uint32_t mask = (1u << 0) | (1u << 10) | (1u << 12) | (1u << 17);
    // Satellites, a 4-byte skipped field, a 2-byte skipped field and then the GPS satellite count
    // at offset 7.
    const QByteArray record = QByteArray::fromHex("03"
                                                  "DEADBEEF"
                                                  "CAFE"
                                                  "0B");
    const kvo::TRunData run = DecodeOne(mask, record);
    EXPECT_EQ(run.Get(ChSatellites, 0), 3);
    EXPECT_EQ(run.Get(ChGPSSats, 0), 11);
}

TEST(RamRecords, CANSlotsEndEachRecordAsPackedDecimals)
{
    // Slots 1 and 3 logged: 8 bytes after the standard fields.
    const uint32_t log = 1u << 0;
    const uint32_t can = (1u << 0) | (1u << 2);
    // Each slot is an exponent byte and a signed 24-bit mantissa, worth mantissa × 10^(exponent −
    // digits + 1). For example, 02 003039 is 12345 × 10^(2 − 5 + 1) = 123.45, and FD 0004D2 is
    // 1234 × 10^(−3 − 4 + 1) = 0.001234.
    const QByteArray records = QByteArray::fromHex("05"
                                                   "02003039"
                                                   "00FFCFC7" // 123.45, -1.2345
                                                   "06"
                                                   "00000007"
                                                   "FD0004D2"); // 7, 0.001234
    kvo::TRunData run = SizedRun(log, can, 2);
    RamRecords::Decode(records.constData(), 2, log, can, kvo::TUnitsSetting{}, run);
    // Extra is indexed by slot number from 1, so slot 2, which is not logged, stays empty.
    EXPECT_FLOAT_EQ(run.Extra[1][0], 123.45f);
    EXPECT_FLOAT_EQ(run.Extra[3][0], -1.2345f);
    EXPECT_FLOAT_EQ(run.Extra[1][1], 7.0f);
    EXPECT_FLOAT_EQ(run.Extra[3][1], 0.001234f);
    EXPECT_TRUE(run.Extra[2].empty());
    EXPECT_EQ(run.Get(ChSatellites, 1), 6);
}

TEST(RamRecords, OnlyRecordsEndingWithinTheLoggedLengthAreSamples)
{
    // Only whole 6-byte records count: 299 gives 49 and 305 gives 50, while zero or negative
    // lengths give none.
    const uint32_t mask = (1u << 0) | (1u << 1) | (1u << 4); // 6 bytes
    const struct {
        int64_t Length;
        int Records;
    } cases[] = {
        {0, 0}, {5, 0}, {6, 1}, {300, 50}, {299, 49}, {305, 50}, {-1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RamRecords::CompleteRecords(c.Length, mask, 0), c.Records) << c.Length;
    // A record with no fields has no size, so any length gives zero records.
    EXPECT_EQ(RamRecords::CompleteRecords(1000, 0, 0), 0) << "nothing logged, no records";
}

TEST(RamRecords, SimulatedImageWithEveryChannelDecodesToItsSamples)
{
    const uint32_t log = 0xFFFFFFFFu;
    const uint32_t can = 0xFFFFFFFFu;
    const int count = 40;
    const QByteArray image = SimRamImage(log, can, count);
    // The simulated image must be exactly count whole records, or the decode below would read out
    // of step.
    ASSERT_EQ(image.size(), count * RamRecords::RecordBytes(log, can));
    kvo::TRunData run = SizedRun(log, can, count);
    kvo::TUnitsSetting units; // km/h and metres
    RamRecords::Decode(image.constData(), count, log, can, units, run);
    // Checks the first and second records, one in the middle and the last.
    for (int r : {0, 1, 17, count - 1}) {
        SCOPED_TRACE(r);
        const TSimRamSample s = SimRamSampleAt(r);
        const auto i = size_t(r);
        EXPECT_EQ(run.Get(ChSatellites, i), s.Satellites);
        EXPECT_EQ(run.Get(ChBit7Flag, i), s.DGPS ? 1 : 0);
        const uint32_t t = s.TimeHundredths;
        EXPECT_NEAR(run.Get(ChTime, i),
                    (t / 360000) * 10000 + (t / 6000 % 60) * 100 + (t % 6000) / 100.0, 1e-6);
        // This splits the magnitude into degrees (above 10^7) and minutes × 10^5, then restores
        // the sign.
        auto minutes = [](int32_t v) {
            const int64_t m = std::abs(int64_t(v));
            const double out = double(m / 10000000) * 60 + double(m % 10000000) / 1e5;
            return v < 0 ? -out : out;
        };
        EXPECT_NEAR(run.Get(ChLatitude, i), minutes(s.Latitude), 1e-9);
        EXPECT_NEAR(run.Get(ChLongitude, i), minutes(s.Longitude), 1e-9);
        EXPECT_NEAR(run.Get(ChSpeed, i), s.SpeedHundredthKnots / 100.0 * 1.852, 1e-9);
        EXPECT_NEAR(run.Get(ChHeading, i), s.HeadingHundredths / 100.0, 1e-9);
        EXPECT_NEAR(run.Get(ChHeight, i), s.HeightCm / 100.0, 1e-9);
        EXPECT_NEAR(run.Get(ChVerticalVelocity, i), s.VerticalCmPerS / 100.0 * 3.6, 1e-5);
        EXPECT_NEAR(run.Get(ChGPSLongAcc, i), s.LongAcc100 / 100.0, 1e-6);
        EXPECT_NEAR(run.Get(ChGPSLatAcc, i), s.LatAcc100 / 100.0, 1e-6);
        EXPECT_EQ(run.Get(ChGlonassSats, i), s.GlonassSats);
        EXPECT_EQ(run.Get(ChGPSSats, i), s.GPSSats);
        // The simulated counts are past the sensor's range: its limits apply.
        EXPECT_EQ(run.Get(ChYawRate, i), 100.0);
        EXPECT_EQ(run.Get(ChLatAccYaw, i), 2.0);
        EXPECT_EQ(run.Get(ChEventTime, i), s.EventTime);
        // Checks the first, second, third and last of the 32 slots.
        for (int k : {0, 1, 2, 31}) {
            // This uses the same packed-decimal rule as above, counting the mantissa's decimal
            // digits.
            const double expected =
                s.CANMantissa[size_t(k)] *
                std::pow(10.0,
                         s.CANExponent[size_t(k)] -
                             int(QByteArray::number(std::abs(s.CANMantissa[size_t(k)])).size()) +
                             1);
            EXPECT_FLOAT_EQ(run.Extra[size_t(k + 1)][i], float(expected)) << "slot " << k + 1;
        }
    }
}

// Records of the simulated samples, 20 Hz apart, with `satellites` in each when given.
QByteArray TimedImage(uint32_t logMask, int records, std::optional<uint8_t> satellites = {})
{
    // Each record is encoded on its own with SimRamRecord, so a forced satellite count changes
    // only that field.
    QByteArray image;
    for (int r = 0; r < records; ++r) {
        TSimRamSample s = SimRamSampleAt(r);
        if (satellites)
            s.Satellites = *satellites;
        image.append(SimRamRecord(logMask, 0, s));
    }
    return image;
}

// A run is labelled with the rate its own sample times settle on, by the rule a loaded file's
// rate is found by, so its saved file loads back as it was downloaded; failing that with the
// rate read from the logger, and only failing both with a rate the user gives: never with a
// rate nobody stated.
TEST(RamRecords, AnUnreadRateComesFromTheSampleTimesElseFromTheUser)
{
    // These masks log time and speed, each with satellites, without them, or with satellites and
    // no time.
    constexpr uint32_t timeAndSats = (1u << 0) | (1u << 1) | (1u << 4);
    constexpr uint32_t timeOnly = (1u << 1) | (1u << 4);
    constexpr uint32_t noTime = (1u << 0) | (1u << 4);
    const struct {
        const char *What;
        double ReadRate;
        uint32_t LogMask;
        int Records;
        std::optional<uint8_t> Satellites;
        double Answer; // what the user gives when asked
        double Rate;
        bool Asked;
    } cases[] = {
        {"a rate read that the times contradict gives way to the times", 5, timeAndSats, 40,
         std::nullopt, 0, 20, false},
        {"a rate read that the times agree with", 20, timeAndSats, 40, {}, 0, 20, false},
        {"a rate read stands when time is not logged", 5, noTime, 40, {}, 0, 5, false},
        {"a rate read stands when the times settle on none", 5, timeAndSats, 21, {}, 0, 5, false},
        {"unread: the 20 Hz times give 20 Hz", 0, timeAndSats, 40, {}, 0, 20, false},
        // The first step is compared with none, so 22 samples are the fewest that settle.
        {"unread: 22 samples settle", 0, timeAndSats, 22, {}, 0, 20, false},
        {"unread: 21 samples do not, the user is asked", 0, timeAndSats, 21, {}, 10, 10, true},
        {"unread, no satellite count: every sample counts", 0, timeOnly, 40, {}, 0, 20, false},
        {"unread, three satellites: no fix, the user is asked", 0, timeAndSats, 40, 3, 2, 2, true},
        {"unread, time not logged: the user is asked", 0, noTime, 40, {}, 50, 50, true},
        {"unread, no times, the user declines: no rate", 0, noTime, 40, {}, 0, 0, true},
        {"unread, no times, a negative answer is none", 0, noTime, 40, {}, -5, 0, true},
        {"unread, no times, an endless answer is none", 0, noTime, 40, {}, HUGE_VAL, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QByteArray image = TimedImage(c.LogMask, c.Records, c.Satellites);
        int asked = 0;
        // The callback stands for asking the user. The counter shows it is called only when
        // neither the read rate nor the sample times give one. A zero, negative or infinite answer
        // gives a rate of 0.
        const double rate =
            RamRunLogRate(c.ReadRate, image, uint32_t(image.size()), c.LogMask, 0, [&asked, &c] {
                ++asked;
                return c.Answer;
            });
        EXPECT_DOUBLE_EQ(rate, c.Rate);
        EXPECT_EQ(asked, c.Asked ? 1 : 0);
    }
}

// The records past the logged length are no samples: their times must not settle the rate.
TEST(RamRecords, OnlyTheLoggedRecordsTimeTheRun)
{
    constexpr uint32_t mask = (1u << 0) | (1u << 1);
    const QByteArray image = TimedImage(mask, 40);
    // The image holds 40 records, but only the first 21 fall within the logged length. Since 21
    // samples do not settle a rate, the user is asked, and the answer 1 is returned.
    const uint32_t logged = uint32_t(21 * RamRecords::RecordBytes(mask, 0));
    int asked = 0;
    EXPECT_EQ(RamRunLogRate(0, image, logged, mask, 0, [&asked] { return double(++asked); }), 1.0);
    EXPECT_EQ(asked, 1);
}

} // namespace

namespace
{

TEST(RamTransfer, ReadsTheLengthThenLengthDiv256PlusOneBlocks)
{
    TFakeSetupLink link;
    // The length is stored as three big-endian bytes at 0x110801, here 0x00012C = 300.
    link.Image.replace(0x110801, 3, QByteArray::fromHex("00012C")); // 300
    TRamTransfer transfer(link);
    const std::optional<uint32_t> length = transfer.ReadLength();
    ASSERT_EQ(length, 300u);
    QByteArray image;
    QList<int> progress;
    // 300 / 256 + 1 = 2 blocks of 256 bytes, read from 0x021000 upward, and progress is reported
    // with each block's index.
    EXPECT_EQ(transfer.ReadImage(*length, image, [&progress](int block) { progress << block; }),
              TRamTransfer::TOutcome::Done);
    EXPECT_EQ(image.size(), 512);
    EXPECT_EQ(progress, (QList<int>{0, 1}));
    EXPECT_EQ(link.Reads, (QList<TTracedAccess>{{0x110801, 3}, {0x021000, 256}, {0x021100, 256}}));
}

TEST(RamTransfer, ASilentBlockOrAnAbortEndsTheReadWithNothing)
{
    TFakeSetupLink link;
    TRamTransfer transfer(link);
    QByteArray image;
    // A length of 600 needs three blocks, and the second one fails.
    link.FailingAddresses = {0x021100};
    EXPECT_EQ(transfer.ReadImage(600, image), TRamTransfer::TOutcome::NoReply);
    EXPECT_TRUE(image.isEmpty());
    // The first block is read, the second fails, and nothing is tried after it.
    EXPECT_EQ(link.Reads.size(), 2) << "nothing read after the silent block";

    link.FailingAddresses.clear();
    link.Reads.clear();
    // With the abort flag set before starting, no block is read at all.
    link.AbortFlag = true;
    EXPECT_EQ(transfer.ReadImage(600, image), TRamTransfer::TOutcome::Aborted);
    EXPECT_TRUE(image.isEmpty());
    EXPECT_TRUE(link.Reads.isEmpty());

    link.FailingAddresses = {0x110801};
    // ReadLength gives an empty optional when its one read fails.
    EXPECT_FALSE(transfer.ReadLength());
}

TEST(RamTransfer, ClearIsCommandSevenAndSlotLabelsEndAtTheirFirstNul)
{
    TFakeSetupLink link;
    TRamTransfer transfer(link);
    // Clear succeeds only once command 7 gets a reply, here the single byte 1. Both attempts are
    // sent, which is why two commands are recorded.
    EXPECT_FALSE(transfer.Clear()) << "no reply";
    link.Replies[7] = QByteArray(1, char(1));
    EXPECT_TRUE(transfer.Clear());
    EXPECT_EQ(link.Commands.size(), 2);
    EXPECT_EQ(link.Commands.last(), (std::pair<uint8_t, QByteArray>{7, QByteArray()}));

    // Name (10 bytes) then units (9 bytes), each up to its first NUL or whole.
    link.Image.replace(1536 + 26 * 2, 19, QByteArray("Oil T\0xxxxdegC\0yyyy", 19));
    // With no NUL in the 19 bytes, the name takes all 10 bytes and the units all 9.
    link.Image.replace(1536 + 26 * 4, 19, QByteArray("0123456789abcdefghi"));
    const struct {
        int Slot;
        const char *Name, *Units;
    } cases[] = {{3, "Oil T", "degC"}, {5, "0123456789", "abcdefghi"}};
    for (const auto &c : cases) {
        const TCANSlotLabel label = transfer.CANSlotLabel(c.Slot);
        EXPECT_EQ(label.Name.toStdString(), c.Name);
        EXPECT_EQ(label.Units.toStdString(), c.Units);
    }
}

} // namespace
