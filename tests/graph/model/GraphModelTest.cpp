#include "GraphModelFixture.h"

#include "graph/model/GateCommands.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr int LatAccChannel = 0; // graph channel 0, id 104, interpolated, 3 decimals
constexpr int SatsChannel = 6;   // id 0, not interpolated, 0 decimals
constexpr int HeadingChannel = 2; // id 5, interpolated, 3 decimals
} // namespace

// ---- Sample lookup ----

struct LookupCase {
    const char *Name;
    int GraphType;
    double Rate;
    std::vector<double> Time;
    std::vector<double> Distance;
    double X;
    int Expected;
};

class SampleIndexAtTest : public GraphModelFixture, public ::testing::WithParamInterface<LookupCase>
{
};

TEST_P(SampleIndexAtTest, FindsTheSampleAtOrBeforeX)
{
    const LookupCase &c = GetParam();
    Graph->GraphType = c.GraphType;
    THandRun input;
    input.Rate = c.Rate;
    input.Time = c.Time;
    input.Distance = c.Distance;
    Add(1, input);
    EXPECT_EQ(Graph->SampleIndexAt(1, c.X), c.Expected) << c.Name;
}

std::vector<double> Seq(int n, double first, double step)
{
    std::vector<double> v(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        v[static_cast<size_t>(k)] = first + k * step;
    return v;
}

// A run of `n` samples at `rate` Hz from 0 with `m` samples appended from `from` at `step`,
// as an append of a file at another rate leaves them.
std::vector<double> Appended(int n, double rate, int m, double from, double step)
{
    std::vector<double> v = Seq(n, 0.0, 1.0 / rate);
    const std::vector<double> more = Seq(m, from, step);
    v.insert(v.end(), more.begin(), more.end());
    return v;
}
// 20 Hz for 2 s, then a 10 Hz file from 2.05 s: sample 40 + k at 2.05 + 0.1 k.
const std::vector<double> SlowerAppend = Appended(40, 20.0, 40, 2.05, 0.1);
// 10 Hz for 4 s, then a 20 Hz file from 3.95 s: sample 40 + k at 3.95 + 0.05 k.
const std::vector<double> FasterAppend = Appended(40, 10.0, 40, 3.95, 0.05);

INSTANTIATE_TEST_SUITE_P(
    GraphTypes, SampleIndexAtTest,
    ::testing::Values(
        // Round(10.2) = 10, sample 10 is at 1.05 s, beyond x.
        LookupCase{"time, offset samples", 0, 10.0, Seq(30, 0.05, 0.1), {}, 1.02, 9},
        // Round(49.5) = 50 (half to even), sample 50 at 12.5 s is beyond x.
        LookupCase{"time, 4 Hz half way", 0, 4.0, Seq(100, 0.0, 0.25), {}, 12.375, 49},
        LookupCase{"time, exactly on a sample", 0, 4.0, Seq(100, 0.0, 0.25), {}, 12.5, 50},
        LookupCase{"time, before the first sample", 0, 10.0, Seq(30, 0.05, 0.1), {}, 0.02, -1},
        LookupCase{"time, beyond the run", 0, 10.0, Seq(30, 0.0, 0.1), {}, 7.0, 70},
        LookupCase{"distance against time uses time", 2, 10.0, Seq(30, 0.05, 0.1), Seq(30, 0, 5),
                   1.02, 9},
        LookupCase{"distance, between two samples", 1, 10.0, Seq(10, 0, 0.1), Seq(10, 0, 5), 12.0,
                   2},
        LookupCase{"distance, on a sample", 1, 10.0, Seq(10, 0, 0.1), Seq(10, 0, 5), 10.0, 2},
        LookupCase{"distance, exactly the last", 1, 10.0, Seq(10, 0, 0.1), Seq(10, 0, 5), 45.0, 10},
        LookupCase{"distance, beyond the last", 1, 10.0, Seq(10, 0, 0.1), Seq(10, 0, 5), 99.0, 10},
        LookupCase{"distance, before the first", 1, 10.0, Seq(10, 0, 0.1), Seq(10, 5, 5), 2.0, -1},
        LookupCase{
            "distance, standing still", 1, 10.0, Seq(6, 0, 0.1), {0, 5, 5, 5, 9, 12}, 6.0, 3},
        // A distance that goes back is walked sample by sample, counting the samples at or
        // before x until the next one lies beyond it.
        LookupCase{"distance, not monotonic", 1, 10.0, Seq(6, 0, 0.1), {0, 5, 3, 8, 9, 12}, 8.5, 3},
        LookupCase{"distance, back below x", 1, 10.0, Seq(6, 0, 0.1), {0, 9, 3, 4, 9, 12}, 8.5, 0},
        // A file appended at another rate: its samples as far apart as its own rate says.
        LookupCase{"slower append, before the join", 0, 20.0, SlowerAppend, {}, 1.02, 20},
        LookupCase{"slower append, between two samples", 0, 20.0, SlowerAppend, {}, 3.0, 49},
        LookupCase{"slower append, beyond count over rate", 0, 20.0, SlowerAppend, {}, 4.0, 59},
        LookupCase{"slower append, on the last sample", 0, 20.0, SlowerAppend, {}, 5.96, 79},
        LookupCase{"slower append, beyond the run", 0, 20.0, SlowerAppend, {}, 6.5, 80},
        LookupCase{"slower append, distance against time", 2, 20.0, SlowerAppend, {}, 3.0, 49},
        LookupCase{"faster append, before the join", 0, 10.0, FasterAppend, {}, 1.55, 15},
        LookupCase{"faster append, across the join", 0, 10.0, FasterAppend, {}, 3.93, 39},
        LookupCase{"faster append, between two samples", 0, 10.0, FasterAppend, {}, 5.02, 61},
        LookupCase{"faster append, near the last sample", 0, 10.0, FasterAppend, {}, 5.92, 79},
        LookupCase{"slower append, before the run", 0, 20.0, SlowerAppend, {}, -0.5, -1},
        // Another run's time for the same instant can lie a rounding error below this run's
        // sample (0.1 added eight times is 0.7999999999999999, 0.05 added sixteen times
        // 0.8000000000000002): that is the sample at x, not the one before it.
        LookupCase{"time, a rounding error before a sample",
                   0,
                   20.0,
                   Seq(200, 0.0, 0.05),
                   {},
                   std::nextafter(0.8, 0.0),
                   16},
        LookupCase{"slower append, a rounding error before a sample",
                   0,
                   20.0,
                   SlowerAppend,
                   {},
                   std::nextafter(SlowerAppend[45], 0.0),
                   45}),
    [](const auto &info) {
        std::string n = info.param.Name;
        for (char &ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// ---- The cursor cells ----

class CursorCellsTest : public GraphModelFixture
{
protected:
    // A 4 Hz run: speeds 50 and 52 at samples 49 and 50, lateral acceleration ramping.
    void AddFourHertz(int slot, int n = 100)
    {
        THandRun input;
        input.Rate = 4.0;
        input.Time = Times(n, 4.0);
        input.Speed.assign(static_cast<size_t>(n), 40.0);
        if (n > 50) {
            input.Speed[49] = 50.0;
            input.Speed[50] = 52.0;
        }
        input.Distance = Seq(n, 0.0, 3.0);
        std::vector<double> lat(static_cast<size_t>(n)), sats(static_cast<size_t>(n), 7.0);
        for (int k = 0; k < n; ++k)
            lat[static_cast<size_t>(k)] = 0.1 * k;
        if (n > 50)
            sats[50] = 9.0;
        input.Channels[ChLatAcc] = lat;
        input.Channels[ChSatellites] = sats;
        Add(slot, input);
    }
};

TEST_F(CursorCellsTest, InterpolatesBetweenTheSamplesAroundTheCursor)
{
    AddFourHertz(1);
    const TRunCursorCells c = Graph->CursorCells(1, 12.375);
    ASSERT_FALSE(c.Outside);
    EXPECT_EQ(c.Sample, 49);
    EXPECT_DOUBLE_EQ(c.Percent, 50.0);
    EXPECT_EQ(c.Cursor, "12.37"); // cut, not rounded
    EXPECT_EQ(c.Speed, "51.00");
    EXPECT_EQ(c.Values[LatAccChannel], "4.950"); // 4.9 .. 5.0
    EXPECT_EQ(c.Values[SatsChannel], "7");       // not interpolated: sample 49's value
}

TEST_F(CursorCellsTest, RunTimeRepeatsTheCursorOnATimeGraph)
{
    AddFourHertz(1);
    EXPECT_EQ(Graph->CursorCells(1, 12.375).Values[RunTimeGraphChannel], "12.37");
}

TEST_F(CursorCellsTest, CursorOnTheLastSampleShowsThatSample)
{
    AddFourHertz(2, 20); // ends at 4.75 s
    const TRunCursorCells c = Graph->CursorCells(2, 4.75);
    ASSERT_FALSE(c.Outside);
    EXPECT_EQ(c.Sample, 19);
    EXPECT_DOUBLE_EQ(c.Percent, 0.0);
    EXPECT_EQ(c.Values[LatAccChannel], "1.900");
}

TEST_F(CursorCellsTest, NoSampleAtTheCursorShowsNothing)
{
    AddFourHertz(2, 20);
    EXPECT_TRUE(Graph->CursorCells(2, 30.0).Outside); // beyond the run
    EXPECT_TRUE(Graph->CursorCells(2, NaN).Outside);

    // A distance graph whose run starts beyond x answers -1: no sample, nothing read.
    Graph->GraphType = 1;
    THandRun input;
    input.Time = Times(5, 10.0);
    input.Distance = {10, 20, 30, 40, 50};
    input.Speed = {1, 2, 3, 4, 5};
    Add(3, input);
    const TRunCursorCells c = Graph->CursorCells(3, 4.0);
    EXPECT_EQ(c.Sample, -1);
    EXPECT_TRUE(c.Outside);
}

TEST_F(CursorCellsTest, AMissingNextSampleShowsDashesEvenOnAValidSample)
{
    THandRun input;
    input.Time = Times(5, 10.0);
    input.Channels[ChLatAcc] = {0.1, 0.2, NaN, 0.4, 0.5};
    Add(1, input);
    EXPECT_EQ(Graph->CursorCells(1, 0.1).Values[LatAccChannel], "----"); // sample 1, next NaN
    EXPECT_EQ(Graph->CursorCells(1, 0.3).Values[LatAccChannel], "0.400");
    // A channel the file does not have.
    EXPECT_EQ(Graph->CursorCells(1, 0.3).Values[1], "----");
}

TEST_F(CursorCellsTest, DistanceGraphInterpolatesByDistance)
{
    Graph->GraphType = 1;
    THandRun input;
    input.Time = Times(5, 10.0);
    input.Distance = {0, 10, 20, 30, 40};
    input.Speed = {10, 20, 30, 40, 50};
    Add(1, input);
    const TRunCursorCells c = Graph->CursorCells(1, 12.5);
    EXPECT_EQ(c.Sample, 1);
    EXPECT_DOUBLE_EQ(c.Percent, 25.0);
    EXPECT_EQ(c.Speed, "22.50");
}

TEST_F(CursorCellsTest, DistanceAgainstTimeShowsTimeAndInterpolatedDistance)
{
    Graph->GraphType = 2;
    AddFourHertz(1);
    const TRunCursorCells c = Graph->CursorCells(1, 12.375);
    ASSERT_FALSE(c.Outside);
    EXPECT_EQ(c.Cursor, "12.37");
    EXPECT_EQ(c.Speed, "148.50"); // distances 147 and 150, half way
    EXPECT_EQ(c.Values[LatAccChannel], "4.950");
    EXPECT_EQ(Graph->SpeedLabel().left(8), "Distance");
    EXPECT_TRUE(Graph->CursorLabel().contains("Seconds"));
}

TEST_F(CursorCellsTest, HeadingIsInterpolatedTheShortWayRoundNorth)
{
    const struct {
        double From, To, Percent;
        const char *Expected;
    } cases[] = {
        {358.0, 2.0, 50.0, "0.000"},   {2.0, 358.0, 25.0, "1.000"},
        {356.0, 4.0, 75.0, "2.000"},   {350.0, 10.0, 25.0, "355.000"},
        {358.0, 2.0, 49.995, "0.000"}, // 359.9998: never "360.000"
        {10.0, 20.0, 50.0, "15.000"},  {170.0, 190.0, 50.0, "180.000"},
    };
    for (const auto &c : cases) {
        THandRun input;
        input.Time = Times(3, 10.0);
        input.Channels[ChHeading] = {c.From, c.To, c.To};
        Add(1, input);
        const TRunCursorCells cells = Graph->CursorCells(1, 0.1 * c.Percent / 100.0);
        ASSERT_EQ(cells.Sample, 0);
        EXPECT_EQ(cells.Values[HeadingChannel].toStdString(), c.Expected)
            << c.From << " -> " << c.To << " at " << c.Percent << "%";
    }
}

// A lost fix (either coordinate 0) stands where the map draws it: at the last fix, or at the
// reference point before the first. The grid and the measure read that position, never a
// latitude half way to 0; the loaded run keeps its 0 for a save.
TEST_F(CursorCellsTest, ALostFixReadsThePositionTheMapDrawsItAt)
{
    constexpr int LatitudeChannel = 11, LongitudeChannel = 12;
    TSplitInfo &s = Model->SplitInfo;
    s.RefLatitude = 3000.0;
    s.RefLongitude = 60.0;
    s.ReferenceSet = 1;
    THandRun input;
    input.Time = Times(5, 10.0);
    input.Channels[ChLatitude] = {0.0, 3000.5, 0.0, 3000.7, 3000.8};
    input.Channels[ChLongitude] = {0.0, 60.1, 60.2, 0.0, 60.4};
    for (int slot : {1, 2}) {
        TRunData &run = Add(slot, input);
        const struct {
            double X;
            const char *Latitude, *Longitude;
        } cases[] = {
            {0.0, "3000.000", "60.000"},  // lost from the start: the reference point
            {0.15, "3000.500", "60.100"}, // half way to a fix lost by its latitude
            {0.25, "3000.500", "60.100"}, // half way to one lost by its longitude
            {0.35, "3000.650", "60.250"}, // half way from it to the next fix
        };
        for (const auto &c : cases) {
            const TRunCursorCells cells = Graph->CursorCells(slot, c.X);
            EXPECT_EQ(cells.Values[LatitudeChannel].toStdString(), c.Latitude)
                << "run " << slot << " at " << c.X;
            EXPECT_EQ(cells.Values[LongitudeChannel].toStdString(), c.Longitude)
                << "run " << slot << " at " << c.X;
        }
        // What the measure's minimum and average are taken from.
        const TValues &lat = run.Channels[LatitudeChannel].Values();
        ASSERT_TRUE(lat);
        EXPECT_EQ(std::vector<double>(lat->begin(), lat->begin() + 5),
                  (std::vector<double>{3000.0, 3000.5, 3000.5, 3000.5, 3000.8}))
            << "run " << slot;
        EXPECT_EQ(Model->GetChannelValue(ChLatitude, slot, 2), 0.0);
        EXPECT_EQ(Model->GetChannelValue(ChLongitude, slot, 3), 0.0);
    }
}

TEST_F(CursorCellsTest, CompareRunsAreReadAtTheSameTimeNotTheSameSample)
{
    AddFourHertz(1);
    THandRun input;
    input.Rate = 10.0;
    input.Time = Times(200, 10.0);
    input.Speed = Seq(200, 0.0, 1.0);
    Add(2, input);
    const TRunCursorCells c = Graph->CursorCells(2, 12.375);
    EXPECT_EQ(c.Sample, 123);
    EXPECT_EQ(c.Speed, "123.75");
}

TEST_F(CursorCellsTest, CompareRunAtAnotherRateIsReadAtTheMainRunsSampleTime)
{
    // Run times as a file's load makes them: each the one before plus the period.
    auto summed = [](int n, double rate) {
        std::vector<double> t(static_cast<size_t>(n));
        for (size_t i = 1; i < t.size(); ++i)
            t[i] = t[i - 1] + 1.0 / rate;
        return t;
    };
    THandRun main;
    main.Rate = 10.0;
    main.Time = summed(100, 10.0);
    main.Speed = Seq(100, 0.0, 1.0);
    Add(1, main);
    THandRun compare;
    compare.Rate = 20.0;
    compare.Time = summed(200, 20.0);
    compare.Speed = Seq(200, 0.0, 0.5);
    // Satellites are not interpolated: the cell shows the sample's own count.
    std::vector<double> sats(200);
    for (size_t i = 0; i < sats.size(); ++i)
        sats[i] = static_cast<double>(i % 10);
    compare.Channels[ChSatellites] = sats;
    Add(2, compare);
    for (int k = 0; k < 100; ++k) {
        const double x = main.Time[static_cast<size_t>(k)];
        EXPECT_EQ(Graph->SampleIndexAt(2, x), 2 * k) << "main sample " << k;
        const TRunCursorCells c = Graph->CursorCells(2, x);
        EXPECT_EQ(c.Values[SatsChannel], QString::number(2 * k % 10)) << "main sample " << k;
        EXPECT_EQ(c.Speed, QStringLiteral("%1.00").arg(k)) << "main sample " << k;
    }
}

// ---- Series building and smoothing ----

TEST_F(GraphModelFixture, SmoothingAveragesTheRunsCopyAndLeavesTheSlotAlone)
{
    THandRun input;
    input.Time = Times(5, 10.0);
    input.Channels[ChLatAcc] = {0.0, 0.0, 3.0, 0.0, 0.0};
    PutRun(1, input);
    Model->StandardChannel.LatAcc.SetSmoothing(1);
    Graph->BuildChannelInfos(1);
    TRunData &run = Graph->AddRun(1);
    const std::vector<double> &v = *run.Channels[LatAccChannel].Values();
    ASSERT_EQ(v.size(), 5u);
    EXPECT_DOUBLE_EQ(v[1], 1.0);
    EXPECT_DOUBLE_EQ(v[2], 1.0);
    EXPECT_DOUBLE_EQ(v[0], 0.0);
    EXPECT_DOUBLE_EQ(Model->GetChannelValue(ChLatAcc, 1, 2), 3.0);

    // A new width is applied when the channel is shown again.
    Graph->ChannelInfos[LatAccChannel].SetSmoothing(0);
    Graph->ShowChannel(LatAccChannel, true);
    EXPECT_DOUBLE_EQ((*run.Channels[LatAccChannel].Values())[2], 3.0);
}

// A heading is smoothed the short way round north, as the grid interpolates it: a step of more
// than 180 degrees between two samples went through north. A window that holds no such step
// keeps the plain mean, bit for bit; a step of exactly 180 is taken as it stands.
TEST_F(GraphModelFixture, HeadingSmoothingAveragesTheShortWayRoundNorth)
{
    const size_t channel = HeadingChannel;
    const struct {
        const char *Name;
        std::vector<double> Samples;
        int Width;
        std::vector<double> Want;
        bool Exact; // the plain mean, bit for bit
    } cases[] = {
        {"through north", {356, 358, 0, 2, 4}, 2, {357.2, 358.4, 0.0, 1.6, 2.8}, false},
        {"back through north", {4, 2, 0, 358, 356}, 2, {2.8, 1.6, 0.0, 358.4, 357.2}, false},
        {"to and fro at a standstill",
         {359, 1, 359, 1, 359},
         1,
         {359.0 + 2.0 / 3.0, 359.0 + 2.0 / 3.0, 1.0 / 3.0, 359.0 + 2.0 / 3.0, 359.0 + 2.0 / 3.0},
         false},
        {"north never crossed",
         {10, 20, 30, 40, 50},
         1,
         {40.0 / 3.0, 20.0, 30.0, 40.0, 140.0 / 3.0},
         true},
        {"a turn through south, then north",
         {170, 190, 350, 10, 30},
         1,
         {530.0 / 3.0, 710.0 / 3.0, 910.0 / 3.0, 10.0, 70.0 / 3.0},
         false},
        {"exactly 180 apart", {90, 270, 270}, 1, {150.0, 210.0, 270.0}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        THandRun input;
        input.Time = Times(static_cast<int>(c.Samples.size()), 10.0);
        input.Channels[ChHeading] = c.Samples;
        PutRun(1, input);
        Graph->BuildChannelInfos(1);
        Graph->ChannelInfos[channel].SetSmoothing(c.Width);
        const std::vector<double> &v = *Graph->AddRun(1).Channels[channel].Values();
        ASSERT_EQ(v.size(), c.Want.size());
        for (size_t k = 0; k < v.size(); ++k) {
            if (c.Exact)
                EXPECT_EQ(v[k], c.Want[k]) << "sample " << k;
            else
                EXPECT_NEAR(v[k], c.Want[k], 1e-9) << "sample " << k;
            EXPECT_TRUE(v[k] >= 0.0 && v[k] < 360.0) << "sample " << k << ": " << v[k];
        }
    }
}

// Adding a run copies none of its channels: an unsmoothed channel of doubles is the slot's own
// block, and still reads what the slot held when the slot is changed after (the graph never
// writes the slot, nor sees a tool's later change of it until it is added again).
TEST_F(GraphModelFixture, UnsmoothedChannelReadsTheSlotsSamplesAndKeepsThemWhenTheSlotChanges)
{
    THandRun input;
    input.Time = Times(5, 10.0);
    input.Channels[ChLatAcc] = {1.0, 2.0, 3.0, 4.0, 5.0};
    PutRun(1, input);
    Graph->BuildChannelInfos(1);
    TRunData &run = Graph->AddRun(1);
    const TChannels &ch = run.Channels[LatAccChannel];
    EXPECT_DOUBLE_EQ(ch.Value(2), 3.0);
    const TValues &v = ch.Values();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->data(), Model->StandardChannel.LatAcc.GetData(1).data());

    Model->SetChannelValue(ChLatAcc, 1, 2, 99.0);
    Model->SetChannelSampleCount(ChLatAcc, 1, 0);
    EXPECT_DOUBLE_EQ(ch.Value(2), 3.0);
    EXPECT_DOUBLE_EQ((*ch.Values())[2], 3.0);
    EXPECT_TRUE(std::isnan(ch.Value(5))); // beyond the run
}

// A slot's arrays may hold room beyond the run's samples: what lies there is no sample, so it
// neither reads as one nor widens the channel's axis.
TEST_F(GraphModelFixture, SamplesBeyondTheRunAreNeitherReadNorRanged)
{
    THandRun input;
    input.Time = Times(4, 10.0);
    input.Channels[ChLatAcc] = {1.0, 2.0, 3.0, 4.0};
    PutRun(1, input);
    Model->SetChannelSampleCount(ChLatAcc, 1, 9);
    Model->SetChannelValue(ChLatAcc, 1, 6, -50.0);
    Model->StandardChannel.LatAcc.SetVisible(1);
    Graph->BuildChannelInfos(1);
    TRunData &run = Graph->AddRun(1);
    EXPECT_TRUE(std::isnan(run.Channels[LatAccChannel].Value(6)));
    const std::optional<TRange> range = Graph->ChannelRange(LatAccChannel, 1);
    ASSERT_TRUE(range);
    EXPECT_DOUBLE_EQ(range->Min, 1.0);
    EXPECT_DOUBLE_EQ(range->Max, 4.0);
    const TValues y = Graph->SeriesY(LatAccChannel, 1);
    ASSERT_TRUE(y);
    EXPECT_GE(y->size(), 4u);
}

namespace
{
// The graph channel that shows logged channel `id`, or -1.
int GraphIndexOfChannel(int id)
{
    for (int i = 0; i < GraphChannelCount; ++i)
        if (GraphChannelDef(i).ChannelId == id)
            return i;
    return -1;
}
} // namespace

// A channel the graph converts (singles, bytes, or doubles that do not cover the run) holds
// each stored sample exactly as the model reads it, and NaN where the slot's array ends.
TEST_F(GraphModelFixture, ConvertedChannelsHoldTheStoredSamplesAndNaNBeyondThem)
{
    const struct {
        int Id;
        std::vector<double> Values;
    } cases[] = {
        {ChLatAcc, {0.1, -2.7, 1e-3}},  // doubles, shorter than the run
        {ChYawRate, {0.1, -2.7, 1e-3}}, // singles: rounded to float as stored
        {ChSatellites, {7, 200, 0}},    // bytes
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Id);
        const int channel = GraphIndexOfChannel(c.Id);
        ASSERT_GE(channel, 0);
        THandRun input;
        input.Time = Times(5, 10.0);
        input.Channels[c.Id] = c.Values;
        PutRun(1, input);
        Model->SetChannelSampleCount(c.Id, 1, 3);
        Graph->BuildChannelInfos(1);
        TRunData &run = Graph->AddRun(1);
        const TChannels &ch = run.Channels[static_cast<size_t>(channel)];
        const TValues &v = ch.Values();
        ASSERT_TRUE(v);
        ASSERT_EQ(v->size(), 5u);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ((*v)[k], Model->GetChannelValue(c.Id, 1, static_cast<long long>(k))) << k;
        EXPECT_TRUE(std::isnan((*v)[3]));
        EXPECT_TRUE(std::isnan((*v)[4]));
        // The trace draws the missing samples as 0.
        const TValues &y = ch.Series();
        ASSERT_TRUE(y);
        EXPECT_EQ((*y)[1], (*v)[1]);
        EXPECT_EQ((*y)[4], 0.0);
    }
}

// What the chart's level-of-detail layer is handed, and the range the axes are fitted to, are
// read straight from the slot for an unsmoothed channel; they must be exactly what the array of
// doubles gave: the float of every drawn value (NaN drawn as 0, NaN beyond the slot's samples),
// none dropped or shifted, and the same extremes.
TEST_F(GraphModelFixture, ChartSamplesAndRangeAreTheDrawnValuesOfEverySample)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        int Id;
        std::vector<double> Values; // the run is 8 samples long
        int Smoothing;
    } cases[] = {
        // doubles that a float rounds, a gap, an infinity, the slot shorter than the run
        {ChLatAcc, {0.1, NaN, 123456.789, -2.7, inf, 1e-3}, 0},
        {ChLatAcc, {0.1, 0.2, 123456.789, -2.7, 5.0, 1e-3, 7.0, -0.5}, 0},
        {ChLatAcc, {0.1, 0.2, 123456.789, -2.7, 5.0, 1e-3, 7.0, -0.5}, 2},
        // singles (stored rounded) and bytes
        {ChYawRate, {0.1, NaN, -2.7, 1e-3, -inf, 33.3}, 0},
        {ChYawRate, {0.1, -4.0, -2.7, 1e-3, 8.5, 33.3, 1.0, 2.0}, 1},
        // 0 and -0 as the least or greatest value: the first one met, a gap drawn as 0
        {ChLatAcc, {-1.0, -0.0, NaN, -2.0, 0.0, -0.0, -3.0, -1.0}, 0},
        {ChLatAcc, {3.0, 0.0, -0.0, 1.0, NaN, 2.0, -0.0, 4.0}, 0},
        {ChYawRate, {1.0, 2.0, 3.0, NaN, -0.0, 0.0, 5.0}, 0},
        {ChYawRate, {-1.0, -2.0, -0.0, -3.0, 0.0, -5.0, -0.0, -1.0}, 0},
        {ChSatellites, {7, 200, 0, 255, 3}, 0},
        {ChSatellites, {7, 200, 0, 255, 3, 9, 9, 9}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Id << " smoothing " << c.Smoothing);
        const int channel = GraphIndexOfChannel(c.Id);
        ASSERT_GE(channel, 0);
        THandRun input;
        input.Time = Times(8, 10.0);
        input.Channels[c.Id] = c.Values;
        PutRun(1, input);
        Model->SetChannelSampleCount(c.Id, 1, static_cast<int>(c.Values.size()));
        Graph->BuildChannelInfos(1);
        Graph->ChannelInfos[static_cast<size_t>(channel)].SetSmoothing(c.Smoothing);
        TRunData &run = Graph->AddRun(1);
        const TChannels &ch = run.Channels[static_cast<size_t>(channel)];
        // Asked first, before anything made the array of doubles.
        const std::optional<TRange> range = ch.PlotRange();
        const std::shared_ptr<const std::vector<float>> plot = ch.PlotSamples();
        const TValues &drawn = ch.Series();
        ASSERT_TRUE(plot && drawn && range);
        ASSERT_EQ(plot->size(), 8u);
        ASSERT_GE(drawn->size(), 8u);
        double lo = inf, hi = -inf;
        for (size_t k = 0; k < 8; ++k) {
            const float want = static_cast<float>((*drawn)[k]);
            EXPECT_EQ(std::memcmp(&(*plot)[k], &want, sizeof want), 0)
                << "sample " << k << ": " << (*plot)[k] << " for " << want;
            lo = std::min(lo, (*drawn)[k]);
            hi = std::max(hi, (*drawn)[k]);
        }
        EXPECT_EQ(range->Min, lo);
        EXPECT_EQ(range->Max, hi);
        EXPECT_EQ(std::signbit(range->Min), std::signbit(lo));
        EXPECT_EQ(std::signbit(range->Max), std::signbit(hi));
        EXPECT_EQ(Graph->ChannelRange(channel, 1), range);

        // What the chart reads: the slot's own samples where they lie when nothing is
        // smoothed or missing, else the array above; the same numbers either way.
        const bool complete =
            c.Smoothing == 0 && c.Values.size() == 8 &&
            std::none_of(c.Values.begin(), c.Values.end(), [](double v) { return std::isnan(v); });
        const TChannels::TPlotView &view = ch.PlotView();
        ASSERT_TRUE(view.Owner);
        std::visit(
            [&](auto samples) {
                ASSERT_EQ(samples.size(), 8u);
                EXPECT_EQ(static_cast<const void *>(samples.data()) != plot->data(), complete);
                for (size_t k = 0; k < 8; ++k)
                    EXPECT_EQ(static_cast<float>(samples[k]), (*plot)[k]) << k;
                if (complete)
                    for (size_t k = 0; k < 8; ++k)
                        EXPECT_EQ(static_cast<double>(samples[k]), (*drawn)[k]) << k;
            },
            view.Samples);
    }
}

// A single missing sample anywhere in a long channel, doubles or singles, makes the chart draw a
// copy holding 0 there; none lets it read the slot where it lies.
TEST_F(GraphModelFixture, OneMissingSampleAnywhereIsDrawnAsZero)
{
    constexpr size_t n = 37;
    for (const int id : {ChLatAcc, ChYawRate}) {
        for (const std::optional<size_t> missing :
             {std::optional<size_t>(), std::optional<size_t>(0), std::optional<size_t>(7),
              std::optional<size_t>(15), std::optional<size_t>(16), std::optional<size_t>(33),
              std::optional<size_t>(n - 1)}) {
            SCOPED_TRACE(testing::Message() << id << " missing " << missing.value_or(SIZE_MAX));
            const int channel = GraphIndexOfChannel(id);
            THandRun input;
            input.Time = Times(n, 10.0);
            std::vector<double> values;
            for (size_t k = 0; k < n; ++k)
                values.push_back(1.5 + static_cast<double>(k));
            if (missing)
                values[*missing] = NaN;
            input.Channels[id] = values;
            PutRun(1, input);
            Graph->BuildChannelInfos(1);
            const TChannels &ch = Graph->AddRun(1).Channels[static_cast<size_t>(channel)];
            const TChannels::TPlotView &view = ch.PlotView();
            ASSERT_TRUE(view.Owner);
            std::visit(
                [&](auto samples) {
                    ASSERT_EQ(samples.size(), n);
                    for (size_t k = 0; k < n; ++k)
                        EXPECT_EQ(static_cast<double>(samples[k]), k == missing ? 0.0 : values[k])
                            << k;
                },
                view.Samples);
            EXPECT_EQ(view.Owner == ch.PlotSamples(), missing.has_value());
            const TValues &drawn = ch.Series();
            ASSERT_TRUE(drawn);
            EXPECT_EQ((*drawn)[missing.value_or(0)], missing ? 0.0 : values[0]);
        }
    }
}

// A run compared into a slot beside runs already shown is made while those runs' channels,
// traces and track are in use, and in part on other threads. What it holds must be exactly what
// the same run gives in a model that shows nothing else and makes each channel only when asked:
// the chart's samples and ranges of every shown channel, the speed trace, and a track whose
// points are those of the same positions projected as a short run.
TEST_F(GraphModelFixture, ARunComparedBesideShownRunsHoldsWhatMakingEachPartAloneGives)
{
    SetReference(0.5);
    const struct {
        int Id;
        int Smoothing;
    } shown[] = {{ChLatAcc, 0}, {ChLongAcc, 3}, {ChYawRate, 0}, {ChSatellites, 0}, {ChHeading, 2}};
    // Long; its first positions are projected again below as a short run.
    const int n = 66000;
    // The same samples for the same k whatever the run's length; gaps, dropouts and jumps
    // spread over the run.
    auto runOf = [&](int count, double phase) {
        THandRun r;
        r.Time = Times(count, 10.0);
        r.Speed = Seq(count, 0.0, 0.001);
        r.Distance = Seq(count, 0.0, 0.01);
        std::vector<double> lat(static_cast<size_t>(count)), lon(lat.size());
        for (const auto &c : shown)
            r.Channels[c.Id].resize(lat.size());
        for (size_t k = 0; k < lat.size(); ++k) {
            const double a = std::sin(0.001 * static_cast<double>(k) + phase);
            for (const auto &c : shown)
                r.Channels[c.Id][k] = c.Id == ChSatellites ? static_cast<double>(k % 13)
                                      : k % 997 == 996      ? NaN
                                                            : a * (c.Id + 1);
            lat[k] = k % 501 == 500 ? 0.0 : 3000.0 + 0.3 * a;
            lon[k] = k % 1009 == 1008 ? 360.0 : 60.0 - 0.2 * a;
        }
        r.Channels[ChLatitude] = lat;
        r.Channels[ChLongitude] = lon;
        return r;
    };
    auto configure = [&](TGraphModel &g, bool visible) {
        g.BuildChannelInfos(1);
        for (const auto &c : shown) {
            TGraphChannelInfo &ci = g.ChannelInfos[static_cast<size_t>(GraphIndexOfChannel(c.Id))];
            ci.SetSmoothing(c.Smoothing);
            ci.Visible = visible;
        }
    };
    PutRun(1, runOf(n, 0.0));
    configure(*Graph, true);
    Graph->AddRun(1);
    Add(2, runOf(n, 1.0));
    const TRunData &compare = Add(3, runOf(n, 2.0));

    // The same run in a model that shows none of its channels: nothing is made when it is
    // added, each part when it is first asked for.
    TGraphModel alone(*Model);
    configure(alone, false);
    const TRunData &reference = alone.AddRun(3);
    for (const auto &c : shown) {
        SCOPED_TRACE(c.Id);
        const size_t channel = static_cast<size_t>(GraphIndexOfChannel(c.Id));
        const TChannels &made = compare.Channels[channel];
        const TChannels &one = reference.Channels[channel];
        ASSERT_TRUE(made.Plotted);
        ASSERT_FALSE(one.Plotted);
        const std::vector<float> &want = *one.PlotSamples();
        const std::vector<float> &got = *made.PlotSamples();
        ASSERT_EQ(got.size(), want.size());
        EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(float)), 0);
        EXPECT_EQ(made.PlotRange(), one.PlotRange());
    }
    ASSERT_TRUE(compare.TraceY && reference.TraceY);
    EXPECT_TRUE(std::ranges::equal(*compare.TraceY, *reference.TraceY));
    EXPECT_TRUE(std::ranges::equal(*compare.TraceX, *reference.TraceX));

    // The same positions as a short run.
    PutRun(4, runOf(1200, 2.0));
    const TTrack shortTrack = Graph->ProjectTrack(4);
    ASSERT_EQ(compare.MapTrack.X.size(), static_cast<size_t>(n));
    ASSERT_EQ(compare.MapTrack.Y.size(), static_cast<size_t>(n));
    ASSERT_EQ(shortTrack.X.size(), 1200u);
    for (size_t k = 0; k < 1200; ++k) {
        ASSERT_EQ(compare.MapTrack.X[k], shortTrack.X[k]) << k;
        ASSERT_EQ(compare.MapTrack.Y[k], shortTrack.Y[k]) << k;
    }
}

// The speed trace's arrays are the slot's own doubles, read where they lie, wherever the trace
// draws them as loaded: SampleCount long though a load sizes the slot's arrays longer, and what
// the slot held when they were made even after the slot changes. Where the trace must differ
// (smoothed, or a NaN it draws as 0) it holds an array of its own and the slot keeps its values.
TEST_F(GraphModelFixture, TracesReadTheSlotWhereItCanAndNeverChangeIt)
{
    THandRun input;
    input.Time = Times(6, 10.0);
    input.Speed = {10, 20, 30, 40, 50, 60};
    input.Distance = {0, 1, NaN, 3, 4, 5};
    PutRun(1, input);
    for (int id : {ChRunTime, ChSpeed, ChDistance})
        ASSERT_TRUE(Model->SetChannelSampleCount(id, 1, 11));
    Model->StandardChannel.Speed.SetSmoothing(0);
    Graph->BuildChannelInfos(1);
    Graph->GraphType = 0;
    TRunData &run = Graph->AddRun(1);
    auto slotStart = [&](int id) {
        return std::get<std::span<const double>>(TSeriesView::Of(*Model, id, 1).Samples()).data();
    };
    auto values = [](const TTraceValues &v) { return std::vector<double>(v->begin(), v->end()); };
    EXPECT_EQ(run.TimeValues->data(), slotStart(ChRunTime));
    EXPECT_EQ(run.SpeedValues->data(), slotStart(ChSpeed));
    EXPECT_EQ(values(run.TimeValues), input.Time);
    EXPECT_EQ(values(run.SpeedValues), input.Speed);
    // Speed against time leaves distance's NaN as it is.
    EXPECT_EQ(run.DistanceValues->data(), slotStart(ChDistance));
    EXPECT_EQ(run.DistanceValues->size(), 6u);
    EXPECT_DOUBLE_EQ(run.MaxTraceX(), 0.5);

    // Speed against distance draws it as 0: an array of the trace's own; the slot keeps NaN.
    Graph->GraphType = 1;
    Graph->AppliedSpeedSmoothing[1] = NoSpeedSmoothingApplied;
    Graph->BuildSpeedTrace(1);
    ASSERT_FALSE(run.DistanceValues.Borrowed());
    EXPECT_EQ(values(run.DistanceValues), (std::vector<double>{0, 1, 0, 3, 4, 5}));
    EXPECT_TRUE(std::isnan(Model->GetChannelValue(ChDistance, 1, 2)));
    EXPECT_EQ(run.TraceX->data(), run.DistanceValues->data());
    EXPECT_DOUBLE_EQ(run.MaxTraceX(), 5.0);
    EXPECT_TRUE(run.SpeedValues.Borrowed());

    // A slot changed after the trace was made gets an array of its own first.
    Model->SetChannelValue(ChSpeed, 1, 0, 99.0);
    EXPECT_DOUBLE_EQ(Model->GetChannelValue(ChSpeed, 1, 0), 99.0);
    EXPECT_DOUBLE_EQ((*run.SpeedValues)[0], 10.0);

    // Smoothed speed is the trace's own, the slot's as it was.
    Model->StandardChannel.Speed.SetSmoothing(1);
    Graph->SpeedSmoothing = 1;
    Graph->BuildSpeedTrace(1);
    EXPECT_FALSE(run.SpeedValues.Borrowed());
    EXPECT_DOUBLE_EQ((*run.SpeedValues)[2], 30.0);
    EXPECT_DOUBLE_EQ(Model->GetChannelValue(ChSpeed, 1, 2), 30.0);
}

TEST_F(GraphModelFixture, SpeedSmoothingAndMissingValuesOnTheTrace)
{
    THandRun input;
    input.Time = Times(5, 10.0);
    input.Speed = {10, 10, 40, 10, 10};
    Model->StandardChannel.Speed.SetSmoothing(1);
    TRunData &run = Add(1, input);
    EXPECT_DOUBLE_EQ((*run.TraceY)[2], 20.0);
    EXPECT_DOUBLE_EQ(run.MaxTraceX(), 0.4);

    // A speed the file lacks plots as 0; a channel without data gets no series.
    Model->StandardChannel.Speed.SetSmoothing(0);
    THandRun sparse;
    sparse.Time = Times(3, 10.0);
    sparse.Speed = {5, NaN, 7};
    sparse.Channels[ChLatAcc] = {NaN, 1, 2};
    PutRun(1, sparse);
    Graph->BuildChannelInfos(1);
    Graph->ChannelInfos[LatAccChannel].Visible = true;
    TRunData &again = Graph->AddRun(1);
    EXPECT_DOUBLE_EQ((*again.TraceY)[1], 0.0);
    EXPECT_FALSE(Graph->WantsSeries(LatAccChannel, 1));
}

TEST_F(GraphModelFixture, ChannelSettingsAreCappedAndKeptForTheNextOpening)
{
    TGraphChannelInfo ci;
    ci.SetSmoothing(1500);
    ci.SetAppliedSmoothing(2000);
    EXPECT_EQ(ci.Smoothing, 999);
    EXPECT_EQ(ci.AppliedSmoothing, 999);
    ci.SetRunColour(5, 0x123456);
    EXPECT_EQ(ci.GetRunColour(5), 0u);

    THandRun input;
    input.Time = Times(5, 10.0);
    input.Channels[ChLatAcc] = {1, 2, 3, 4, 5};
    Add(1, input);
    Graph->ShowChannel(LatAccChannel, true);
    EXPECT_EQ(Model->StandardChannel.LatAcc.Visible, 1);
    Graph->ShowChannel(LatAccChannel, false);
    EXPECT_EQ(Model->StandardChannel.LatAcc.Visible, 0);
}

// ---- Channel descriptions ----

TEST_F(GraphModelFixture, ChannelLabelsFollowTheTableTheEditionAndTheExtraChannels)
{
    THandRun input;
    input.Time = Times(5, 10.0);
    input.Channels[ChLatAcc] = {1, 2, 3, 4, 5};
    input.Channels[305] = {1, 2, 3, 4, 5};
    input.Channels[306] = {1, 2, 3, 4, 5};
    Model->CANChannel(306)->SetName(QStringLiteral("Oil"));
    Model->CANChannel(306)->SetUnits(QStringLiteral("degC"));
    Model->StandardChannel.LatAcc.SetVisible(1);
    Model->StandardChannel.Heading.SetVisible(1); // no samples in the run
    Add(1, input);

    const TGraphChannelInfo &user5 = Graph->ChannelInfos[28];
    EXPECT_EQ(user5.Name, "");
    EXPECT_EQ(user5.Label(), " ()");
    EXPECT_EQ(user5.AxisTitle, "CAN5 ()");
    EXPECT_EQ(Graph->ChannelInfos[29].Label(), "Oil (degC)");
    EXPECT_EQ(Graph->ChannelInfos[0].Label(), "Lateral Acceleration (g)");
    EXPECT_EQ(Graph->ChannelInfos[14].Name, "DGPS");
    EXPECT_EQ(Graph->ChannelInfos[15].Units, "");
    EXPECT_EQ(Graph->ChannelInfos[19].Name, "Slip Angle");
    EXPECT_TRUE(Graph->ChannelInfos[0].Visible);
    EXPECT_FALSE(Graph->ChannelInfos[2].Visible);
    EXPECT_EQ(Graph->ChannelInfos[0].GridRow, 4);

    Graph->Edition = 1;
    Graph->BuildChannelInfos(1);
    EXPECT_EQ(Graph->ChannelInfos[19].Name, "Drift");
}

// ---- Axis stacking ----

TEST_F(GraphModelFixture, HidingTheLastChannelOfAnAxisHidesItAndClosesTheStack)
{
    THandRun input;
    input.Time = Times(5, 10.0);
    for (int id : {ChLatAcc, ChLongAcc, ChHeading, ChHeight})
        input.Channels[id] = {1, 2, 3, 4, 5};
    Add(1, input);
    auto &ci = Graph->ChannelInfos;
    // Channels 0 and 1 share axis 0 (left side, 30 %); axis 2 left at 10 %, axis 3 left at 50 %,
    // axis 4 on the right at 10 %.
    ci[1].AxisIndex = 0;
    ci[0].AxisPositionPercent = 30;
    ci[2].AxisPositionPercent = 10;
    ci[3].AxisPositionPercent = 50;
    ci[4].AxisOtherSide = true;
    ci[4].AxisPositionPercent = 10;
    ci[4].AxisIndex = 4;
    Model->GraphModuleData.ChartMarginLeft = 20;
    for (int ch : {0, 1, 2, 3, 4})
        Graph->ShowChannel(ch, true);
    ASSERT_TRUE(ci[0].AxisVisible);

    EXPECT_FALSE(Graph->ShowChannel(1, false).Hidden); // channel 0 still on axis 0
    EXPECT_TRUE(ci[0].AxisVisible);

    const TAxisHidden hidden = Graph->ShowChannel(0, false);
    EXPECT_TRUE(hidden.Hidden);
    EXPECT_EQ(hidden.Axis, 0);
    EXPECT_FALSE(ci[0].AxisVisible);
    EXPECT_EQ(Model->GraphModuleData.ChartMarginLeft, 12);
    EXPECT_DOUBLE_EQ(ci[2].AxisPositionPercent, 24); // inside the hidden one: moves out
    EXPECT_DOUBLE_EQ(ci[3].AxisPositionPercent, 50); // outside it: stays
    EXPECT_DOUBLE_EQ(ci[4].AxisPositionPercent, 10); // other side: stays

    // The margin never drops below 3.
    Model->GraphModuleData.ChartMarginLeft = 5;
    Graph->ShowChannel(2, false);
    EXPECT_EQ(Model->GraphModuleData.ChartMarginLeft, 3);
}

TEST_F(GraphModelFixture, AnAxisSpansEveryRunAndChannelItCarriesByItsRules)
{
    constexpr int LongAccChannel = 1; // graph channel 1, id 103
    THandRun main, compare;
    main.Time = Times(4, 10.0);
    main.Channels[ChLatAcc] = {-0.5, 0.2, 1.5, 0.0};
    main.Channels[ChLongAcc] = {0.0, 3.0, 1.0, 0.5};
    compare.Time = Times(3, 10.0);
    compare.Channels[ChLatAcc] = {-2.0, 1.0, 0.0};
    compare.Channels[ChLongAcc] = {0.0, 0.0, 0.0};
    // Min and Max are the values an automatic axis shows; it spans them with its margin.
    const struct {
        const char *Name;
        bool Automatic, Symmetric, LongAccOnTheAxis;
        double Min, Max;
    } cases[] = {
        {"automatic: both runs", true, false, false, -2.0, 1.5},
        {"automatic and symmetric", true, true, false, -2.0, 2.0},
        {"fixed keeps its stored range", false, false, false, -4.0, 4.0},
        {"symmetric without automatic is fixed", false, true, false, -4.0, 4.0},
        {"a second channel on the axis widens it", true, false, true, -2.0, 3.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto spanned = [&c](TRange values) {
            if (!c.Automatic)
                return values;
            return c.Symmetric ? SymmetricAxisRange(values) : AutomaticAxisRange(values);
        };
        const TRange axis = spanned({c.Min, c.Max});
        for (int slot : {1, 2})
            if (Graph->HasRun(slot))
                Graph->RemoveRun(slot);
        Add(1, main);
        Add(2, compare);
        TGraphChannelInfo &lat = Graph->ChannelInfos[LatAccChannel];
        TGraphChannelInfo &lon = Graph->ChannelInfos[LongAccChannel];
        lat.AxisAutomatic = c.Automatic;
        lat.AxisSymmetric = c.Symmetric;
        lat.AxisMinimum = -4.0;
        lat.AxisMaximum = 4.0;
        lon.AxisIndex = c.LongAccOnTheAxis ? LatAccChannel : LongAccChannel;
        Graph->ShowChannel(LatAccChannel, true);
        Graph->ShowChannel(LongAccChannel, true);
        EXPECT_DOUBLE_EQ(lat.AxisMinimum, axis.Min);
        EXPECT_DOUBLE_EQ(lat.AxisMaximum, axis.Max);
        // Without the compare run the axis spans the main run; added again, both.
        Graph->RemoveRun(2);
        Graph->FitAllAxes();
        if (c.Automatic && !c.Symmetric && !c.LongAccOnTheAxis)
            EXPECT_DOUBLE_EQ(lat.AxisMinimum, spanned({-0.5, 1.5}).Min);
        Add(2, compare);
        EXPECT_DOUBLE_EQ(lat.AxisMinimum, axis.Min);
        EXPECT_DOUBLE_EQ(lat.AxisMaximum, axis.Max);
        if (c.LongAccOnTheAxis) {
            Graph->ShowChannel(LongAccChannel, false);
            EXPECT_DOUBLE_EQ(lat.AxisMaximum, spanned({-2.0, 1.5}).Max)
                << "the hidden channel no longer counts";
        }
    }

    // Smoothing gives the channel new values: the axis follows them, not the raw values' range.
    Graph->RemoveRun(2);
    TGraphChannelInfo &lat = Graph->ChannelInfos[LatAccChannel];
    lat.AxisAutomatic = true;
    lat.AxisSymmetric = false;
    Graph->FitAllAxes();
    ASSERT_DOUBLE_EQ(lat.AxisMaximum, AutomaticAxisRange({-0.5, 1.5}).Max);
    lat.SetSmoothing(1);
    Graph->ShowChannel(LatAccChannel, true);
    EXPECT_LT(lat.AxisMaximum, 1.0);
}

// ---- The map ----

// The extent the map fits its axes to is that of the track's points, wherever they come from:
// fixes, dropouts drawn at the last position, jumps held back, and the last position carried
// past the end of shorter position arrays.
TEST_F(GraphModelFixture, TrackExtentIsThatOfItsPoints)
{
    SetReference(0.5);
    const struct {
        const char *Name;
        std::vector<double> Lat, Lon; // the run is 9 samples long
    } cases[] = {
        {"fixes around the reference",
         {3001, 2999, 3000.5, 2999.5, 3000, 3001, 2999, 3000, 3002},
         {59, 61, 60.5, 59.5, 60, 58, 62, 60, 59}},
        {"dropouts and jumps",
         {0, 3001, 0, 3001, 3001, 3300, 0, 2999, 0},
         {0, 59, 59.5, 360, 58, 58.5, 0, 61, 0}},
        {"shorter arrays", {3001, 2998, 3000.5}, {61, 59, 60.5}},
        {"the reference point only",
         {3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000},
         {60, 60, 60, 60, 60, 60, 60, 60, 60}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        THandRun input;
        input.Time = Times(9, 10.0);
        input.Channels[ChLatitude] = c.Lat;
        input.Channels[ChLongitude] = c.Lon;
        PutRun(2, input);
        Model->SetChannelSampleCount(ChLatitude, 2, static_cast<int>(c.Lat.size()));
        Model->SetChannelSampleCount(ChLongitude, 2, static_cast<int>(c.Lon.size()));
        for (const TTrack &t : {Graph->ProjectTrack(2), [&] {
                                    Graph->AddRun(2);
                                    Graph->MoveAligned(2, 12.5, -7.25);
                                    Graph->BuildMapTrack(2); // projected with the offsets
                                    return Graph->Run(2)->MapTrack;
                                }()}) {
            ASSERT_EQ(t.X.size(), 9u);
            const auto [xl, xh] = std::minmax_element(t.X.begin(), t.X.end());
            const auto [yl, yh] = std::minmax_element(t.Y.begin(), t.Y.end());
            for (const auto &[got, want] :
                 {std::pair{t.XRange.Min, *xl}, std::pair{t.XRange.Max, *xh},
                  std::pair{t.YRange.Min, *yl}, std::pair{t.YRange.Max, *yh}}) {
                EXPECT_EQ(got, want);
                EXPECT_EQ(std::signbit(got), std::signbit(want));
            }
        }
        Graph->RemoveRun(2);
    }
}

TEST_F(GraphModelFixture, ProjectionScaleDropoutsAndJumps)
{
    SetReference(0.5);
    THandRun input;
    input.Time = Times(7, 10.0);
    input.Channels[ChLatitude] = {0.0, 3001.0, 0.0, 3001.0, 3001.0, 3300.0, 0.0};
    input.Channels[ChLongitude] = {0.0, 59.0, 59.5, 360.0, 58.0, 58.5, 0.0};
    Model->UnitsOfMeasurement.SetDistanceUnit(DistanceFeet);
    TRunData &run = Add(1, input);

    const TTrack &t = run.MapTrack;
    ASSERT_EQ(t.X.size(), 7u);
    ASSERT_EQ(t.Y.size(), 7u);
    EXPECT_DOUBLE_EQ(t.X[0], 0.0); // dropout before any fix: the reference point
    EXPECT_DOUBLE_EQ(t.Y[0], 0.0);
    EXPECT_DOUBLE_EQ(t.Y[1], 6079.0); // one minute north, in feet
    EXPECT_DOUBLE_EQ(t.X[1], 0.5 * 6079.0);
    EXPECT_DOUBLE_EQ(t.X[2], t.X[1]); // dropout: drawn at the previous position
    EXPECT_DOUBLE_EQ(t.Y[2], t.Y[1]);
    EXPECT_DOUBLE_EQ(t.X[3], t.X[2]); // 150 scaled minutes away: drawn at the previous x
    EXPECT_DOUBLE_EQ(t.X[4], 1.0 * 6079.0);
    EXPECT_DOUBLE_EQ(t.Y[3], 6079.0);
    // 300 minutes south: drawn at the previous y, while its x moves on.
    EXPECT_DOUBLE_EQ(t.Y[5], t.Y[4]);
    EXPECT_DOUBLE_EQ(t.X[5], 0.75 * 6079.0);
    // A dropout after a jump stays at the last position drawn.
    EXPECT_DOUBLE_EQ(t.X[6], t.X[5]);
    EXPECT_DOUBLE_EQ(t.Y[6], t.Y[5]);
    EXPECT_EQ(t.XRange.Min, 0.0);
    EXPECT_EQ(t.XRange.Max, 6079.0);
    // The loaded run keeps its own values for a later save.
    EXPECT_DOUBLE_EQ(Model->GetChannelValue(ChLatitude, 1, 0), 0.0);
    EXPECT_DOUBLE_EQ(Model->GetChannelValue(ChLatitude, 1, 2), 0.0);

    Model->UnitsOfMeasurement.SetDistanceUnit(DistanceMetres);
    EXPECT_DOUBLE_EQ(Graph->Project(3001.0, 60.0).second, 1853.0);
}

TEST(FitSquareTest, WidensTheShorterRangeAboutItsCentre)
{
    struct Case {
        TRange X, Y, WantX, WantY;
    };
    const Case cases[] = {
        {{0, 100}, {0, 40}, {0, 100}, {-30, 70}},
        {{10, 30}, {0, 100}, {-30, 70}, {0, 100}},
        {{-5, 5}, {0, 10}, {-5, 5}, {0, 10}},
    };
    for (const Case &c : cases) {
        TRange x = c.X, y = c.Y;
        FitSquare(x, y);
        EXPECT_DOUBLE_EQ(x.Min, c.WantX.Min);
        EXPECT_DOUBLE_EQ(x.Max, c.WantX.Max);
        EXPECT_DOUBLE_EQ(y.Min, c.WantY.Min);
        EXPECT_DOUBLE_EQ(y.Max, c.WantY.Max);
    }
}

// ---- Texts ----

TEST_F(GraphModelFixture, RunTimeIsRoundedToHundredthsBeforeItIsSplit)
{
    const struct {
        double Seconds;
        const char *Text;
    } cases[] = {
        {599.0, "9 Minute 59.00 Seconds"},    {600.0, "10 Minutes 0.00 Seconds"},
        {754.25, "12 Minutes 34.25 Seconds"}, {61.0625, "1 Minute 1.06 Seconds"},
        {59.996, "1 Minute 0.00 Seconds"}, // never "0 Minute 60.00"
        {0.0, "0 Minute 0.00 Seconds"},
    };
    for (const auto &c : cases) {
        THandRun input;
        input.Time = {0.0, c.Seconds};
        PutRun(2, input);
        EXPECT_EQ(Graph->RunTimeText(2), c.Text) << c.Seconds;
    }
}

TEST(SoundNoteTest, NameAndTheLowerCaseExtension)
{
    EXPECT_EQ(SoundNoteName(QStringLiteral("/runs/Test.kvo"), 123456.7),
              "/runs/Test_123456.70.WAV");
    EXPECT_EQ(SoundNoteName(QStringLiteral("/runs/Test.kvo"), 10203.4), "/runs/Test_010203.40.WAV");

    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Run.kvo"));
    bool exists = true;
    EXPECT_EQ(FindSoundNote(data, 10.0, &exists), dir.filePath("Run_000010.00.WAV"));
    EXPECT_FALSE(exists);

    QFile lower(dir.filePath("Run_000010.00.wav"));
    ASSERT_TRUE(lower.open(QIODevice::WriteOnly));
    lower.close();
    EXPECT_EQ(FindSoundNote(data, 10.0, &exists), lower.fileName());
    EXPECT_TRUE(exists);

    QFile upper(dir.filePath("Run_000010.00.WAV"));
    ASSERT_TRUE(upper.open(QIODevice::WriteOnly));
    upper.close();
    EXPECT_EQ(FindSoundNote(data, 10.0, &exists), upper.fileName());
    // Case matters: another spelling is not the note.
    EXPECT_EQ(FindSoundNote(dir.filePath("run.kvo"), 10.0, &exists),
              dir.filePath("run_000010.00.WAV"));
    EXPECT_FALSE(exists);
}

TEST_F(GraphModelFixture, SoundNoteMarkersSitOnTheSpeedTrace)
{
    QTemporaryDir dir;
    THandRun input;
    input.Path = dir.filePath("Run.kvo");
    input.Time = Times(4, 10.0);
    input.Speed = {10, 20, 30, 40};
    input.Channels[ChSoundNote] = {0, 1, 0, 1};
    input.Channels[ChTime] = {100000.0, 100000.1, 100000.2, 100000.3};
    QFile note(dir.filePath("Run_100000.10.WAV"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    TRunData &run = Add(1, input);
    ASSERT_EQ(run.SoundNotes.size(), 2u);
    EXPECT_EQ(run.SoundNotes[0].Sample, 1);
    EXPECT_DOUBLE_EQ(run.SoundNotes[0].Y, 20.0);
    EXPECT_TRUE(run.SoundNotes[0].Exists);
    EXPECT_FALSE(run.SoundNotes[1].Exists);
}

// ---- Align mode ----

TEST_F(GraphModelFixture, AlignChoiceOffersTheLoadedRunsAndTheOverlay)
{
    THandRun input;
    input.Time = Times(3, 10.0);
    Add(1, input);
    Add(2, input);
    Add(3, input);
    Graph->CircuitOverlay = TTrack{{0, 1}, {0, 1}};
    TAlignChoice c = Graph->AlignChoice();
    EXPECT_EQ(c.Text, "2 or 3 or (C)ircuit Map ");
    EXPECT_TRUE(c.Ask);
    EXPECT_EQ(c.RunFor("c"), CircuitOverlaySlot);
    EXPECT_EQ(c.RunFor("C"), CircuitOverlaySlot);
    EXPECT_EQ(c.RunFor("3"), 3);
    EXPECT_EQ(c.RunFor("4"), 0); // not loaded: asked again
    EXPECT_EQ(c.RunFor("x"), 0);

    // Only compare run 3 and no overlay: taken without asking.
    Graph->CircuitOverlay.reset();
    Graph->RemoveRun(2);
    Graph->RemoveRun(3);
    Add(4, input);
    c = Graph->AlignChoice();
    EXPECT_FALSE(c.Ask);
    EXPECT_EQ(c.Last, 4);
}

TEST_F(GraphModelFixture, MovingAnAlignedRunKeepsTheShiftInItsOffsets)
{
    THandRun input;
    input.Time = Times(3, 10.0);
    Add(1, input);
    TRunData &compare = Add(2, input);
    const double x0 = compare.MapTrack.X[1];
    Graph->MoveAligned(2, 20.0, -5.0);
    Graph->MoveAligned(2, 20.0, 0.0);
    EXPECT_DOUBLE_EQ(compare.MapTrack.X[1], x0 + 40.0);
    EXPECT_DOUBLE_EQ(compare.AlignOffsetX, 40.0);
    EXPECT_DOUBLE_EQ(compare.AlignOffsetY, -5.0);
    // Drawn again from the slot, the track keeps the shift.
    Graph->BuildMapTrack(2);
    EXPECT_DOUBLE_EQ(compare.MapTrack.X[1], x0 + 40.0);
    // So does the run added again over itself, as a new graph type or a cut does.
    const TRunData &again = Graph->AddRun(2);
    EXPECT_DOUBLE_EQ(again.AlignOffsetX, 40.0);
    EXPECT_DOUBLE_EQ(again.AlignOffsetY, -5.0);
    EXPECT_DOUBLE_EQ(again.MapTrack.X[1], x0 + 40.0);
    // A run loaded into the emptied slot starts from its file's offsets.
    Graph->RemoveRun(2);
    Model->FileData.SetTrackOffsetX(2, 7.0);
    Model->FileData.SetTrackOffsetY(2, 0.0);
    EXPECT_DOUBLE_EQ(Graph->AddRun(2).MapTrack.X[1], x0 + 7.0);
}

TEST_F(GraphModelFixture, GateCrossingsOfTheMainRun)
{
    SetReference(0.6427876);
    TSplitInfo &s = Model->SplitInfo;
    // Northwards along longitude 60.001 through a gate at latitude 3000.0525; a gate is its
    // point and a point behind it on the track, the line runs across the track.
    const int n = 40;
    std::vector<double> lat(n), lon(n, 60.001), utc(n);
    for (int i = 0; i < n; ++i) {
        lat[static_cast<size_t>(i)] = 3000.0 + 0.005 * (i + 1);
        utc[static_cast<size_t>(i)] = 101010.0 + i * 0.1;
    }
    THandRun input;
    input.Time = Times(n, 10.0);
    input.Channels[ChLatitude] = lat;
    input.Channels[ChLongitude] = lon;
    input.Channels[ChTime] = utc;
    Add(1, input);
    EXPECT_TRUE(Graph->ScanGateCrossings().empty()); // no gate set

    s.StartFinish = {60.001, 3000.0525, 60.001, 3000.0475, QString()};
    ASSERT_GT(s.Splits.size(), 1u);
    s.Splits[1] = {60.001, 3000.1025, 60.001, 3000.0975, QString()};
    s.Finish = {60.001, 3000.1525, 60.001, 3000.1475, QString()};
    // The live run's speeds at its last crossings, and the speed its last gate test saw: the
    // live windows show the former, and drawing the lines must leave them as they are.
    s.SpeedAtStartFinish = 120.0;
    s.SpeedAtSplit = 110.0;
    s.SpeedAtFinish = 100.0;
    s.GateTestSpeed = 40.0;
    const std::vector<TGateCrossing> crossings = Graph->ScanGateCrossings();
    ASSERT_EQ(crossings.size(), 3u);
    EXPECT_EQ(crossings[0].Kind, TGateCrossing::StartFinish);
    EXPECT_EQ(crossings[0].Sample, 10); // 3000.050 -> 3000.055
    EXPECT_DOUBLE_EQ(crossings[0].X, Graph->TraceXAt(1, 10));
    EXPECT_EQ(crossings[1].Kind, TGateCrossing::Split);
    EXPECT_EQ(crossings[1].Sample, 20);
    EXPECT_EQ(crossings[2].Kind, TGateCrossing::Finish);
    EXPECT_EQ(crossings[2].Sample, 30);
    EXPECT_EQ(s.SpeedAtStartFinish, 120.0);
    EXPECT_EQ(s.SpeedAtSplit, 110.0);
    EXPECT_EQ(s.SpeedAtFinish, 100.0);
}

// ---- Gate lines at the cursor ----

class GateLineTest : public GraphModelFixture
{
protected:
    // n samples along longitude 60.001 from firstLat, step minutes of latitude a sample, with
    // the reference point at 3000/60; the samples in `dropouts` lost (both coordinates 0).
    THandRun Track(int n, double firstLat, double step, std::initializer_list<int> dropouts = {})
    {
        Model->SplitInfo.RefLatitude = 3000.0;
        Model->SplitInfo.RefLongitude = 60.0;
        Model->SplitInfo.LongitudeScale = 0.6427876;
        Model->SplitInfo.ReferenceSet = 1;
        THandRun input;
        input.Time = Times(n, 10.0);
        std::vector<double> lat(static_cast<size_t>(n)), lon(static_cast<size_t>(n), 60.001);
        for (int i = 0; i < n; ++i)
            lat[static_cast<size_t>(i)] = firstLat + step * i;
        for (int i : dropouts)
            lat[static_cast<size_t>(i)] = lon[static_cast<size_t>(i)] = 0.0;
        input.Channels[ChLatitude] = lat;
        input.Channels[ChLongitude] = lon;
        return input;
    }
    void PutNorthbound(int n) { PutRun(1, Track(n, 3000.005, 0.005)); }
};

TEST_F(GateLineTest, BothPointsOfTheLineLieInTheMainRun)
{
    const struct {
        int Count;
        int Sample;
        bool Line;
    } cases[] = {
        {40, 39, true},
        {40, 40, false},
        {40, 55, false},
        // Raised to 10, the sample lies beyond a short run.
        {5, 2, false},
        // Before the first distance of a speed-against-distance graph.
        {11, -1, true},
    };
    for (const auto &c : cases) {
        PutNorthbound(c.Count);
        const std::optional<TSplitRecord> line = GateCommands::LineAt(*Model, c.Sample);
        ASSERT_EQ(line.has_value(), c.Line) << c.Count << " samples, at " << c.Sample;
        if (line) {
            const int i = std::max(c.Sample, 10);
            EXPECT_DOUBLE_EQ(line->Lat1, Model->GetChannelValue(ChLatitude, 1, i));
            EXPECT_DOUBLE_EQ(line->Lat2, Model->GetChannelValue(ChLatitude, 1, i - 10));
        }
    }
}

// A lost fix is where the map draws it, at the last good position; the file keeps the dropout.
TEST_F(GateLineTest, GateCrossingsSeeDropoutsAtThePreviousPosition)
{
    const struct {
        const char *Name;
        double FirstLat, Step;
        int Dropout;
        TSplitRecord Gate; // its point, and a point behind it on the track
        int Crossing;
    } cases[] = {
        // Crossed between samples 9 and 10; the lost fix after it is no second crossing.
        {"north, lost after the crossing",
         3000.005,
         0.005,
         11,
         {60.001, 3000.0525, 60.001, 3000.0475, QString()},
         10},
        // Crossed between samples 19 and 20 with sample 19 lost: still crossed at 20.
        {"south, lost before the crossing",
         3000.2,
         -0.005,
         19,
         {60.001, 3000.1025, 60.001, 3000.1075, QString()},
         20},
    };
    for (const auto &c : cases) {
        Add(1, Track(40, c.FirstLat, c.Step, {c.Dropout}));
        Model->SplitInfo.StartFinish = c.Gate;
        std::vector<int> samples;
        for (const TGateCrossing &crossing : Graph->ScanGateCrossings())
            samples.push_back(crossing.Sample);
        EXPECT_EQ(samples, std::vector<int>{c.Crossing}) << c.Name;
        EXPECT_EQ(Model->GetChannelValue(ChLatitude, 1, c.Dropout), 0.0) << c.Name;
    }
}

TEST_F(GateLineTest, TheGateLineTakesALostFixAtThePreviousPosition)
{
    THandRun input = Track(40, 3000.005, 0.005, {15});
    // A fix with only one coordinate lost is lost too.
    input.Channels[ChLongitude][5] = 0.0;
    PutRun(1, input);
    auto lat = [&](int i) { return Model->GetChannelValue(ChLatitude, 1, i); };
    const std::optional<TSplitRecord> line = GateCommands::LineAt(*Model, 15);
    ASSERT_TRUE(line);
    EXPECT_DOUBLE_EQ(line->Lat1, lat(14));
    EXPECT_DOUBLE_EQ(line->Long1, 60.001);
    EXPECT_DOUBLE_EQ(line->Lat2, lat(4));
    EXPECT_DOUBLE_EQ(line->Long2, 60.001);
    EXPECT_EQ(Model->GetChannelValue(ChLatitude, 1, 15), 0.0);

    // Lost from the start: the reference point.
    PutRun(1, Track(40, 3000.005, 0.005, {0, 1, 2}));
    const std::optional<TSplitRecord> early = GateCommands::LineAt(*Model, 12);
    ASSERT_TRUE(early);
    EXPECT_DOUBLE_EQ(early->Lat2, 3000.0);
    EXPECT_DOUBLE_EQ(early->Long2, 60.0);
}

// A 20 Hz run with a 10 Hz file appended, kept at the run's 20 Hz: the cells read the samples
// either side of the cursor's time, however far from k / 20 they lie.
TEST_F(CursorCellsTest, AnAppendAtAnotherRateReadsTheSamplesAroundTheCursorTime)
{
    THandRun input;
    input.Rate = 20.0;
    input.Time = SlowerAppend;
    input.Speed.assign(40, 36.0);
    for (int k = 0; k < 40; ++k)
        input.Speed.push_back(36.0 + 0.36 * k);
    input.Channels[ChLatAcc] = input.Speed;
    Add(1, input);

    struct Case {
        double X;
        int Sample;
        double Percent;
        const char *Speed;
        const char *LatAcc;
    };
    for (const Case &c : {
             Case{3.0, 49, 50.0, "39.42", "39.420"},   // samples 49 (2.95 s) and 50 (3.05 s)
             Case{4.0, 59, 50.0, "43.02", "43.020"},   // 3.95 s and 4.05 s
             Case{2.075, 40, 25.0, "36.09", "36.090"}, // just after the join
             Case{1.025, 20, 50.0, "36.00", "36.000"}, // before the join, as before
             Case{5.95, 79, 0.0, "50.04", "50.040"},   // the last sample
         }) {
        const TRunCursorCells cells = Graph->CursorCells(1, c.X);
        ASSERT_FALSE(cells.Outside) << c.X;
        EXPECT_EQ(cells.Sample, c.Sample) << c.X;
        EXPECT_NEAR(cells.Percent, c.Percent, 1e-6) << c.X;
        EXPECT_EQ(cells.Speed, c.Speed) << c.X;
        EXPECT_EQ(cells.Values[LatAccChannel], c.LatAcc) << c.X;
    }
    EXPECT_TRUE(Graph->CursorCells(1, 6.5).Outside);
}
