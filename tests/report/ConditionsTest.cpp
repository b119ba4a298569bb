// Each start, line and end decision on its own, as tables of speeds and flags.
#include "report/Conditions.h"
#include "report/TestConditions.h"

#include <gtest/gtest.h>

namespace
{
// Just above 0.5, so in the standing-start cases 0.6 leaves rest and 0.4 does not.
// MFDDReferenceSpeeds returns the same value for a 0 % end.
constexpr double kStandstill = 0.27 * 1.852;

// Sets the same rising and falling flags for the start and the end, leaving every other condition
// at its default.
TTestConditions Direction(bool increasing, bool decreasing)
{
    TTestConditions c;
    c.StartIncreasing = increasing;
    c.StartDecreasing = decreasing;
    c.EndIncreasing = increasing;
    c.EndDecreasing = decreasing;
    return c;
}
} // namespace

// Each step lists the current speed, the previous speed, then the rising and falling flags.
// SeenAbove says whether the speed has already been above the start speed, and First marks the
// first sample.
TEST(SpeedStartCrossed, FollowsDirectionEndSpeedAndStandingStart)
{
    struct Case {
        const char *Name;
        bool Increasing, Decreasing, EndSpeedOn;
        double EndSpeed;
        TSpeedStep Step;
        double Start;
        bool SeenAbove, First;
        bool Expected;
    };
    // With neither direction flag set, EndSpeedOn makes the end speed choose the direction. An end
    // of 20, below the start of 100, accepts only a fall through 100; an end of 150 accepts only a
    // rise.
    const Case cases[] = {
        {"increasing, rising across",
         true,
         false,
         false,
         0,
         {101, 98, true, false},
         100,
         false,
         false,
         true},
        {"increasing, not rising",
         true,
         false,
         false,
         0,
         {101, 98, false, false},
         100,
         false,
         false,
         false},
        {"decreasing after being above",
         false,
         true,
         false,
         0,
         {99, 99.5, false, true},
         100,
         true,
         false,
         true},
        {"decreasing never above",
         false,
         true,
         false,
         0,
         {99, 99.5, false, true},
         100,
         false,
         false,
         false},
        {"either, end below: only down",
         false,
         false,
         true,
         20,
         {101, 98, true, false},
         100,
         false,
         false,
         false},
        {"either, end below: down starts",
         false,
         false,
         true,
         20,
         {99, 101, false, true},
         100,
         false,
         false,
         true},
        {"either, end above: up starts",
         false,
         false,
         true,
         150,
         {101, 98, true, false},
         100,
         false,
         false,
         true},
        {"either, end above: down refused",
         false,
         false,
         true,
         150,
         {99, 101, false, true},
         100,
         false,
         false,
         false},
        {"standing start leaves rest",
         true,
         false,
         false,
         0,
         {0.6, 0.0, true, false},
         0,
         false,
         false,
         true},
        {"standing start still at rest",
         true,
         false,
         false,
         0,
         {0.4, 0.0, true, false},
         0,
         false,
         false,
         false},
        {"moving at the first sample",
         true,
         false,
         false,
         0,
         {5.0, 5.0, false, false},
         0,
         false,
         true,
         true},
        {"moving later is no start",
         true,
         false,
         false,
         0,
         {5.0, 5.0, false, false},
         0,
         false,
         false,
         false},
    };
    for (const Case &k : cases) {
        TTestConditions c = Direction(k.Increasing, k.Decreasing);
        c.EndSpeedOn = k.EndSpeedOn;
        c.EndSpeed = k.EndSpeed;
        EXPECT_EQ(SpeedStartCrossed(c, k.Step, k.Start, k.SeenAbove, k.First, kStandstill),
                  k.Expected)
            << k.Name;
    }
}

// With both bounds 0, any rising edge is accepted. Otherwise the speed must lie in [From, Below),
// and a lower bound with Below left at 0 accepts nothing.
TEST(TriggerStartAccepted, NeedsARisingEdgeInsideTheWindow)
{
    struct Case {
        const char *Name;
        double From, Below, Speed;
        bool Edge, Expected;
    };
    const Case cases[] = {
        {"no window", 0, 0, 120, true, true},
        {"no edge", 0, 0, 60, false, false},
        {"upper bound excluded", 50, 80, 80, true, false},
        {"lower bound included", 50, 80, 50, true, true},
        {"inside", 50, 80, 65, true, true},
        {"only a lower bound accepts nothing", 50, 0, 65, true, false},
    };
    for (const Case &k : cases) {
        TTestConditions c;
        c.StartTriggerSpeedFrom = k.From;
        c.StartTriggerSpeedBelow = k.Below;
        EXPECT_EQ(TriggerStartAccepted(c, {k.Speed, k.Speed, false, false}, k.Edge, 0.0),
                  k.Expected)
            << k.Name;
    }
}

TEST(EndSpeedReached, CountsHalfASecondForCrossingsAndOneAndAHalfForRest)
{
    struct Case {
        const char *Name;
        bool Increasing, Decreasing;
        double End;
        TSpeedStep Step;
        int Count;
        bool SeenAbove;
        double Top; // highest speed since the start
        bool Expected;
    };
    // 10 Hz: half a second is 5 samples, one and a half 15.
    const Case cases[] = {
        {"60 up after 4 samples", false, false, 60, {61, 59, true, false}, 4, false, 61, false},
        {"60 up after 6 samples", false, false, 60, {61, 59, true, false}, 6, false, 61, true},
        {"60 down at 5 samples", false, false, 60, {59, 61, false, true}, 5, true, 70, true},
        {"60 down after 4 samples", false, false, 60, {59, 61, false, true}, 4, true, 70, false},
        {"60 decreasing, falling", false, true, 60, {59, 61, false, true}, 2, true, 70, true},
        {"60 increasing, rising", true, false, 60, {61, 59, true, false}, 2, false, 61, true},
        {"below 0.8 after 1.5 s", false, false, 0, {0.7, 1.2, false, true}, 16, true, 20, true},
        {"below 0.8 within 1.5 s", false, false, 0, {0.7, 1.2, false, true}, 15, true, 20, false},
        {"to 0 within 1.5 s, moved", false, false, 0, {0.0, 3.0, false, true}, 5, true, 20, true},
        {"at 0 in 1.5 s, still", false, false, 0, {0.0, 0.0, false, false}, 5, true, 0.5, false},
        {"at 0 after 1.5 s, still", false, false, 0, {0.0, 0.0, false, false}, 16, true, 0, true},
        {"only 0.9 km/h", false, false, 0, {0.9, 1.5, false, true}, 40, true, 20, false},
    };
    // Without a direction flag, a crossing of a non-zero end counts from 5 samples, and a rest at
    // or below 0.8 from 16. A matching direction flag accepts the crossing at 2 samples. A fall to
    // exactly 0 after a top of 20 ends at 5 samples, but not when the top was only 0.5.
    for (const Case &k : cases) {
        TTestConditions c = Direction(k.Increasing, k.Decreasing);
        bool seen = k.SeenAbove;
        // Seen is a copy for each case because EndSpeedReached can set it, as the next test shows.
        EXPECT_EQ(EndSpeedReached(c, k.Step, k.Count, true, k.End, 10.0, seen, 0.8, k.Top),
                  k.Expected)
            << k.Name;
    }
}

TEST(EndSpeedReached, ARestRefusedInTheFirstSecondsStillEndsLater)
{
    // A trigger pressed at standstill: the test has not moved.
    TTestConditions c;
    bool seen = false;
    // Falling from 0.5 to 0 at sample 3 is refused, yet it sets the seen flag.
    EXPECT_FALSE(EndSpeedReached(c, {0.0, 0.5, false, true}, 3, true, 0.0, 10.0, seen, 0.8, 0.5));
    EXPECT_TRUE(seen);
    // With that flag kept, a still sample at count 16 ends the test.
    EXPECT_TRUE(EndSpeedReached(c, {0.0, 0.0, false, false}, 16, true, 0.0, 10.0, seen, 0.8, 0.5));
}

TEST(EndTimeReached, HonoursTheEndDirection)
{
    // The last case starts 36 hours into a 10 Hz run: its readings' difference for the whole
    // 10 s is 1.5e-11 short of it.
    struct Case {
        bool Decreasing;
        double Start, Now;
        bool Falling, Expected;
    };
    // With the falling flag required, the end time ends the test only while the speed falls. A
    // difference of 10.0 - 1e-14 still counts as 10 s, as does the 36-hour case whose difference
    // falls short through rounding.
    const Case cases[] = {
        {true, 0.0, 9.9, true, false},   {true, 0.0, 10.0, false, false},
        {true, 0.0, 10.0, true, true},   {true, 0.0, 10.0 - 1e-14, true, true},
        {false, 0.0, 10.2, false, true}, {false, 1310623 / 10.0, 1310723 / 10.0, false, true}};
    for (const Case &k : cases) {
        TTestConditions c = Direction(false, k.Decreasing);
        c.EndTime = 10.0;
        EXPECT_EQ(EndTimeReached(c, {50, 51, false, k.Falling}, k.Now, k.Start), k.Expected)
            << k.Start << " to " << k.Now << " falling " << k.Falling;
    }
}

// At 20 Hz, the 20th consecutive call at -0.2 ends the step, which is one second.
TEST(EndOfAccelerationStep, EndsAfterOneSecondOfSteadyDeceleration)
{
    int count = 0;
    for (int i = 1; i < 20; ++i)
        EXPECT_FALSE(EndOfAccelerationStep(count, -0.2, 20.0)) << i;
    EXPECT_TRUE(EndOfAccelerationStep(count, -0.2, 20.0));

    count = 0;
    for (int i = 0; i < 19; ++i)
        EndOfAccelerationStep(count, -0.2, 20.0);
    // After 19 steady calls, a sample at -0.1 returns false and resets the count, so 19 more calls
    // at -0.2 still return false.
    EXPECT_FALSE(EndOfAccelerationStep(count, -0.1, 20.0)) << "at -0.1 g the count restarts";
    for (int i = 1; i < 20; ++i)
        EXPECT_FALSE(EndOfAccelerationStep(count, -0.2, 20.0));
    EXPECT_TRUE(EndOfAccelerationStep(count, -0.2, 20.0));
}

// The first two cases differ only in the fourth input, 19.75 against 19.8 with a current 20: a
// rise of 0.25 counts as rising and 0.2 does not.
TEST(SpeedTrend, LooksBackOrAheadByRateAndSpeed)
{
    struct Case {
        const char *Name;
        TTrendInput In;
        bool Rising, Falling;
    };
    const Case cases[] = {
        {"10 Hz fast, rise over 10 samples", {20, 0, 0, 19.75, 0, 10, 100}, true, false},
        {"10 Hz fast, too small a rise", {20, 0, 0, 19.8, 0, 10, 100}, false, false},
        {"10 Hz slow looks ahead", {2, 2.25, 2, 0, 0, 10, 100}, true, false},
        {"10 Hz slow falls over 2 samples", {2, 2, 2.4, 0, 0, 10, 100}, false, true},
        {"100 Hz fast looks 50 back", {50, 0, 0, 50, 50.5, 100, 100}, false, true},
        {"near the ring start, looks ahead for a fall", {50, 49.6, 0, 50, 50, 10, 3}, false, true},
    };
    for (const Case &k : cases) {
        const auto [rising, falling] = SpeedTrend(k.In);
        EXPECT_EQ(rising, k.Rising) << k.Name;
        EXPECT_EQ(falling, k.Falling) << k.Name;
    }
}

// The last two arguments are the optional distances at which the two speeds were crossed. Both
// must be present and must differ. Crossings at 0 and 20 give the same 12.15 as 25 and 45, so only
// their difference matters.
TEST(ComputeMFDD, NeedsBothReferenceSpeedsCrossed)
{
    double mfdd = 0.0;
    ASSERT_TRUE(ComputeMFDD(80, 10, 25.0, 45.0, mfdd));
    EXPECT_NEAR(mfdd, 12.15, 0.005);
    EXPECT_FALSE(ComputeMFDD(80, 10, 25.0, std::nullopt, mfdd))
        << "the lower speed not yet crossed";
    EXPECT_FALSE(ComputeMFDD(80, 10, std::nullopt, std::nullopt, mfdd));
    EXPECT_FALSE(ComputeMFDD(80, 10, 25.0, 25.0, mfdd)) << "no distance between the crossings";
    // A speed start's own speed is crossed where the test's distance begins.
    ASSERT_TRUE(ComputeMFDD(80, 10, 0.0, 20.0, mfdd)) << "crossed at the start";
    EXPECT_NEAR(mfdd, 12.15, 0.005);
}

// 80 % and 10 % of a start of 100 give 80 and 10, while a 0 % end gives the standstill speed
// instead of 0. With MFDDStartSpeed set, the fixed speeds passed in (90 and 20) come back.
TEST(MFDDReferenceSpeeds, PercentOfStartOrFixedAndNeverBelowStandstill)
{
    TTestConditions c;
    c.MFDDStartPercent = 80;
    c.MFDDEndPercent = 10;
    EXPECT_EQ(MFDDReferenceSpeeds(c, 100, 0, 0), std::make_pair(80.0, 10.0));
    c.MFDDEndPercent = 0;
    EXPECT_NEAR(MFDDReferenceSpeeds(c, 100, 0, 0).second, kStandstill, 1e-12);
    c.MFDDStartSpeed = 90;
    EXPECT_EQ(MFDDReferenceSpeeds(c, 100, 90, 20), std::make_pair(90.0, 20.0));
}

// From a speed start, the lines lie one step above and below the start speed. From a sample, they
// lie at the next multiples of the step above and below it, shifted by LineSpeedOffset: 73.4 gives
// 80 and 70, or 85 and 75 with an offset of 5. A step of 0 gives 0 and 0.
TEST(SpeedLines, StartFromTheThresholdOrTheNextMultipleAboveTheSample)
{
    TTestConditions c;
    c.StartSpeed = 100;
    c.LineSpeedStep = 10;
    EXPECT_EQ(SpeedLinesFromSpeedStart(c), std::make_pair(110.0, 90.0));
    EXPECT_EQ(SpeedLinesFromSample(c, 73.4), std::make_pair(80.0, 70.0));
    c.LineSpeedOffset = 5;
    EXPECT_EQ(SpeedLinesFromSample(c, 73.4), std::make_pair(85.0, 75.0));
    c.LineSpeedStep = 0;
    EXPECT_EQ(SpeedLinesFromSample(c, 73.4), std::make_pair(0.0, 0.0));
}

// Ties go to the even multiple of ten, so 95 gives 100 and 85 gives 80; other values round to the
// nearest multiple.
TEST(RoundToTen, HalvesGoToTheEvenMultiple)
{
    EXPECT_EQ(RoundToTen(98), 100);
    EXPECT_EQ(RoundToTen(94.9), 90);
    EXPECT_EQ(RoundToTen(95), 100);
    EXPECT_EQ(RoundToTen(85), 80);
}
