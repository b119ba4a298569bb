// The value each live-window channel code reads.
#include <gtest/gtest.h>

#include "../link/LiveModel.h"
#include "live/LiveChannels.h"

#include <cmath>

namespace
{

// Each test gets a fresh live model in Values and frees the global variables afterwards. Read asks
// for one channel code and gets an empty optional when the code is not in the table.
class LiveChannels : public ::testing::Test
{
protected:
    void SetUp() override { CreateLiveModel(&Values); }
    void TearDown() override { DestroyGlobalVariables(); }
    std::optional<double> Read(int code)
    {
        return LiveChannelValue(code, Values, *GlobalVariables);
    }
    TComms Values;
};

// Code 4 reads the speed. With 6 satellites, 0.3 shows but 0.29 reads 0. With fewer satellites,
// 1.6 shows while 1.0 reads 0, and with none even 1.5 reads 0.
TEST_F(LiveChannels, SpeedNeedsSatellitesOrAClearSpeed)
{
    struct TCase {
        uint8_t Satellites;
        double Velocity, Shown;
    } cases[] = {{5, 1.0, 0}, {6, 0.3, 0.3}, {6, 0.29, 0}, {3, 1.6, 1.6}, {0, 1.5, 0}};
    for (const TCase &c : cases) {
        Values.Satellites = c.Satellites;
        Values.Velocity = c.Velocity;
        EXPECT_DOUBLE_EQ(*Read(4), c.Shown) << int(c.Satellites) << " " << c.Velocity;
    }
}

TEST_F(LiveChannels, CodesReadTheirSources)
{
    Values.MemoryPosition = 2 * 980991.0;
    // Stream channel n appears as code 31 + n, so channel 1 is code 32 and channel 32 is code 63.
    Values.SetChannelValue(1, 2.5f);
    Values.SetChannelValue(32, 7.0f);
    Values.DGPS = 3;
    Values.CentreLineDeviation = 0.3048;
    GlobalVariables->MathsData.CurrentValue[4] = -2;
    GlobalVariables->MemoryStores[9].Value = 42;
    // With feet chosen, a deviation of 0.3048 m reads 1 through code 105.
    GlobalVariables->UnitsOfMeasurement.DistanceUnit = DistanceFeet;
    struct TCase {
        int Code;
        double Value;
    } cases[] = {{27, 100}, {32, 2.5}, {63, 7}, {64, 0}, {30, 1}, {105, 1}, {125, -2}, {1010, 42}};
    for (const TCase &c : cases) {
        ASSERT_TRUE(Read(c.Code)) << c.Code;
        EXPECT_NEAR(*Read(c.Code), c.Value, 1e-9) << c.Code;
    }
}

// The gate speeds are kept in knots whoever crossed the gate (lap timing, the report generator's
// gate test); they are shown beside the Speed channel and in the same picture, so they must read
// in the same unit.
TEST_F(LiveChannels, LapTimingSpeedsFollowTheSpeedUnit)
{
    // 1 knot is 1.852 km/h, so 100 km/h is about 54 knots. Codes 70 to 72 convert this back to the
    // chosen unit.
    const double knots = 100.0 / 1.852; // 100 km/h
    TSplitInfo &info = GlobalVariables->SplitInfo;
    info.SpeedAtStartFinish = info.SpeedAtFinish = info.SpeedAtSplit = knots;
    struct TCase {
        uint8_t Unit;
        double Shown;
    } cases[] = {{SpeedKmh, 100.0}, {SpeedMph, 100.0 / 1.609344}, {SpeedKnots, knots}};
    for (const TCase &c : cases) {
        GlobalVariables->UnitsOfMeasurement.SetSpeedUnit(c.Unit);
        // Eight satellites and speeds well above 0.3 pass the speed gate, so code 4 shows Velocity
        // unchanged.
        Values.Satellites = 8;
        Values.Velocity = c.Shown; // the stream's speed, already in the chosen unit
        for (int code : {70, 71, 72}) {
            ASSERT_TRUE(Read(code)) << code;
            EXPECT_NEAR(*Read(code), c.Shown, 1e-9) << "unit " << int(c.Unit) << " code " << code;
            EXPECT_NEAR(*Read(code), *Read(4), 1e-9) << "as the Speed channel, code " << code;
        }
    }
}

TEST_F(LiveChannels, CodesOutsideTheTableReadNothing)
{
    // These codes fall in gaps of the table or just past its ranges, such as 65, 73, 126, 1000 and
    // 1011.
    for (int code :
         {-1, 10, 11, 20, 25, 29, 65, 69, 73, 99, 108, 120, 126, 200, 555, 1000, 1011, 100000})
        EXPECT_FALSE(Read(code)) << code;
}

TEST(LiveTime, ClockNumberAndText)
{
    // For 14:05:03.456, TimeAsNumber packs it as hhmmss with hundredths, giving 140503.46.
    const double t = 14 * 3600 + 5 * 60 + 3.456;
    EXPECT_NEAR(TimeAsNumber(t), 140503.46, 1e-9);
    EXPECT_EQ(TimeText(t, QLatin1Char('.')), QStringLiteral("14:05:03.46"));
    // Hundredths that would round to 100 stay within the second.
    EXPECT_EQ(TimeText(59.996, QLatin1Char(',')), QStringLiteral("00:00:59,99"));
}

} // namespace

#include "seams/ReportSeams.h"

namespace
{

// Memory stores as a report generator holding its own would give them.
class TStoresRepGen : public TRepGenService
{
public:
    void ShowRestored() override {}
    void SetBlocked(bool, bool) override {}
    void StartTest(int) override {}
    void TogglePause(uint8_t) override {}
    void PickTest() override {}
    void RunBatchTest() override {}
    void Reset() override {}
    void ScanFile() override {}
    bool FileScanRunning() const override { return false; }
    bool HandlingGridClick() const override { return false; }
    double ResultColumnValue(int) const override { return 0; }
    // The generator claims every store, naming it "Lap n" with value n × 1.5.
    bool MemoryStore(int n, QString &name, double &value) const override
    {
        name = QStringLiteral("Lap %1").arg(n);
        value = n * 1.5;
        return true;
    }
};

TEST_F(LiveChannels, MemoryStoresFromTheReportGeneratorWhenItHoldsThem)
{
    GlobalVariables->MemoryStores[1].Value = 7;
    GlobalVariables->MemoryStores[1].Name = QStringLiteral("Model");
    const TStoresRepGen repGen;
    // Store 2 comes from the generator: 2 × 1.5 = 3.
    EXPECT_EQ(*LiveChannelValue(1002, Values, *GlobalVariables, &repGen), 3);
    EXPECT_EQ(MemoryStoreName(2, GlobalVariables, &repGen), QStringLiteral("Lap 2"));
    // Without a generator, store 2 falls back to MemoryStores[1], which holds 7 and is named
    // "Model".
    EXPECT_EQ(*LiveChannelValue(1002, Values, *GlobalVariables, nullptr), 7);
    EXPECT_EQ(MemoryStoreName(2, GlobalVariables, nullptr), QStringLiteral("Model"));
    // The generator would answer for 11, so the empty name shows that the store number is rejected
    // before it is asked.
    EXPECT_TRUE(MemoryStoreName(11, GlobalVariables, &repGen).isEmpty());
}

} // namespace
