// The replay's pace: the sample due follows the time passed, whatever the ticks cost.
#include <gtest/gtest.h>

#include "graph/drift/ReplayPace.h"

TEST(ReplayPace, TheSampleDueFollowsTheTimePassedAtEverySpeed)
{
    const struct {
        double Rate;
        int Factor;
        int64_t AfterMs;
        int Due;
    } cases[] = {
        {10, 1, 0, 0},       {10, 1, 99, 0},      {10, 1, 100, 1},   {10, 1, 43100, 431},
        {10, 5, 10150, 507}, {10, 5, 43100 / 5, 431}, {100, 2, 1000, 200}, {100, 5, 1001, 500},
        {20, 2, 25, 1},
        // A rate the file did not give counts as 10 Hz.
        {0, 1, 1000, 10},    {-5, 2, 1000, 20},
    };
    for (const auto &c : cases) {
        TReplayPace pace;
        pace.Start(c.Rate, c.Factor, 5000);
        EXPECT_EQ(pace.SampleDue(5000 + c.AfterMs), c.Due)
            << c.Rate << " Hz x" << c.Factor << " after " << c.AfterMs << " ms";
    }
}

TEST(ReplayPace, ASlowTickSkipsAheadAndNeverGoesBack)
{
    TReplayPace pace;
    pace.Start(100, 5, 0);
    // Ticks that came late: the sample due is where the time says, not one further.
    EXPECT_EQ(pace.SampleDue(2), 1);
    EXPECT_EQ(pace.SampleDue(40), 20);
    EXPECT_EQ(pace.SampleDue(41), 20);
    // A clock read before the start (a tick queued earlier) is the start.
    EXPECT_EQ(pace.SampleDue(-10), 0);
}

TEST(ReplayPace, AChangeOfSpeedGoesOnFromTheSampleReached)
{
    TReplayPace pace;
    pace.Start(10, 1, 1000, 30);
    EXPECT_EQ(pace.SampleDue(3000), 50);
    pace.SetFactor(5, 3000);
    EXPECT_EQ(pace.Factor(), 5);
    EXPECT_EQ(pace.SampleDue(3000), 50);
    EXPECT_EQ(pace.SampleDue(4000), 100);
    pace.SetFactor(2, 4000);
    EXPECT_EQ(pace.SampleDue(5000), 120);
}
