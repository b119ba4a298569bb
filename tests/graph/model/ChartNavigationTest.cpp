/*
 * Checks the chart's range arithmetic: zooming out and in by a small step or, with the shift flag,
 * a larger one, scrolling, zooming about a point, and stepping or clamping a sample index within a
 * run.
 */
#include "graph/model/ChartNavigation.h"

#include <gtest/gtest.h>

using namespace ChartNavigation;

TEST(ChartNavigationTest, ZoomOutWidensOrGivesUpTheZoom)
{
    const struct {
        TRange From;
        bool Shift;
        std::optional<TRange> To;
    } cases[] = {
        {{5, 105}, false, TRange{4, 106}},
        {{5, 105}, true, TRange{0, 110}},
        {{2, 102}, true, std::nullopt}, // step 5 exceeds the minimum: undo the zoom
        {{0, 100}, false, std::nullopt},
    };
    for (const auto &c : cases) {
        // For {5,105} the plain step moves each end out by 1 and the shifted step by 5; an empty
        // result means the zoom is given up rather than widened.
        const std::optional<TRange> got = ZoomOut(c.From, c.Shift);
        ASSERT_EQ(got.has_value(), c.To.has_value()) << c.From.Min;
        if (got) {
            EXPECT_DOUBLE_EQ(got->Min, c.To->Min);
            EXPECT_DOUBLE_EQ(got->Max, c.To->Max);
        }
    }
}

TEST(ChartNavigationTest, ZoomInAndScroll)
{
    const TRange in = ZoomIn({0, 200}, false);
    EXPECT_DOUBLE_EQ(in.Min, 2);
    EXPECT_DOUBLE_EQ(in.Max, 198);
    EXPECT_DOUBLE_EQ(ZoomIn({0, 200}, true).Min, 10);

    const TRange left = Scroll({0, 100}, -1, false); // -1..99 shown as 0..100
    EXPECT_DOUBLE_EQ(left.Min, 0);
    EXPECT_DOUBLE_EQ(left.Max, 100);
    const TRange right = Scroll({10, 110}, +1, true);
    EXPECT_DOUBLE_EQ(right.Min, 20);
    EXPECT_DOUBLE_EQ(right.Max, 120);

    // Half of the 200 width, less the zoom-in step of 2, gives 98 either side of 50.
    const TRange around = ZoomAround(50, {0, 200}, false);
    EXPECT_DOUBLE_EQ(around.Min, 50 - 98);
    EXPECT_DOUBLE_EQ(around.Max, 50 + 98);
}

TEST(ChartNavigationTest, SampleStepsStayInsideTheRun)
{
    EXPECT_EQ(StepSample(5, +1, false, 100), 6);
    EXPECT_EQ(StepSample(5, -1, true, 100), 0);
    EXPECT_EQ(StepSample(95, +1, true, 100), 99);
    EXPECT_EQ(StepSample(-1, +1, false, 100), 0);
    EXPECT_EQ(StepSample(3, +1, false, 0), 0);
    EXPECT_DOUBLE_EQ(Clamp(150, {0, 100}), 100);
    EXPECT_DOUBLE_EQ(Clamp(-3, {0, 100}), 0);
}
