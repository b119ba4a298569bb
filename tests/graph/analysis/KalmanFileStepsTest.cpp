// The steps around the smoother: the headings of the standing ends, and the resampling of the
// main run offered when an unfiltered run is saved.
#include "graph/analysis/KalmanFileSteps.h"
#include "RunFixture.h"
#include "core/files/KvoWriter.h"
#include "graph/analysis/DropoutRepair.h"
#include "graph/analysis/RecomputeDerived.h"
#include <QBuffer>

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

// When a trigger edge happened, as the report generator reads it from the sample that shows
// the edge: that sample's time less the part of the step before it which the event time
// leaves, at the run's rate.
double EdgeInstant(double hhmmss, double eventTime, double rate, bool inSeconds)
{
    const double lag = inSeconds ? 1.0 / rate - eventTime : (11570.0 - eventTime) / 11570.0 / rate;
    return TDropoutRepair::TimeToSeconds(hhmmss) - lag;
}

// The satellites field of each line a save of `run` writes.
std::vector<int> SavedSatellites(const TRunData &run)
{
    TSaveSelection selection;
    selection.Box[BoxSats] = true;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_EQ(WriteRunText(buffer, run, selection, {}, {}), TWriteStatus::Ok);
    std::vector<int> fields;
    for (const QByteArray &line : buffer.data().split('[').last().split('\n').mid(1))
        if (!line.trimmed().isEmpty())
            fields.push_back(line.trimmed().toInt());
    return fields;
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
        double Shift = 0.0; // s added to every loaded time: the file text keeps hundredths
    } const cases[] = {
        // Up: five samples per sample, the last one alone (nothing to interpolate towards).
        {20.0, 100, 37230.0, 21, 101, 0, 102030.00, 42.0},
        // Down from the first sample on the new period: 10:20:30.20 is sample 3.
        {20.0, 5, 37230.05, 40, 10, 3, 102030.20, 40.0 + 7},
        {100.0, 20, 37230.01, 203, 40, 4, 102030.05, 40.0 + 9},
        // Down with no sample of the search on the new period: from the first sample, so the
        // run's first second is kept.
        {100.0, 20, 37230.0, 203, 41, 0, 102030.003, 40.0 + 5, 0.003},
        {20.0, 5, 37230.03, 40, 10, 0, 102030.03, 40.0 + 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " -> " << c.To);
        std::vector<TLine> lines = SteadyLines(c.Count, c.From, 40.0, 45.0, c.StartSeconds);
        for (int i = 0; i < c.Count; ++i)
            lines[static_cast<size_t>(i)].Kmh = 40.0 + (c.To > c.From ? 10.0 * i : i);
        Load(lines, c.From, SpeedKmh, true);
        if (c.Shift != 0.0) {
            TRunData run = TakeRun(*Model, 0);
            for (size_t i = 0; i < size_t(c.Count); ++i)
                run.Set(ChTime, i, run.Get(ChTime, i) + c.Shift);
            PutRun(*Model, 0, std::move(run));
        }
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

// A brake trigger is when the test starts: resampled, the edge must still be there once, on the
// first new sample at or after the moment it happened, with an event time that gives that
// moment at the new rate, and the trigger held from there as long as the logger held it.
TEST_F(KalmanFileSteps, ResamplingKeepsEachTriggerEdgeOnceAtItsInstant)
{
    struct {
        const char *Name;
        double From;
        int To;
        int First, Last;  // the source samples that hold the trigger
        double EventTime; // of the source's edge sample
        bool InSeconds;   // the logger's event time unit (otherwise 1/11570 of a step)
    } const cases[] = {
        // 10:20:31.52 (less 6 ms) falls between the 20 Hz samples .50 and .55.
        {"100 to 20, held from off the new grid", 100.0, 20, 152, 230, 0.004, true},
        {"100 to 20, one sample off the new grid", 100.0, 20, 152, 152, 0.007, true},
        {"100 to 20, on the new grid", 100.0, 20, 155, 170, 0.01, true},
        {"100 to 20, clock counts", 100.0, 20, 153, 153, 3000.0, false},
        {"20 to 5", 20.0, 5, 43, 60, 0.02, true},
        {"20 to 5, one sample, clock counts", 20.0, 5, 45, 45, 9000.0, false},
        {"20 to 100", 20.0, 100, 43, 60, 0.023, true},
        {"20 to 100, exactly on a new sample", 20.0, 100, 43, 44, 0.02, true},
        {"20 to 100, clock counts", 20.0, 100, 43, 60, 5000.0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int count = c.From == 100.0 ? 300 : 80;
        std::vector<TLine> lines = SteadyLines(count, c.From, 100.0);
        for (int i = c.First; i <= c.Last; ++i)
            lines[size_t(i)].Sats = 9 + 64;
        Load(lines, c.From);
        Model->DAXOType.SetLoggerFamily(c.InSeconds ? 1 : 0);
        Model->DAXOType.SetUnitType(2);
        {
            TRunData run = TakeRun(*Model, 0);
            run.Resize(ChEventTime, size_t(count));
            run.Set(ChEventTime, size_t(c.First), c.EventTime);
            PutRun(*Model, 0, std::move(run));
        }
        const double instant =
            EdgeInstant(Value(ChTime, c.First), c.EventTime, c.From, c.InSeconds);
        const double released = TDropoutRepair::TimeToSeconds(Value(ChTime, c.Last + 1));

        ASSERT_TRUE(ResampleMainRun(*Model, c.To));
        const int n = Count(1);
        auto on = [&](int j) { return j >= 0 && Value(ChTriggerFlag, j, 1) == 1.0; };
        auto seconds = [&](int j) { return TDropoutRepair::TimeToSeconds(Value(ChTime, j, 1)); };
        std::vector<int> edges;
        for (int j = 0; j < n; ++j)
            if (on(j) && !on(j - 1))
                edges.push_back(j);
        EXPECT_EQ(edges.size(), 1u);
        if (edges.size() != 1)
            continue;
        const int edge = edges[0];

        // A whole clock count is the finest the field holds.
        const double within = c.InSeconds ? 1e-6 : 0.5 / 11570.0 / c.To + 1e-9;
        EXPECT_NEAR(
            EdgeInstant(Value(ChTime, edge, 1), Value(ChEventTime, edge, 1), c.To, c.InSeconds),
            instant, within);
        EXPECT_GE(seconds(edge), instant - 1e-6);
        EXPECT_LT(seconds(edge - 1), instant);
        // Held after the edge for as long as the logger held it.
        for (int j = edge + 1; j < n; ++j)
            EXPECT_EQ(on(j), seconds(j) < released - 1e-6) << j;

        const std::vector<int> saved = SavedSatellites(Snapshot(1));
        ASSERT_EQ(saved.size(), size_t(n));
        for (int j = 0; j < n; ++j)
            ASSERT_EQ(saved[size_t(j)], on(j) ? 9 + 64 : 9) << j;
    }
}

// Past the last kept sample the new run cannot tell the moment: the trigger still is not lost,
// it stays on the last sample, at that sample's own time.
TEST_F(KalmanFileSteps, ATriggerAfterTheLastKeptSampleStaysOnTheLastOne)
{
    // 100 Hz from 10:20:30.01: the 20 Hz run keeps samples 4, 9 .. 199 (10:20:32.00).
    std::vector<TLine> lines = SteadyLines(203, 100.0, 100.0, 45.0, 37230.01);
    lines[201].Sats = 9 + 64;
    Load(lines, 100.0);
    Model->DAXOType.SetLoggerFamily(1);
    ASSERT_TRUE(ResampleMainRun(*Model, 20));
    const int n = Count(1);
    ASSERT_EQ(n, 40);
    for (int j = 0; j + 1 < n; ++j)
        ASSERT_EQ(Value(ChTriggerFlag, j, 1), 0) << j;
    EXPECT_EQ(Value(ChTriggerFlag, n - 1, 1), 1);
    EXPECT_NEAR(Value(ChTime, n - 1, 1), 102032.00, 1e-6);
}

// Where the logger saw no trigger the event times are copied as they were logged, and no
// trigger is made up.
TEST_F(KalmanFileSteps, ResamplingLeavesSamplesWithoutATriggerAsLogged)
{
    for (const double from : {100.0, 20.0}) {
        const int to = from == 100.0 ? 20 : 100;
        SCOPED_TRACE(to);
        const int count = 60;
        Load(SteadyLines(count, from), from);
        Model->DAXOType.SetLoggerFamily(1);
        {
            TRunData run = TakeRun(*Model, 0);
            run.Resize(ChEventTime, size_t(count));
            for (int i = 0; i < count; ++i)
                run.Set(ChEventTime, size_t(i), 0.001 * (i % 9));
            PutRun(*Model, 0, std::move(run));
        }
        ASSERT_TRUE(ResampleMainRun(*Model, to));
        for (int j = 0; j < Count(1); ++j) {
            // Down, sample j is source sample 5j; up, each source sample is five.
            const int origin = to == 20 ? 5 * j : j / 5;
            ASSERT_EQ(Value(ChTriggerFlag, j, 1), 0) << j;
            ASSERT_EQ(Value(ChSatellites, j, 1), 9) << j;
            ASSERT_DOUBLE_EQ(Value(ChEventTime, j, 1), Value(ChEventTime, origin)) << j;
        }
    }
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
