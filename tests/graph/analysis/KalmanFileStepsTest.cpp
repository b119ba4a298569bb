// The steps around the smoother: the headings of the standing ends, and the resampling of the
// main run offered when an unfiltered run is saved.
#include "graph/analysis/KalmanFileSteps.h"
#include "RunFixture.h"
#include "graph/analysis/DropoutRepair.h"
#include "graph/analysis/RecomputeDerived.h"

// Named: the directive would otherwise reach the other files of a unity batch.
namespace KalmanFileStepsTests
{
using namespace kvo;

namespace
{
class KalmanFileSteps : public RunFixture
{
};

double SecondsBetween(double hhmmssA, double hhmmssB)
{
    return TDropoutRepair::TimeToSeconds(hhmmssB) - TDropoutRepair::TimeToSeconds(hhmmssA);
}
} // namespace

TEST_F(KalmanFileSteps, TheStandingEndsTakeTheHeadingFiveSamplesIntoTheMovingPart)
{
    std::vector<TLine> lines = SteadyLines(40, 10.0);
    for (int i = 0; i < 40; ++i) {
        TLine &l = lines[static_cast<size_t>(i)];
        l.Heading = 100.0 + i; // a slow turn, so each sample's heading is its own
        const bool standing = i < 6 || i > 31;
        l.Kmh = standing ? 0.0 : 30.0;
        if (standing)
            l.Heading = i % 2 ? 0.0 : 250.0 + i; // noise while standing
    }
    Load(lines, 10.0);
    FillEndHeadings(*Model);
    for (int i = 0; i <= 6; ++i)
        EXPECT_DOUBLE_EQ(Value(ChHeading, i), 111.0) << i;
    for (int i = 31; i < 40; ++i)
        EXPECT_DOUBLE_EQ(Value(ChHeading, i), 126.0) << i;
    EXPECT_DOUBLE_EQ(Value(ChHeading, 20), 120.0);
    // The main run is left to the copy after a completed filter run.
    EXPECT_DOUBLE_EQ(Value(ChHeading, 0, 1), 250.0);
}

TEST_F(KalmanFileSteps, InAShortRunTheEndReadsTheStartAsItWasFilled)
{
    // Moving from sample 3 to 7 only: the start takes sample 8's heading, and the heading
    // five samples before the last moving one is then already the start's.
    std::vector<TLine> lines = SteadyLines(14, 10.0);
    for (int i = 0; i < 14; ++i) {
        TLine &l = lines[static_cast<size_t>(i)];
        const bool standing = i < 3 || i > 7;
        l.Kmh = standing ? 0.0 : 30.0;
        l.Heading = standing ? 250.0 + i : 100.0 + i;
    }
    Load(lines, 10.0);
    FillEndHeadings(*Model);
    for (int i : {0, 3, 7, 13})
        EXPECT_DOUBLE_EQ(Value(ChHeading, i), 258.0) << i;
    EXPECT_DOUBLE_EQ(Value(ChHeading, 5), 105.0);
}

TEST_F(KalmanFileSteps, ResamplingWritesTheMainRunAtTheNewRate)
{
    struct {
        double From;
        int To;
        double StartSeconds;
        int Count;          // samples of slot 0
        int Expected;       // samples of slot 1 afterwards
        int FirstOrigin;    // the slot-0 sample the first new sample is
        double FirstTime;   // hhmmss.ss of the first new sample
        double SecondSpeed; // km/h of the second new sample
    } const cases[] = {
        // Up: five samples per sample, the last one alone (nothing to interpolate towards).
        {20.0, 100, 37230.0, 21, 101, 0, 102030.00, 42.0},
        // Down from the first sample on the new period: 10:20:30.20 is sample 3.
        {20.0, 5, 37230.05, 40, 10, 3, 102030.20, 40.0 + 7},
        {100.0, 20, 37230.01, 203, 40, 4, 102030.05, 40.0 + 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " -> " << c.To);
        std::vector<TLine> lines = SteadyLines(c.Count, c.From, 40.0, 45.0, c.StartSeconds);
        for (int i = 0; i < c.Count; ++i)
            lines[static_cast<size_t>(i)].Kmh = 40.0 + (c.To > c.From ? 10.0 * i : i);
        Load(lines, c.From, SpeedKmh, true);
        const TRunData before = Snapshot(0);
        ASSERT_TRUE(ResampleMainRun(*Model, c.To));
        EXPECT_TRUE(SameRun(Snapshot(0), before));
        ASSERT_EQ(Count(1), c.Expected);
        EXPECT_DOUBLE_EQ(Model->FileData.GetLogRate(1), c.To);
        EXPECT_EQ(Model->FileData.GetComments(1).filter(QStringLiteral("Log Rate")),
                  QStringList{QStringLiteral("Log Rate (Hz) : %1.0").arg(c.To)});
        EXPECT_NEAR(Value(ChTime, 0, 1), c.FirstTime, 1e-6);
        EXPECT_NEAR(Value(ChSpeed, 1, 1), c.SecondSpeed, 1e-3);
        EXPECT_DOUBLE_EQ(Value(ChLatitude, 0, 1), Value(ChLatitude, c.FirstOrigin));
        EXPECT_DOUBLE_EQ(Value(FirstCANChannelId, 0, 1), Value(FirstCANChannelId, c.FirstOrigin));
        for (int j = 1; j < Count(1); ++j) {
            ASSERT_NEAR(Value(ChRunTime, j, 1) - Value(ChRunTime, j - 1, 1), 1.0 / c.To, 1e-9);
            ASSERT_NEAR(SecondsBetween(Value(ChTime, j - 1, 1), Value(ChTime, j, 1)), 1.0 / c.To,
                        1e-6)
                << j;
        }
    }
}

// Up to 100 Hz the heading moves on between the source samples as the speed does, so the radius
// of turn and the Lat G worked out from the new run are the turn's own on every sample, not a
// held heading's (no turn) followed by the whole step at once.
TEST_F(KalmanFileSteps, ResamplingUpKeepsASteadyTurnSteady)
{
    struct {
        const char *Name;
        double FirstHeading; // of the 20 Hz source
        double Step;         // degrees a source sample
    } const cases[] = {
        {"right", 100.0, 1.0},
        {"right through north", 350.5, 1.0},
        {"left through north", 5.5, -1.0},
        {"358 to 2", 358.0, 4.0},
    };
    const double kmh = 36.0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TLine> lines = SteadyLines(21, 20.0, kmh);
        for (size_t i = 0; i < lines.size(); ++i)
            lines[i].Heading = std::fmod(c.FirstHeading + c.Step * double(i) + 360.0, 360.0);
        Load(lines, 20.0);
        ASSERT_TRUE(ResampleMainRun(*Model, 100));
        TRunData run = TakeRun(*Model, 1);
        const auto count = static_cast<size_t>(Count(1));
        RecomputeDerivedChannels(*Model, run, count, Columns);

        const double yaw = std::fabs(c.Step) * 20.0 * std::numbers::pi / 180.0; // rad/s
        const double radius = kmh / 3.6 / yaw;
        const double latG = -std::copysign(kmh / 3.6 * yaw / 9.8065, c.Step);
        for (size_t j = 0; j < count; ++j) {
            SCOPED_TRACE(j);
            const double heading = run.Get(ChHeading, j);
            ASSERT_GE(heading, 0.0);
            ASSERT_LT(heading, 360.0);
            if (j % 5 == 0) {
                ASSERT_NEAR(heading, lines[j / 5].Heading, 1e-9);
            }
            // The first samples and the last lean on the run's ends in the radius' mean.
            if (j >= 2 && j + 2 < count) {
                ASSERT_NEAR(run.Get(ChRadiusOfTurn, j), radius, 0.03 * radius);
            }
            if (j >= 1) {
                ASSERT_NEAR(run.Get(ChLatAcc, j), latG, 0.03 * std::fabs(latG));
            }
        }
    }
}

// A heading of 0 is the logger's "no heading" (standing, or a dropout not yet repaired): no
// turn is made up towards it or away from it; the heading beside it is held as it was.
TEST_F(KalmanFileSteps, ResamplingUpHoldsTheHeadingNextToAMissingOne)
{
    std::vector<TLine> lines = SteadyLines(5, 20.0, 36.0);
    const double headings[] = {0.0, 90.0, 92.0, 0.0, 96.0};
    for (size_t i = 0; i < 5; ++i)
        lines[i].Heading = headings[i];
    Load(lines, 20.0);
    ASSERT_TRUE(ResampleMainRun(*Model, 100));
    const double expected[] = {
        0,  0,    0,    0,    0,    // from none
        90, 90.4, 90.8, 91.2, 91.6, // a turn between two headings
        92, 92,   92,   92,   92,   // towards none
        0,  0,    0,    0,    0,    // from none
        96,                         // the last sample, alone
    };
    ASSERT_EQ(Count(1), 21);
    for (int j = 0; j < 21; ++j)
        EXPECT_NEAR(Value(ChHeading, j, 1), expected[j], 1e-9) << j;
}

TEST(KalmanFileStepsRates, OnlyTheOfferedRateChangesAreMade)
{
    EXPECT_TRUE(CanResample(100.0, 20));
    EXPECT_TRUE(CanResample(20.0, 100));
    EXPECT_TRUE(CanResample(20.0, 5));
    EXPECT_FALSE(CanResample(10.0, 5));
    EXPECT_FALSE(CanResample(100.0, 5));
    EXPECT_FALSE(CanResample(19.9, 100));
}

TEST_F(KalmanFileSteps, AnUnattendedRunGetsAQuarterSecondLeadInAndLeadOut)
{
    // 20 Hz: accelerating from 20 km/h, then stopping at sample 54 (below 0.8 km/h and below
    // the sample after it); the samples after the stop are standstill noise.
    std::vector<TLine> lines = SteadyLines(60, 20.0, 20.0, 45.0);
    const double tail[] = {10, 6, 3, 1.5, 0.5, 0.6, 0.2, 0.3, 0.1, 0.0};
    for (size_t i = 0; i < 60; ++i)
        lines[i].Kmh = i < 50 ? 20.0 + 0.5 * double(i) : tail[i - 50];
    Load(lines, 20.0);
    const double firstLatitude = Value(ChLatitude, 0), stopLatitude = Value(ChLatitude, 54);
    PrepareLoggedFile(*Model);

    const int q = 5;
    ASSERT_EQ(Count(), 60 + 2 * q);
    // Lead-in: the starting slope (0.5 km/h a sample) continued backwards, at the first place.
    for (int k = 0; k < q; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(Value(ChSpeed, k), 20.0 - 0.5 * (q - k), 1e-9);
        EXPECT_DOUBLE_EQ(Value(ChLatitude, k), firstLatitude);
        EXPECT_NEAR(SecondsBetween(Value(ChTime, k), Value(ChTime, q)), (q - k) * 0.05, 1e-6);
        EXPECT_EQ(Value(ChSatellites, k), 9.0);
    }
    // The real samples follow unchanged up to the stop sample.
    for (int i = 0; i <= 54; ++i)
        ASSERT_DOUBLE_EQ(Value(ChSpeed, i + q), lines[size_t(i)].Kmh) << i;
    // Lead-out: from the stop sample's place, the falling slope never going below standstill.
    for (int i = 54 + q + 1; i < Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Value(ChSpeed, i), 0.0);
        EXPECT_DOUBLE_EQ(Value(ChLatitude, i), stopLatitude);
        EXPECT_NEAR(SecondsBetween(Value(ChTime, 54 + q), Value(ChTime, i)), (i - 54 - q) * 0.05,
                    1e-6);
        EXPECT_EQ(Value(ChSatellites, i), 9.0);
    }
    for (int i = 1; i < Count(); ++i)
        ASSERT_NEAR(Value(ChRunTime, i) - Value(ChRunTime, i - 1), 0.05, 1e-9);
}
} // namespace KalmanFileStepsTests
