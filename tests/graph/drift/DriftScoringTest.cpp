// Drift scoring on synthetic runs through one sector: the gates are scripted by sample, so
// each case shows what the scoring makes of the samples between them.
#include <gtest/gtest.h>

#include "core/model/UnitsOfMeasurement.h"
#include "graph/drift/DriftScoring.h"

#include <cmath>
#include <set>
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
