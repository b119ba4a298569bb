// The value path every live window shares: the moving gate, smoothing, the alert test and the
// beep-and-flash cadence.
#include <gtest/gtest.h>

#include "live/LiveWindowBehaviour.h"

#include <limits>
#include <optional>
#include <vector>

namespace
{

struct TCountingOutput : TAlertOutput {
    std::vector<int> BeepsAt; // sample numbers
    int Sample = 0;
    bool FlashOn = false;
    void Beep() override { BeepsAt.push_back(Sample); }
    void Flash(bool on) override { FlashOn = on; }
};

TEST(LiveSmoothing, ClimbsTowardsAConstantInput)
{
    TLiveWindowBehaviour b;
    b.SetSmoothLevel(4);
    const double expected[] = {2, 3.5, 4.625, 5.46875};
    for (double e : expected)
        EXPECT_DOUBLE_EQ(b.Smooth(8).value(), e);
    b.SetSmoothLevel(1);
    EXPECT_DOUBLE_EQ(b.Smooth(8).value(), 8) << "level 1 shows the value as it is";
    b.SetSmoothLevel(0);
    EXPECT_DOUBLE_EQ(b.Smooth(-3).value(), -3);
}

TEST(LiveSmoothing, HeadingAveragesOnTheCircle)
{
    TLiveWindowBehaviour b;
    b.SetSmoothLevel(4);
    // From a reset the average starts at north and takes the short way to 359.
    EXPECT_DOUBLE_EQ(b.Smooth(359, 360).value(), 359.75);
    for (int i = 0; i < 50; ++i)
        b.Smooth(359, 360);
    // Across north it steps on round the circle, shown within [0, 360).
    const double expected[] = {359.5, 359.875, 0.15625, 0.3671875};
    for (double e : expected)
        EXPECT_NEAR(b.Smooth(1, 360).value(), e, 1e-6);
    b.SetSmoothLevel(1);
    EXPECT_DOUBLE_EQ(b.Smooth(359, 360).value(), 359) << "level 1 shows the heading as it is";
}

// A 4-byte float of the stream can be NaN or infinite. Such a sample shows nothing, and the
// average of the samples after it is what it would have been had it never come: a NaN or an
// infinity in the sum would turn every later value into NaN until the level changed.
TEST(LiveSmoothing, ASampleWithoutAValueLeavesNoTrace)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::optional<double> none;
    struct TCase {
        const char *Name;
        int Level;
        double Period;
        std::vector<double> In;
        std::vector<std::optional<double>> Shown;
    } cases[] = {
        {"level 0", 0, 0, {5, nan, 6, inf}, {5, none, 6, none}},
        {"level 1", 1, 0, {5, nan, 5, inf, 6, -inf, 7}, {5, none, 5, none, 6, none, 7}},
        {"level 1 heading", 1, 360, {359, nan, 1, inf}, {359, none, 1, none}},
        {"level 4", 4, 0, {8, nan, 8, inf, 8, -inf}, {2, none, 3.5, none, 4.625, none}},
        {"level 4 heading",
         4,
         360,
         {359, nan, 359, inf, 1, -inf, 1},
         {359.75, none, 359.5625, none, 359.921875, none, 0.19140625}},
        {"level 4 heading, first sample", 4, 360, {nan, inf, 359}, {none, none, 359.75}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TLiveWindowBehaviour b;
        b.SetSmoothLevel(c.Level);
        ASSERT_EQ(c.In.size(), c.Shown.size());
        for (size_t i = 0; i < c.In.size(); ++i)
            EXPECT_EQ(b.Smooth(c.In[i], c.Period), c.Shown[i]) << "sample " << i;
    }
}

TEST(LiveAlert, TestByBeepFlags)
{
    struct TCase {
        uint8_t Flags;
        double Value;
        bool Alert;
    } cases[] = {
        {BeepBelow, 3.0, false},  {BeepBelow, 2.99, true},   {BeepAbove, 4.0, false},
        {BeepAbove, 4.01, true},  {BeepBetween, 4.0, false}, {BeepBetween, 3.0, false},
        {BeepBetween, 3.5, true}, {0, -100, false},
    };
    for (const TCase &c : cases) {
        TLiveWindowBehaviour b;
        b.LowValue = 3;
        b.HighValue = 4;
        b.BeepFlags = c.Flags;
        EXPECT_EQ(b.AlertTest(c.Value), c.Alert) << int(c.Flags) << " " << c.Value;
    }
}

TEST(LiveAlert, LevelsSwitchedOffDoNotEnterTheTest)
{
    TLiveWindowBehaviour b;
    b.BeepFlags = BeepAbove;
    b.HighAlertOn = 0;
    b.HighValue = 1;
    EXPECT_TRUE(b.AlertTest(2));
}

// Beeps over `samples` samples of alert then `quiet` without, then alert again.
std::vector<int> Cadence(double rate, int alertSamples, int quiet, int again)
{
    TLiveWindowBehaviour b;
    TCountingOutput out;
    auto run = [&](int n, bool alert) {
        for (int i = 0; i < n; ++i, ++out.Sample)
            b.BeepAndFlash(alert, rate, out);
    };
    run(alertSamples, true);
    run(quiet, false);
    run(again, true);
    return out.BeepsAt;
}

TEST(LiveBeep, TwiceASecondAt20HzAndAtOnceAfterTwoQuietSeconds)
{
    EXPECT_EQ(Cadence(20, 25, 40, 1), (std::vector<int>{0, 10, 20, 65}));
    // 39 quiet samples are not enough: the countdown goes on where it was.
    const std::vector<int> shortPause = Cadence(20, 1, 39, 10);
    EXPECT_EQ(shortPause, (std::vector<int>{0, 49}));
}

TEST(LiveBeep, BelowTwoHertzEverySampleBeeps)
{
    for (double rate : {1.0, 0.5, 1.9})
        EXPECT_EQ(Cadence(rate, 4, 0, 0), (std::vector<int>{0, 1, 2, 3})) << rate;
}

TEST(LiveBeep, FlashFollowsTheAlert)
{
    TLiveWindowBehaviour b;
    TCountingOutput out;
    b.BeepAndFlash(true, 20, out);
    EXPECT_TRUE(out.FlashOn);
    b.BeepAndFlash(false, 20, out);
    EXPECT_FALSE(out.FlashOn);
}

TEST(LiveGate, OnlyWhenMovingIgnoresAStandingVehicle)
{
    TLiveWindowBehaviour b;
    EXPECT_FALSE(b.Gated(0, 0.27));
    b.OnlyWhenMoving = true;
    EXPECT_TRUE(b.Gated(0.26, 0.27));
    EXPECT_FALSE(b.Gated(0.27, 0.27));
}

} // namespace
