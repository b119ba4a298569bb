// Drift scoring on synthetic runs through one sector. Mostly the gates are scripted by sample,
// so each case shows what the scoring makes of the samples between them; where the positions
// themselves decide, a small data model's gate test does.
#include <gtest/gtest.h>

#include "core/model/UnitsOfMeasurement.h"
#include "core/numeric/MathsFunctions.h"
#include "graph/drift/DriftScoring.h"

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace
{
constexpr double MphKmh = 1.609344;

// Runs samples through the scoring; sector 1's start gate is crossed at the samples in
// `starts`, its end gate at those in `ends`.
struct TScriptedRun {
    std::vector<TDriftSample> Samples;
    std::set<int> Starts, Ends;
    double KmhPerUnit = 1.0;

    std::vector<TSectorEvents> Score(TDriftScoring &scoring) const
    {
        std::vector<TSectorEvents> events;
        for (int i = 0; i < int(Samples.size()); ++i)
            events.push_back(scoring.Step(Samples[size_t(i)], KmhPerUnit, [&](int n, bool end) {
                return n == 1 && (end ? Ends.count(i) : Starts.count(i)) != 0;
            }));
        return events;
    }
};

TDriftSample At(double speed, double angle, double g)
{
    TDriftSample s;
    s.Speed = speed;
    s.DriftAngle = angle;
    s.LateralG = g;
    return s;
}

// 200 samples settle the lateral filter on `g` before the sector, then the sector's samples.
TScriptedRun SettledRun(double g, const std::vector<TDriftSample> &inSector)
{
    TScriptedRun run;
    run.Samples.assign(200, At(60, 0, g));
    run.Starts = {199};
    run.Samples.insert(run.Samples.end(), inSector.begin(), inSector.end());
    run.Ends = {int(run.Samples.size()) - 1};
    return run;
}
} // namespace

TEST(DriftScore, ThePolynomialsAndTheirLimits)
{
    const struct {
        double Angle, G, Score;
    } cases[] = {
        {30, 0.8, 7.901578}, {45, 1.0, 9.44026}, {-30, -0.8, 7.901578}, // only sizes count
        {0, 0, 0},           {90, 2.0, 10},      {std::nan(""), 0.5, 0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(DriftScore(c.Angle, c.G), c.Score, 0.00005) << c.Angle << " " << c.G;
}

TEST(DriftScoring, OneSectorGivesPeakAveragesAndScore)
{
    // Angles -28.6 (rounds to 29 by size), 31.4 (31), 30, 30.4 (30); speeds 59.6 (60), 61, 58,
    // 62.4 (62). The settled filter gives the lateral G as it is.
    TScriptedRun run = SettledRun(
        0.8, {At(59.6, -28.6, 0.8), At(61, 31.4, 0.8), At(58, 30, 0.8), At(62.4, 30.4, 0.8)});
    TDriftScoring scoring;
    const std::vector<TSectorEvents> events = run.Score(scoring);
    EXPECT_TRUE(events[199][0].Armed);
    EXPECT_TRUE(events.back()[0].Ended);
    const TSectorResults &r = scoring.Results[0];
    EXPECT_EQ(r.State, TSectorResults::Scored);
    EXPECT_EQ(r.Count, 4u);
    EXPECT_DOUBLE_EQ(r.Duration, 0.4);
    EXPECT_DOUBLE_EQ(r.PeakAngle, 31);
    EXPECT_DOUBLE_EQ(r.SpeedAtPeak, 61);
    EXPECT_DOUBLE_EQ(r.AverageAngle, 30);
    EXPECT_DOUBLE_EQ(r.AverageSpeed, (60 + 61 + 58 + 62) / 4.0);
    EXPECT_NEAR(r.AverageG, 0.8, 1e-12);
    EXPECT_NEAR(r.PeakG, 0.8, 1e-12);
    EXPECT_DOUBLE_EQ(r.MinimumSpeed, 58);
    EXPECT_NEAR(r.Score, 7.901578, 0.00005);
    EXPECT_DOUBLE_EQ(scoring.Best.AverageAngle, 30);
    // The other sectors never crossed a gate.
    EXPECT_EQ(scoring.Results[1].State, 0);
}

TEST(DriftScoring, TheLateralFilterTakesFiveSamplesToFollow)
{
    // From rest the filtered G climbs by a fifth of what is left: 0.2, 0.36, 0.488 of a step.
    TScriptedRun run;
    run.Samples = {At(60, 0, 0), At(60, 0, 1), At(60, 0, 1), At(60, 0, 1)};
    run.Starts = {0};
    run.Ends = {3};
    TDriftScoring scoring;
    run.Score(scoring);
    EXPECT_NEAR(scoring.Results[0].AverageG, (0.2 + 0.36 + 0.488) / 3, 1e-12);
    EXPECT_NEAR(scoring.Results[0].PeakG, 0.488, 1e-12);
}

TEST(DriftScoring, BelowTwentyFiveKmhThereIsNoScoreAndTheSectorStaysArmed)
{
    const struct {
        const char *Name;
        double KmhPerUnit;
        double SlowSpeed;
        bool Scores;
    } cases[] = {
        {"24 km/h", 1.0, 24, false},
        {"25 km/h", 1.0, 25, true},
        {"15 mph is 24.1 km/h", MphKmh, 15, false},
        {"16 mph is 25.7 km/h", MphKmh, 16, true},
        {"14 knots is 25.9 km/h", 1.852, 14, true},
    };
    for (const auto &c : cases) {
        TScriptedRun run = SettledRun(0.8, {At(40, 30, 0.8), At(c.SlowSpeed, 30, 0.8)});
        run.KmhPerUnit = c.KmhPerUnit;
        // A second end-gate crossing further on.
        run.Samples.insert(run.Samples.end(), {At(40, 40, 0.8), At(40, 40, 0.8)});
        run.Ends.insert(int(run.Samples.size()) - 1);
        TDriftScoring scoring;
        const std::vector<TSectorEvents> events = run.Score(scoring);
        const TSectorResults &r = scoring.Results[0];
        if (c.Scores) {
            // Scored at the first end gate; the second finds it no longer armed.
            EXPECT_EQ(r.Count, 2u) << c.Name;
            EXPECT_FALSE(events.back()[0].Ended) << c.Name;
            continue;
        }
        // The first end gate left it armed, so the second scores the longer stretch.
        EXPECT_TRUE(events[201][0].Ended) << c.Name;
        EXPECT_TRUE(events.back()[0].Ended) << c.Name;
        EXPECT_EQ(r.State, TSectorResults::Armed) << c.Name;
        EXPECT_EQ(r.Count, 4u) << c.Name;
        EXPECT_DOUBLE_EQ(r.Score, 0) << c.Name;
        // Still sums: shown as the averages so far.
        EXPECT_DOUBLE_EQ(r.AverageAngle, 140) << c.Name;
        EXPECT_DOUBLE_EQ(ShownAverages(r).Angle, 35) << c.Name;
    }
}

TEST(DriftScoring, AStartGateRestartsTheSectorAndTheBestSectorOnlyImproves)
{
    TScriptedRun run = SettledRun(0.9, {At(50, 40, 0.9), At(50, 40, 0.9)});
    // A second pass: re-armed, lower angles.
    run.Samples.insert(run.Samples.end(), {At(70, 0, 0.9), At(70, 20, 0.9), At(70, 20, 0.9)});
    const int restart = int(run.Samples.size()) - 3;
    run.Starts.insert(restart);
    run.Ends.insert(int(run.Samples.size()) - 1);
    TDriftScoring scoring;
    run.Score(scoring);
    const TSectorResults &r = scoring.Results[0];
    EXPECT_EQ(r.Count, 2u);
    EXPECT_DOUBLE_EQ(r.AverageAngle, 20);
    EXPECT_DOUBLE_EQ(r.MinimumSpeed, 70);
    // The speed at the peak is only replaced by a larger angle: 20 is, after the restart.
    EXPECT_DOUBLE_EQ(r.SpeedAtPeak, 70);
    EXPECT_DOUBLE_EQ(scoring.Best.AverageAngle, 40);
    EXPECT_DOUBLE_EQ(scoring.Best.AverageSpeed, 50);

    // A new pass clears the results but not the minimum speeds or the best sector.
    scoring.ClearResults();
    EXPECT_EQ(scoring.Results[0].State, 0);
    EXPECT_EQ(scoring.Results[0].Count, 0u);
    EXPECT_DOUBLE_EQ(scoring.Results[0].Score, 0);
    EXPECT_DOUBLE_EQ(scoring.Results[0].MinimumSpeed, 70);
    EXPECT_DOUBLE_EQ(scoring.Best.AverageAngle, 40);
}

TEST(DriftScoring, StartAndEndGateOnOneSampleScoreAnEmptySector)
{
    const struct {
        const char *Name;
        bool ArmedBefore; // the sector was already under way when both gates were crossed
    } cases[] = {{"from rest", false}, {"re-armed", true}};
    for (const auto &c : cases) {
        TScriptedRun run = SettledRun(0.8, {At(60, 30, 0.8), At(62, 35, 0.8)});
        run.Starts = {int(run.Samples.size()) - 1};
        if (c.ArmedBefore)
            run.Starts.insert(199);
        TDriftScoring scoring;
        scoring.Best = {55, 12, 0.5};
        const std::vector<TSectorEvents> events = run.Score(scoring);
        EXPECT_TRUE(events.back()[0].Armed && events.back()[0].Ended) << c.Name;
        const TSectorResults &r = scoring.Results[0];
        EXPECT_EQ(r.State, TSectorResults::Scored) << c.Name;
        EXPECT_EQ(r.Count, 0u) << c.Name;
        const TSectorAverages shown = ShownAverages(r);
        for (double v : {r.Duration, r.Score, r.AverageSpeed, r.AverageAngle, r.AverageG,
                         shown.Speed, shown.Angle, shown.G})
            EXPECT_EQ(v, 0.0) << c.Name; // never NaN
        EXPECT_DOUBLE_EQ(scoring.Best.AverageAngle, 12) << c.Name << ": no better sector";
    }
}

namespace
{
// The main run and sector 1 on a data model, laid out in metres east (x) and along the track
// (y) of a reference point; the model's own gate test decides the crossings.
class DriftScoringOnModel : public ::testing::Test
{
protected:
    static constexpr double RefLat = 3090.0, RefLong = 60.0;

    DriftScoringOnModel()
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        Model = CreateGlobalVariables(setup);
        Maths = std::make_unique<TMathsFunctions>(*Model);
        Maths->SetLatLongReference(RefLat, RefLong);
    }
    ~DriftScoringOnModel() override
    {
        Maths.reset();
        DestroyGlobalVariables();
    }

    double Lat(double y) const { return RefLat + y / 1853.3404; }
    double Long(double x) const
    {
        return RefLong - x / (1853.3404 * Model->SplitInfo.LongitudeScale);
    }
    // A gate across the track at `y`, keyed as the chart keys it: through the position there
    // and square to the way the run came, from `back`.
    TSectorGate Gate(double y, double back) const
    {
        return {Long(10), Lat(y), Long(10), Lat(back)};
    }

    void PutMainRun(const std::vector<std::pair<double, double>> &xy)
    {
        const int n = int(xy.size());
        for (int id : {ChLatitude, ChLongitude, ChSpeed, ChSlipAngle, ChLatAcc, ChTime})
            Model->SetChannelSampleCount(id, 1, n);
        for (int i = 0; i < n; ++i) {
            Model->SetChannelValue(ChLatitude, 1, i, Lat(xy[size_t(i)].second));
            Model->SetChannelValue(ChLongitude, 1, i, Long(xy[size_t(i)].first));
            Model->SetChannelValue(ChSpeed, 1, i, 60);
            Model->SetChannelValue(ChSlipAngle, 1, i, 30);
            Model->SetChannelValue(ChLatAcc, 1, i, 0.8);
            Model->SetChannelValue(ChTime, 1, i, 102030.0 + i / 10.0);
        }
        Model->FileData.SetSampleCount(0, n);
        Model->FileData.SetSampleCount(1, n);
    }

    // Drift Mode's pass; how often sector 1 was armed and ended.
    std::pair<int, int> Pass()
    {
        Scoring.ClearResults();
        int armed = 0, ended = 0;
        ScoreRun(Scoring, *Model, *Maths, [&](const TSectorEvents &e) {
            armed += e[0].Armed;
            ended += e[0].Ended;
        });
        return {armed, ended};
    }

    TGlobalVariables *Model = nullptr;
    std::unique_ptr<TMathsFunctions> Maths;
    TDriftScoring Scoring;
};
} // namespace

namespace
{
// Up the track at x = 10 from just past y = 0 to y = 41, 2 m a sample, then round a loop back
// to just short of y = 0; `sign` -1 runs it the other way.
std::vector<std::pair<double, double>> Loop(double sign)
{
    std::vector<std::pair<double, double>> xy;
    for (double y = 1; y <= 41; y += 2)
        xy.push_back({10, sign * y});
    for (auto [x, y] :
         {std::pair{60.0, 41.0}, {60.0, -40.0}, {10.0, -40.0}, {10.0, -3.0}, {10.0, -1.0}})
        xy.push_back({x, sign * y});
    return xy;
}
} // namespace

// A run that starts just past a sector's start gate and ends just short of it (a loop) never
// crosses that gate. Its first sample used to move from wherever the last pass ended, or from
// latitude 0 on the first: one pass armed the sector there and another did not, so the same
// run gave a different sector 1 and a different best sector each time it was scored.
TEST_F(DriftScoringOnModel, APassStartsWithoutAMovementIntoItsFirstSample)
{
    const struct {
        const char *Name;
        double Sign;
    } cases[] = {
        {"northward: latitude 0 lies behind the start gate", 1},
        {"southward: the end of the loop lies behind it", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Scoring = {};
        Model->SectorTable[0].StartGate = Gate(0, -20 * c.Sign);
        Model->SectorTable[0].EndGate = Gate(30 * c.Sign, 10 * c.Sign);
        const std::vector<std::pair<double, double>> loop = Loop(c.Sign);
        PutMainRun(loop);
        for (int pass = 1; pass <= 2; ++pass) {
            EXPECT_EQ(Pass(), (std::pair{0, 0})) << "pass " << pass;
            EXPECT_EQ(Scoring.Results[0].State, 0) << "pass " << pass;
        }

        // Twice round: the second lap's start is a crossing like any other.
        std::vector<std::pair<double, double>> laps = loop;
        laps.insert(laps.end(), loop.begin(), loop.end());
        PutMainRun(laps);
        for (int pass = 1; pass <= 2; ++pass) {
            EXPECT_EQ(Pass(), (std::pair{1, 1})) << "pass " << pass;
            EXPECT_EQ(Scoring.Results[0].State, TSectorResults::Scored) << "pass " << pass;
            EXPECT_EQ(Scoring.Results[0].Count, 15u) << "pass " << pass; // y = 3 to 31
        }
    }
}

// The score is mostly made of the drift angle. A main run without one read 0 at every sample and
// was scored as driven straight (sector 1 here at 1.07, average angle 0) by Drift Mode, by the
// replay and by the cursor, which all score through the same step; now none of them scores it.
TEST_F(DriftScoringOnModel, AMainRunWithoutADriftAngleIsNotScored)
{
    std::vector<std::pair<double, double>> xy;
    for (double y = -10; y <= 50; y += 2)
        xy.push_back({10, y});
    Model->SectorTable[0].StartGate = Gate(0, -20);
    Model->SectorTable[0].EndGate = Gate(30, 10);
    PutMainRun(xy);
    EXPECT_EQ(Pass(), (std::pair{1, 1}));
    EXPECT_EQ(Scoring.Results[0].State, TSectorResults::Scored);
    EXPECT_DOUBLE_EQ(Scoring.Results[0].AverageAngle, 30);

    Model->SetChannelSampleCount(ChSlipAngle, 1, 0);
    EXPECT_EQ(Pass(), (std::pair{0, 0}));
    Scoring = {};
    for (int i = 0; i < int(xy.size()); ++i)
        ScoreSample(Scoring, *Model, *Maths, i);
    EXPECT_EQ(Scoring.Results[0].State, 0);
    EXPECT_EQ(Scoring.Results[0].Score, 0.0);
}

// A lost fix (latitude or longitude logged as 0) stands at the last good one, where the map
// draws it and the graph's gate scan tests it. Taken as a position at 0,0 it moved the run
// thousands of kilometres away and back: a dropout inside the sector ended it early, one on a
// gate's crossing lost the crossing (a sector never armed, or never scored), and dropouts at
// the start of the run armed the sector on the way back from 0,0.
TEST_F(DriftScoringOnModel, ALostFixStandsAtTheLastGoodOne)
{
    enum TLost { Both, LatitudeOnly, LongitudeOnly };
    const struct {
        const char *Name;
        std::vector<int> Samples;
        TLost Lost;
        uint32_t Count;
    } cases[] = {
        {"no dropout", {}, Both, 15},
        {"two samples before the end gate", {16}, Both, 15},
        {"just past the start gate", {5}, Both, 15},
        {"latitude alone, before the end gate", {16}, LatitudeOnly, 15},
        // A crossing sample lost: the crossing is seen when the fix comes back, one on.
        {"on the start gate's crossing", {3}, Both, 14},
        {"on the end gate's crossing", {18}, Both, 16},
        {"longitude alone, on the end gate's crossing", {18}, LongitudeOnly, 16},
        // No good fix yet: nothing to stand at, so the first fix moves from nowhere.
        {"the first two samples", {0, 1}, Both, 15},
    };
    Model->SectorTable[0].StartGate = Gate(0, 20);
    Model->SectorTable[0].EndGate = Gate(-30, -10);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Southward at x = 10 from y = 5, 2 m a sample: the start gate is crossed at sample 3
        // (y = -1), the end gate at sample 18 (y = -31), and the sector sums samples 4 to 18.
        std::vector<std::pair<double, double>> xy;
        for (int i = 0; i < 24; ++i)
            xy.push_back({10, 5 - 2 * i});
        PutMainRun(xy);
        for (int i : c.Samples) {
            if (c.Lost != LongitudeOnly)
                Model->SetChannelValue(ChLatitude, 1, i, 0);
            if (c.Lost != LatitudeOnly)
                Model->SetChannelValue(ChLongitude, 1, i, 0);
        }
        Scoring = {};
        EXPECT_EQ(Pass(), (std::pair{1, 1}));
        const TSectorResults &r = Scoring.Results[0];
        EXPECT_EQ(r.State, TSectorResults::Scored);
        EXPECT_EQ(r.Count, c.Count);
        EXPECT_DOUBLE_EQ(r.Duration, c.Count * 0.1);
    }
}

// Drift Mode scores the main run, whatever file the working copy holds. Once the report
// generator had read a shorter file into the working copy alone, the pass stopped at that
// file's length: a sector the run crossed later was left armed and reported as not crossed.
TEST_F(DriftScoringOnModel, APassCoversTheMainRunWhateverTheWorkingCopyHolds)
{
    const struct {
        const char *Name;
        int WorkingCopySamples;
        bool HoldsMainRun;
    } cases[] = {
        {"the working copy is the main run", 24, true},
        {"a shorter file read into the working copy alone", 10, false},
        {"a longer file read into the working copy alone", 60, false},
    };
    Model->SectorTable[0].StartGate = Gate(0, 20);
    Model->SectorTable[0].EndGate = Gate(-30, -10);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Southward from y = 5, 2 m a sample: start gate at sample 3, end gate at sample 18.
        std::vector<std::pair<double, double>> xy;
        for (int i = 0; i < 24; ++i)
            xy.push_back({10, 5 - 2 * i});
        PutMainRun(xy);
        Model->FileData.SetSampleCount(0, c.WorkingCopySamples);
        Model->FileData.WorkingCopyHoldsMainRun = c.HoldsMainRun;
        Scoring = {};
        EXPECT_EQ(Pass(), (std::pair{1, 1}));
        const TSectorResults &r = Scoring.Results[0];
        EXPECT_EQ(r.State, TSectorResults::Scored);
        EXPECT_EQ(r.Count, 15u);
        EXPECT_DOUBLE_EQ(r.AverageSpeed, 60);
    }
    Model->FileData.WorkingCopyHoldsMainRun = true;
}
