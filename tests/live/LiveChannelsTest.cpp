// The value each live-window channel code reads.
#include <gtest/gtest.h>

#include "../link/LiveModel.h"
#include "live/LiveChannels.h"

#include <cmath>

namespace
{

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
    Values.SetChannelValue(1, 2.5f);
    Values.SetChannelValue(32, 7.0f);
    Values.DGPS = 3;
    Values.CentreLineDeviation = 0.3048;
    GlobalVariables->SplitInfo.SpeedAtSplit = 88;
    GlobalVariables->MathsData.CurrentValue[4] = -2;
    GlobalVariables->MemoryStores[9].Value = 42;
    GlobalVariables->UnitsOfMeasurement.DistanceUnit = DistanceFeet;
    struct TCase {
        int Code;
        double Value;
    } cases[] = {{27, 100}, {32, 2.5}, {63, 7},   {64, 0},   {30, 1},
                 {105, 1},  {72, 88},  {125, -2}, {1010, 42}};
    for (const TCase &c : cases) {
        ASSERT_TRUE(Read(c.Code)) << c.Code;
        EXPECT_NEAR(*Read(c.Code), c.Value, 1e-9) << c.Code;
    }
}

TEST_F(LiveChannels, CodesOutsideTheTableReadNothing)
{
    for (int code :
         {-1, 10, 11, 20, 25, 29, 65, 69, 73, 99, 108, 120, 126, 200, 555, 1000, 1011, 100000})
        EXPECT_FALSE(Read(code)) << code;
}

TEST(LiveTime, ClockNumberAndText)
{
    const double t = 14 * 3600 + 5 * 60 + 3.456;
    EXPECT_NEAR(TimeAsNumber(t), 140503.46, 1e-9);
    EXPECT_EQ(TimeText(t, QLatin1Char('.')), QStringLiteral("14:05:03.46"));
    // Hundredths that would round to 100 stay within the second.
    EXPECT_EQ(TimeText(59.996, QLatin1Char(',')), QStringLiteral("00:00:59,99"));
}

} // namespace
