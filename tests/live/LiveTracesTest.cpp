// The line graph's traces: the sample window, automatic scaling, smoothing, the colour table
// and the bounded memory of hours of streaming.
#include <gtest/gtest.h>

#include "live/LiveTraces.h"

#include <limits>
#include <optional>
#include <vector>

namespace
{

TEST(LiveTraces, FirstZeroKeepsTheAxisUntilAutoScalingWidensIt)
{
    TLiveTraces t;
    t.ClearAll();
    t.Plot(0, 0);
    EXPECT_EQ(t.YMin, 0);
    EXPECT_EQ(t.YMax, 0);
    t.Plot(0, 5);
    EXPECT_DOUBLE_EQ(t.YMax, 5.05);
    EXPECT_EQ(t.YMin, 0);
    t.Plot(0, -10);
    EXPECT_DOUBLE_EQ(t.YMin, -10 - (5.05 + 10) / 100);
}

TEST(LiveTraces, FirstValueSetsTheAxisAroundIt)
{
    TLiveTraces t;
    t.AutoRange = false;
    t.Plot(0, 50);
    EXPECT_DOUBLE_EQ(t.YMin, 45);
    EXPECT_DOUBLE_EQ(t.YMax, 55);
    t.Plot(0, 500);
    EXPECT_DOUBLE_EQ(t.YMax, 55) << "no automatic scaling";
}

TEST(LiveTraces, TheWindowScrollsAndMemoryStaysBounded)
{
    TLiveTraces t;
    t.SetMaxSamples(100);
    t.Add(5, QStringLiteral("Heading"));
    for (int i = 0; i < 3600 * 100; ++i) {
        t.BeginStep(TLiveTraces::FeedLive);
        t.Plot(0, i);
        t.Plot(1, -i);
    }
    EXPECT_EQ(t.XMax, 3600 * 100 - 1);
    EXPECT_EQ(t.XMin, t.XMax - 100);
    for (int i = 0; i < 2; ++i) {
        const auto points = t.Points(i);
        ASSERT_EQ(points.size(), 101u);
        EXPECT_EQ(points.front().X, t.XMin) << "the oldest point is the window's left edge";
        EXPECT_EQ(points.back().X, t.XMax);
        EXPECT_LE(t.Traces[size_t(i)].Ring.capacity(), 256u);
    }
    EXPECT_EQ(t.Points(1).back().Y, -(3600 * 100 - 1));
}

TEST(LiveTraces, AddingAndClearingRestartsEveryTrace)
{
    TLiveTraces t;
    for (int i = 0; i < 10; ++i) {
        t.BeginStep(TLiveTraces::FeedLive);
        t.Plot(0, i);
    }
    t.Add(4, QStringLiteral("Speed"));
    t.ClearAll();
    t.BeginStep(TLiveTraces::FeedLive);
    t.Plot(0, 1);
    t.Plot(1, 2);
    EXPECT_EQ(t.Points(0).front().X, 0);
    EXPECT_EQ(t.Points(1).front().X, 0);
    t.SetMaxSamples(0);
    EXPECT_EQ(t.MaxSamples, 250) << "0 keeps the width";
    EXPECT_TRUE(t.Points(0).empty()) << "but clears the traces";
}

// Live values and report values come by two messages that share one time axis: a message
// joins the newest step unless its own feed already has points there. 'L' is a live message,
// 'R' a report message; `Steps` the x each of them plots at.
TEST(LiveTraces, BothFeedsShareOneTimeAxis)
{
    struct TCase {
        const char *Messages;
        std::vector<double> Steps;
    } cases[] = {
        {"LLL", {0, 1, 2}},     {"RRR", {0, 1, 2}},     {"LRLR", {0, 0, 1, 1}},
        {"RLRL", {0, 0, 1, 1}}, {"LLRR", {0, 1, 1, 2}}, {"LRRL", {0, 0, 1, 1}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Messages);
        TLiveTraces t;
        std::vector<double> steps;
        for (const char *m = c.Messages; *m; ++m)
            steps.push_back(
                t.BeginStep(*m == 'L' ? TLiveTraces::FeedLive : TLiveTraces::FeedReport));
        EXPECT_EQ(steps, c.Steps);
    }
}

// Whichever feed runs moves the view; the idle one's next point comes at the newest step.
TEST(LiveTraces, EitherFeedScrollsTheView)
{
    TLiveTraces t;
    t.SetMaxSamples(10);
    t.Add(6, QStringLiteral("Height"));
    for (int i = 0; i < 3; ++i) {
        t.BeginStep(TLiveTraces::FeedReport);
        t.Plot(0, 1);
    }
    for (int i = 0; i < 20; ++i) {
        t.BeginStep(TLiveTraces::FeedLive);
        t.Plot(1, 2);
    }
    // The first live message joined the report's last step, 2.
    EXPECT_EQ(t.XMax, 21);
    EXPECT_EQ(t.XMin, 11);
    EXPECT_EQ(t.BeginStep(TLiveTraces::FeedReport), 21);
    t.Plot(0, 3);
    EXPECT_EQ(t.Points(0).back().X, 21);
    t.ClearAll();
    EXPECT_EQ(t.BeginStep(TLiveTraces::FeedReport), 0) << "a clear starts the steps again";
}

TEST(LiveTraces, SmoothingPerTrace)
{
    TLiveTraces t;
    t.Add(1, QString());
    t.SetSmoothLevel(4);
    EXPECT_EQ(t.Plot(0, 8), 2.0);
    EXPECT_EQ(t.Plot(1, 4), 1.0) << "each trace has its own sum";
    EXPECT_EQ(t.Plot(0, 8), 3.5);
}

// A float of the stream can be NaN or infinite: such a sample draws no point, moves no axis and
// stays out of the trace's average, so the trace goes on after it as if it had not come.
TEST(LiveTraces, ASampleWithoutAValueDrawsNothing)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    TLiveTraces t;
    t.SetSmoothLevel(4);
    t.BeginStep(TLiveTraces::FeedLive);
    EXPECT_FALSE(t.Plot(0, nan)) << "no value to alert on";
    EXPECT_TRUE(t.FirstValue) << "the first value still sets the axis around it";
    t.BeginStep(TLiveTraces::FeedLive);
    EXPECT_EQ(t.Plot(0, 8), 2.0);
    for (double v : {inf, -inf, nan}) {
        t.BeginStep(TLiveTraces::FeedLive);
        EXPECT_FALSE(t.Plot(0, v)) << v;
    }
    EXPECT_DOUBLE_EQ(t.YMin, 1.8);
    EXPECT_DOUBLE_EQ(t.YMax, 2.2);
    t.BeginStep(TLiveTraces::FeedLive);
    EXPECT_EQ(t.Plot(0, 8), 3.5);
    const std::vector<TLiveTraces::TPoint> points = t.Points(0);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].X, 1);
    EXPECT_EQ(points[0].Y, 2);
    EXPECT_EQ(points[1].X, 5) << "the time axis kept pace with the samples";
    EXPECT_EQ(points[1].Y, 3.5);
}

TEST(LiveTraces, ColoursRepeatAfterSixteen)
{
    EXPECT_EQ(TraceColour(0), 0x0000FFu);
    EXPECT_EQ(TraceColour(15), 0xC0C0C0u);
    EXPECT_EQ(TraceColour(16), TraceColour(0));
    EXPECT_EQ(TraceColour(33), TraceColour(1));
}

} // namespace
