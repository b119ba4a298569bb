// Dropout counting and repair on small runs read from hand-written lines, and the slot copy.
#include <gtest/gtest.h>

#include <QBuffer>

#include "RunFixture.h"
#include "core/files/KvoWriter.h"
#include "core/numeric/CalcExpress.h"
#include "graph/analysis/DropoutRepair.h"
#include "graph/analysis/KalmanSmoother.h"
#include "graph/analysis/MathsChannel.h"
#include "graph/analysis/SlotCopy.h"
#include "platform/Progress.h"

namespace
{

class DropoutRepair : public RunFixture
{
protected:
    int CountDropouts()
    {
        TNullProgress progress;
        return TDropoutRepair(*Model).Count(progress).value_or(-1);
    }
    int Repair()
    {
        TNullProgress progress;
        return TDropoutRepair(*Model).Repair(Columns, progress).value_or(-1);
    }
    // Ten samples from after `index` leave the run: a gap of a second at 10 Hz.
    static void CutSecond(std::vector<TLine> &lines, int index)
    {
        lines.erase(lines.begin() + index + 1, lines.begin() + index + 10);
    }
};

class TCancelAtOnce : public TProgress
{
protected:
    void DoStep(qint64, QStringView) override { Cancel(); }
};

} // namespace

TEST_F(DropoutRepair, SingleZeroValuesBetweenGoodNeighbours)
{
    struct TCase {
        const char *Name;
        int Unit;
        double Before, After; // km/h in the file around a zero speed
        int Counted;
        double Repaired; // km/h
    } const cases[] = {
        {"between 40 and 42", SpeedKmh, 40, 42, 1, 41},
        {"mph run, 8 mph is above 10 km/h", SpeedMph, 8 * 1.609344, 8 * 1.609344, 1, 8 * 1.609344},
        {"knots run, 5 knots is below 10 km/h", SpeedKnots, 5 * 1.852, 5 * 1.852, 0, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TLine> lines = SteadyLines(100, 10, c.Before);
        for (size_t i = 61; i < lines.size(); ++i)
            lines[i].Kmh = c.After;
        lines[60].Kmh = 0;
        Load(lines, 10, c.Unit);
        EXPECT_EQ(CountDropouts(), c.Counted);
        EXPECT_EQ(Repair(), 0);
        EXPECT_NEAR(Model->UnitsOfMeasurement.SpeedToKmh(Value(ChSpeed, 60)), c.Repaired, 1e-3);
        EXPECT_EQ(Count(), 100);
        EXPECT_EQ(Value(ChSpeed, 60, 1), Value(ChSpeed, 60, 0));
    }
}

TEST_F(DropoutRepair, ZeroPositionsAreInterpolatedOrContinued)
{
    std::vector<TLine> lines = SteadyLines(100, 10);
    lines[50].Latitude = 0;
    lines[70].Longitude = 0;
    lines[99].Longitude = 0; // the last sample: nothing after it, so continued
    Load(lines, 10);
    const kvo::TRunData before = Snapshot(0);
    EXPECT_EQ(CountDropouts(), 2);
    Repair();
    EXPECT_NEAR(Value(ChLatitude, 50), (before.D[ChLatitude][49] + before.D[ChLatitude][51]) / 2,
                1e-9);
    EXPECT_NEAR(Value(ChLongitude, 70), (before.D[ChLongitude][69] + before.D[ChLongitude][71]) / 2,
                1e-9);
    EXPECT_NEAR(Value(ChLongitude, 99), 2 * before.D[ChLongitude][98] - before.D[ChLongitude][97],
                1e-9);
}

TEST_F(DropoutRepair, ZeroPositionsAfterOneFixHoldItAndAfterTwoContinueThem)
{
    // Minutes of arc. With one fix behind a zero there is no slope to continue: a zero (or a
    // sample before the run) taken for the fix before would double the coordinate.
    struct TCase {
        const char *Name;
        int Id;
        std::vector<double> Logged, Repaired;
    } const cases[] = {
        {"longitude zeros after the first sample",
         ChLongitude,
         {60.5, 0, 0, 0},
         {60.5, 60.5, 60.5, 60.5}},
        {"latitude zeros after the first sample", ChLatitude, {3100, 0, 0}, {3100, 3100, 3100}},
        {"longitude fix alone between zeros",
         ChLongitude,
         {0, 0, 60.5, 0, 0},
         {0, 0, 60.5, 60.5, 60.5}},
        {"latitude fix alone between zeros", ChLatitude, {0, 3100, 0, 0}, {0, 3100, 3100, 3100}},
        {"longitude zeros after two fixes",
         ChLongitude,
         {60.5, 60.6, 0, 0},
         {60.5, 60.6, 60.7, 60.8}},
        {"latitude zeros after two fixes", ChLatitude, {3100, 3100.2, 0}, {3100, 3100.2, 3100.4}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TLine> lines = SteadyLines(static_cast<int>(c.Logged.size()), 10);
        for (size_t i = 0; i < lines.size(); ++i)
            (c.Id == ChLatitude ? lines[i].Latitude : lines[i].Longitude) = c.Logged[i];
        Load(lines, 10);
        Repair();
        for (int slot : {0, 1}) {
            for (size_t i = 0; i < c.Repaired.size(); ++i)
                EXPECT_NEAR(Value(c.Id, static_cast<int>(i), slot), c.Repaired[i], 1e-9)
                    << "slot " << slot << " at " << i;
        }
    }
}

TEST_F(DropoutRepair, AZeroHeadingAcrossNorthBecomesNorth)
{
    std::vector<TLine> lines = SteadyLines(100, 10, 50, 355);
    for (size_t i = 61; i < lines.size(); ++i)
        lines[i].Heading = 5;
    lines[60].Heading = 0;
    Load(lines, 10);
    Repair();
    EXPECT_EQ(Value(ChHeading, 60), 0.0);
    EXPECT_EQ(Value(ChHeading, 59), 355.0);
    EXPECT_EQ(Value(ChHeading, 61), 5.0);
}

TEST_F(DropoutRepair, ASpeedSpikeTakesThePreviousSpeed)
{
    std::vector<TLine> lines = SteadyLines(100, 10);
    lines[60].Kmh = 65;
    Load(lines, 10);
    Repair();
    EXPECT_EQ(Value(ChSpeed, 60), 50.0);
}

TEST_F(DropoutRepair, ASecondMissingAt10HzIsFilledWithNineMarkedSamples)
{
    std::vector<TLine> lines = SteadyLines(110, 10, 50, 80);
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i].Kmh = 40 + 0.2 * static_cast<double>(i);
    CutSecond(lines, 60);
    Load(lines, 10);
    const kvo::TRunData before = Snapshot(0);
    ASSERT_EQ(Count(), 101);
    EXPECT_EQ(CountDropouts(), 9);
    EXPECT_EQ(Repair(), 9);
    ASSERT_EQ(Count(), 110);
    ASSERT_EQ(Count(1), 110);
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE(k);
        const int j = 60 + k;
        const double f = k / 10.0;
        EXPECT_EQ(Value(ChBit5Flag, j), 1);
        EXPECT_EQ(Value(ChSatellites, j), 0);
        EXPECT_NEAR(Value(ChSpeed, j),
                    before.D[ChSpeed][60] + f * (before.D[ChSpeed][61] - before.D[ChSpeed][60]),
                    1e-9);
        EXPECT_NEAR(Value(ChHeading, j), 80.0, 1e-9);
        EXPECT_NEAR(Value(ChLatitude, j),
                    before.D[ChLatitude][60] +
                        f * (before.D[ChLatitude][61] - before.D[ChLatitude][60]),
                    1e-9);
        EXPECT_NEAR(Value(ChTime, j), lines[60].Time + k / 10.0, 1e-6);
        EXPECT_NEAR(Value(ChRunTime, j), j / 10.0, 1e-9);
        EXPECT_EQ(Value(ChHeight, j), before.D[ChHeight][60]);
    }
    // The sample after the gap and the rest moved up, every channel with them.
    EXPECT_EQ(Value(ChTime, 70), before.D[ChTime][61]);
    EXPECT_EQ(Value(ChVerticalVelocity, 109), before.F[ChVerticalVelocity][100]);
    EXPECT_GT(Value(ChDistance, 70), Value(ChDistance, 69));
    EXPECT_EQ(CountDropouts(), 0);
}

// The flags of the sample before a gap belong to that moment only: a brake trigger held over
// a filled second would fire for a second in every export that looks for its edges.
TEST_F(DropoutRepair, AnInsertedSampleCarriesOnlyTheInsertedMark)
{
    struct TCase {
        const char *Name;
        int Before; // the satellites field of the sample before the gap
    } const cases[] = {
        {"brake trigger", 9 + 64},
        {"bit 7", 9 + 128},
        {"sound note", 9 + 160},
        {"plain", 9},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TLine> lines = SteadyLines(110, 10);
        lines[60].Sats = c.Before;
        CutSecond(lines, 60);
        Load(lines, 10);
        ASSERT_EQ(Repair(), 9);
        for (int k = 1; k <= 9; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(Value(ChSatellites, 60 + k), 0);
            EXPECT_EQ(Value(ChBit5Flag, 60 + k), 1);
            for (int id : {ChTriggerFlag, ChBit7Flag, ChSoundNote})
                EXPECT_EQ(Value(id, 60 + k), 0) << "flag " << id;
        }

        // What a save writes for them, beside the untouched sample before the gap.
        kvo::TSaveSelection selection;
        selection.Box[kvo::BoxSats] = true;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ASSERT_EQ(kvo::WriteRunText(buffer, Snapshot(0), selection, {}, {}), kvo::TWriteStatus::Ok);
        const QList<QByteArray> data = buffer.data().split('[').last().split('\n').mid(1);
        ASSERT_GE(data.size(), 110);
        EXPECT_EQ(data[60].trimmed().toInt(), c.Before);
        for (int k = 1; k <= 9; ++k)
            EXPECT_EQ(data[60 + k].trimmed(), "032") << k;
        EXPECT_EQ(data[70].trimmed().toInt(), 9);
    }
}

TEST_F(DropoutRepair, AGapNextToAZeroPositionTakesTheFixesItHas)
{
    // A zero at an end of the gap is no fix: a line towards it put the inserted latitudes at
    // 2700 ... 300 and the zero after the gap, repaired between them, at 1650. After the gap the
    // line runs on to the fix past the zero (held at the fix before the gap, the inserted
    // samples stood still and the zero jumped 6.25 m on). Before the gap a zero survives to the
    // gap only while the run has had no fix yet (a fix before it would have continued it),
    // hence the zeros from the start.
    enum TExpected { Line, LineBeyond, HoldAfter, NoFix };
    struct TCase {
        const char *Name;
        int ZeroFrom, ZeroTo; // loaded samples whose coordinate is 0; the gap is after 60
        TExpected Inserted;
    } const cases[] = {
        {"fixes at both ends", -1, -1, Line},
        {"zero after the gap", 61, 61, LineBeyond},
        {"zero before the gap", 0, 60, HoldAfter},
        {"zeros at both ends", 0, 61, NoFix},
    };
    for (int id : {ChLatitude, ChLongitude}) {
        const int other = id == ChLatitude ? ChLongitude : ChLatitude;
        for (const TCase &c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (id == ChLatitude ? ", latitude" : ", longitude"));
            std::vector<TLine> lines = SteadyLines(110, 10, 50, 45);
            CutSecond(lines, 60);
            for (int i = c.ZeroFrom; i >= 0 && i <= c.ZeroTo; ++i)
                (id == ChLatitude ? lines[i].Latitude : lines[i].Longitude) = 0;
            Load(lines, 10);
            const kvo::TRunData before = Snapshot(0);
            ASSERT_EQ(Repair(), 9);
            ASSERT_EQ(Count(), 110);
            // The fix past the zero is 1.1 s after sample 60, eleven periods.
            const double a = before.D[id][60], b = before.D[id][61], beyond = before.D[id][62];
            for (int slot : {0, 1}) {
                for (int k = 1; k <= 9; ++k) {
                    const double f = k / 10.0;
                    const double expected[] = {a + (b - a) * f, a + (beyond - a) * k / 11.0, b,
                                               0.0};
                    EXPECT_NEAR(Value(id, 60 + k, slot), expected[c.Inserted], 1e-9)
                        << "slot " << slot << " at " << k;
                    // The other coordinate has its fixes and is still a line.
                    EXPECT_NEAR(
                        Value(other, 60 + k, slot),
                        before.D[other][60] + (before.D[other][61] - before.D[other][60]) * f, 1e-9)
                        << "slot " << slot << " at " << k;
                }
                EXPECT_NEAR(Value(id, 70, slot),
                            c.Inserted == LineBeyond ? a + (beyond - a) * 10.0 / 11.0 : b, 1e-9)
                    << "slot " << slot;
                EXPECT_EQ(Value(id, 71, slot), beyond) << "slot " << slot;
            }
        }
    }
}

// A zero speed just after a gap is a dropout as a zero position is: a line down to it wrote a
// car at 60 km/h braking to a standstill over the lost second, and the zero, then no longer
// between two speeds above 10, was neither repaired nor counted again. The line runs on to the
// speed past the zero: held at the speed before the gap, a car speeding up read 60.2 where it
// had 60.4 to 62.0.
TEST_F(DropoutRepair, AGapEndingOnAZeroSpeedRunsOnToTheSpeedAfterIt)
{
    struct TCase {
        const char *Name;
        double AfterKmh; // the first line after the gap
        bool NoFix;      // that line has no position either
        double Rise;     // km/h a sample over the run as logged
    } const cases[] = {
        {"zero speed", 0.0, false, 0.0},
        {"zero speed and no position", 0.0, true, 0.0},
        {"zero speed, speeding up", 0.0, false, 0.2},
        {"a real speed", 40.0, false, 0.0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TLine> lines = SteadyLines(110, 10, 60, 45);
        for (size_t i = 0; i < lines.size(); ++i)
            lines[i].Kmh = 60.0 + c.Rise * static_cast<double>(i);
        auto truth = [&](int i) { return 60.0 + c.Rise * i; }; // i in the run as logged
        CutSecond(lines, 60);
        lines[61].Kmh = c.AfterKmh;
        if (c.NoFix)
            lines[61].Latitude = lines[61].Longitude = 0;
        Load(lines, 10);
        ASSERT_EQ(CountDropouts(), c.AfterKmh == 0.0 ? 10 : 9);
        ASSERT_EQ(Repair(), 9);
        ASSERT_EQ(Count(), 110);
        for (int slot : {0, 1}) {
            for (int k = 1; k <= 9; ++k) {
                const double expected =
                    c.AfterKmh == 0.0 ? truth(60 + k) : 60.0 + k * (c.AfterKmh - 60.0) / 10;
                EXPECT_NEAR(Value(ChSpeed, 60 + k, slot), expected, 1e-3)
                    << "slot " << slot << " at " << k;
                EXPECT_EQ(Value(ChBit5Flag, 60 + k, slot), 1) << "slot " << slot << " at " << k;
            }
            EXPECT_NEAR(Value(ChSpeed, 70, slot), c.AfterKmh == 0.0 ? truth(70) : c.AfterKmh, 1e-3)
                << "slot " << slot;
        }
        EXPECT_EQ(CountDropouts(), 0);
    }
}

// The last line a logger writes before it loses samples is often a dropout itself. Its
// neighbours are then a tenth and 1.1 s away: a plain mean put it half way through the lost
// second (6.25 m on at 50 km/h, or the speed 0.55 s on), and the filled samples ran on from
// there.
TEST_F(DropoutRepair, ADropoutJustBeforeAGapIsPlacedAtItsOwnTime)
{
    struct TCase {
        const char *Name;
        void (*Shape)(std::vector<TLine> &); // the run, as logged without loss
        void (*Drop)(TLine &);               // what the line before the gap lost
    } const cases[] = {
        {"position", [](std::vector<TLine> &) {}, [](TLine &l) { l.Latitude = l.Longitude = 0; }},
        {"speed while speeding up",
         [](std::vector<TLine> &v) {
             for (size_t i = 0; i < v.size(); ++i)
                 v[i].Kmh = 40 + static_cast<double>(i);
         },
         [](TLine &l) { l.Kmh = 0; }},
        {"heading in a turn",
         [](std::vector<TLine> &v) {
             for (size_t i = 0; i < v.size(); ++i)
                 v[i].Heading = 40 + 0.5 * static_cast<double>(i);
         },
         [](TLine &l) { l.Heading = 0; }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TLine> complete = SteadyLines(110, 10, 50, 45);
        c.Shape(complete);
        std::vector<TLine> lines = complete;
        c.Drop(lines[60]);
        CutSecond(lines, 60);
        Load(lines, 10);
        ASSERT_EQ(Repair(), 9);
        ASSERT_EQ(Count(), 110);
        for (int slot : {0, 1})
            for (int j = 58; j <= 72; ++j) {
                const TLine &l = complete[static_cast<size_t>(j)];
                EXPECT_NEAR(Value(ChLatitude, j, slot), l.Latitude, 1e-6) << slot << " @" << j;
                EXPECT_NEAR(Value(ChLongitude, j, slot), l.Longitude, 1e-6) << slot << " @" << j;
                EXPECT_NEAR(Value(ChSpeed, j, slot), l.Kmh, 1e-3) << slot << " @" << j;
                EXPECT_NEAR(Value(ChHeading, j, slot), l.Heading, 1e-3) << slot << " @" << j;
            }
        EXPECT_EQ(CountDropouts(), 0);
    }
}

TEST_F(DropoutRepair, AGapWithinTheFirst40SamplesIsCountedNotFilled)
{
    std::vector<TLine> lines = SteadyLines(110, 10);
    CutSecond(lines, 30);
    Load(lines, 10);
    EXPECT_EQ(CountDropouts(), 9);
    EXPECT_EQ(Repair(), 9);
    EXPECT_EQ(Count(), 101);
}

TEST_F(DropoutRepair, AGapJustAfterMidnightGetsTheRightTimes)
{
    // From 00:59:50.0: the second cut out runs from 00:59:59.5 across the hour.
    std::vector<TLine> lines = SteadyLines(120, 10, 50, 45, 3590.0);
    CutSecond(lines, 95);
    Load(lines, 10);
    ASSERT_DOUBLE_EQ(Value(ChTime, 95), 5959.5);
    ASSERT_EQ(Repair(), 9);
    const double expected[] = {5959.6,  5959.7,  5959.8,  5959.9, 10000.0,
                               10000.1, 10000.2, 10000.3, 10000.4};
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(Value(ChTime, 96 + k), expected[k], 1e-9) << k;
    EXPECT_DOUBLE_EQ(TDropoutRepair::TimeToSeconds(5959.5), 3599.5);
    EXPECT_DOUBLE_EQ(TDropoutRepair::SecondsToTime(3599.999), 10000.0);
    EXPECT_DOUBLE_EQ(TDropoutRepair::SecondsToTime(86400.05), 0.05);
}

TEST_F(DropoutRepair, MidnightIsNotADropout)
{
    // From 23:59:50.0 at 10 Hz and 60 km/h: sample 100 is the midnight tick, 000000.00, which
    // reads like a line without a time.
    const std::vector<TLine> complete = SteadyLines(200, 10, 60, 45, 86390.0);
    Load(complete, 10);
    ASSERT_EQ(Value(ChTime, 100), 0.0);
    EXPECT_EQ(CountDropouts(), 0);
    EXPECT_EQ(Repair(), 0);
    ASSERT_EQ(Count(), 200);
    for (int i : {99, 100, 101})
        EXPECT_EQ(Value(ChTime, i), complete[size_t(i)].Time) << i;

    // A second lost from 23:59:59.5: the step back across midnight is a gap of one second.
    std::vector<TLine> cut = complete;
    CutSecond(cut, 95);
    Load(cut, 10);
    ASSERT_EQ(Value(ChTime, 96), 0.5);
    EXPECT_EQ(CountDropouts(), 9);
    EXPECT_EQ(Repair(), 9);
    ASSERT_EQ(Count(), 200);
    const double expected[] = {235959.6, 235959.7, 235959.8, 235959.9, 0.0, 0.1, 0.2, 0.3, 0.4};
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(Value(ChTime, 96 + k), expected[k], 1e-6) << k;
        EXPECT_EQ(Value(ChBit5Flag, 96 + k), 1) << k;
    }
    EXPECT_EQ(Value(ChTime, 105), 0.5);
    EXPECT_EQ(CountDropouts(), 0);
}

// A logged 000000.00 reads like a line without a time; the sample after it tells them apart,
// also when samples were lost just before midnight.
TEST_F(DropoutRepair, AGapEndingAtTheMidnightTickKeepsTheLoggedMidnightSample)
{
    struct TCase {
        const char *Name;
        double Start;  // seconds of day of the first line; line 100 falls 10 s later
        bool Midnight; // line 100 is the clock passing midnight, else a line that lost its time
        int Repaired;
    } const cases[] = {
        // 23:59:59.5, four lost, 00:00:00.0, 00:00:00.1: the logged midnight sample stays.
        {"midnight tick", 86390.0, true, 4},
        // 10:20:39.5, four lost, a line without time, 10:20:40.1: it goes, and five are filled.
        {"line without time", 37230.0, false, 5},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TLine> lines = SteadyLines(200, 10, 60, 45, c.Start);
        lines[100].Time = 0;
        lines[100].Extra = 999;
        lines[100].VerticalKmh = 7.5;
        lines.erase(lines.begin() + 96, lines.begin() + 100);
        Load(lines, 10, SpeedKmh, true);
        const kvo::TRunData before = Snapshot(0);
        ASSERT_EQ(Value(ChTime, 96), 0.0);
        if (c.Midnight) {
            EXPECT_EQ(CountDropouts(), 4);
        }
        EXPECT_EQ(Repair(), c.Repaired);
        ASSERT_EQ(Count(), 200);
        for (int k = 1; k <= c.Repaired; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(Value(ChTime, 95 + k), SteadyLines(200, 10, 60, 45, c.Start)[95 + k].Time,
                        1e-6);
            EXPECT_EQ(Value(ChBit5Flag, 95 + k), 1);
        }
        if (c.Midnight) {
            EXPECT_EQ(Value(ChTime, 100), 0.0);
            EXPECT_EQ(Value(ChBit5Flag, 100), 0);
            EXPECT_EQ(Value(ChSatellites, 100), 9);
            EXPECT_EQ(Value(ChSpeed, 100), before.D[ChSpeed][96]);
            EXPECT_EQ(Value(ChLatitude, 100), before.D[ChLatitude][96]);
            EXPECT_EQ(Value(ChVerticalVelocity, 100), before.F[ChVerticalVelocity][96]);
            EXPECT_EQ(Snapshot(0).Extra[1][100], 999);
        } else {
            for (int i = 0; i < 200; ++i)
                ASSERT_NE(Snapshot(0).Extra[1][i], 999) << i;
        }
        EXPECT_EQ(Value(ChTime, 101), before.D[ChTime][97]);
        EXPECT_EQ(CountDropouts(), 0);
    }
}

TEST_F(DropoutRepair, ARunEndingAtSpeedKeepsItsLastSample)
{
    Load(SteadyLines(100, 10, 60), 10);
    const kvo::TRunData before = Snapshot(0);
    EXPECT_EQ(Repair(), 0);
    EXPECT_EQ(Count(), 100);
    EXPECT_EQ(Count(1), 100);
    EXPECT_EQ(Value(ChTime, 99), before.D[ChTime][99]);
    EXPECT_EQ(Value(ChSpeed, 99), before.D[ChSpeed][99]);
}

TEST_F(DropoutRepair, ALineWithoutTimeLeavesEveryChannelAsWithoutIt)
{
    std::vector<TLine> clean = SteadyLines(120, 10, 60, 30);
    for (size_t i = 0; i < clean.size(); ++i)
        clean[i].Heading = 30 + 0.5 * static_cast<double>(i); // a turn, for the radius
    std::vector<TLine> lines = clean;
    TLine stray = lines[70];
    stray.Time = 0;
    lines.insert(lines.begin() + 71, stray);
    Load(clean, 10, SpeedKmh, true);
    const kvo::TRunData expected = Snapshot(0);
    Load(lines, 10, SpeedKmh, true);
    ASSERT_EQ(Count(), 121);
    Repair();
    ASSERT_EQ(Count(), 120);
    for (int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        const kvo::TRunData repaired = Snapshot(slot);
        for (int id : kvo::StandardIds()) {
            for (int i = 0; i < 120; ++i)
                ASSERT_NEAR(repaired.Get(id, i), expected.Get(id, i), 1e-9)
                    << ChannelCaption(id).toStdString() << " at " << i;
        }
        for (int i = 0; i < 120; ++i)
            ASSERT_EQ(repaired.Extra[1][i], expected.Extra[1][i]) << i;
    }
}

TEST_F(DropoutRepair, ACancelledRepairChangesNothing)
{
    std::vector<TLine> lines = SteadyLines(3000, 10);
    CutSecond(lines, 1000);
    lines[2000].Kmh = 0;
    Load(lines, 10);
    const kvo::TRunData slot0 = Snapshot(0), slot1 = Snapshot(1);
    TCancelAtOnce cancel;
    EXPECT_FALSE(TDropoutRepair(*Model).Repair(Columns, cancel).has_value());
    EXPECT_FALSE(TDropoutRepair(*Model).Count(cancel).has_value());
    EXPECT_EQ(Count(), 2991);
    EXPECT_TRUE(SameRun(Snapshot(0), slot0));
    EXPECT_TRUE(SameRun(Snapshot(1), slot1));
}

TEST_F(DropoutRepair, CopySlotCarriesEveryChannelBothWays)
{
    auto fill = [&](int slot, double base) {
        for (int id : kvo::StandardIds()) {
            Model->SetChannelSampleCount(id, slot, 8);
            for (int i = 0; i < 8; ++i)
                Model->SetChannelValue(id, slot, i, (base + id + i) > 255 ? 7 : base + id + i);
        }
        for (int e = 0; e < CANChannelCount; ++e) {
            Model->SetChannelSampleCount(FirstCANChannelId + e, slot, 8);
            for (int i = 0; i < 8; ++i)
                Model->SetChannelValue(FirstCANChannelId + e, slot, i, base + e * 0.5 + i);
        }
        Model->FileData.SetSampleCount(slot, 8);
        Model->FileData.SetLogRate(slot, base);
        Model->FileData.GetComments(slot) = {QString::number(base)};
    };
    for (bool toMainRun : {true, false}) {
        SCOPED_TRACE(toMainRun);
        const int from = toMainRun ? 0 : 1, to = toMainRun ? 1 : 0;
        fill(from, toMainRun ? 3 : 5);
        fill(to, 11);
        Model->StandardChannel.YawRate2.SetSampleCount(to, 0); // one the source holds, target not
        CopySlot(*Model, toMainRun);
        EXPECT_TRUE(SameRun(Snapshot(to), Snapshot(from)));
        EXPECT_EQ(Model->FileData.GetLogRate(to), Model->FileData.GetLogRate(from));
        EXPECT_EQ(Model->FileData.GetComments(to), Model->FileData.GetComments(from));
        EXPECT_EQ(Count(to), 8);
    }
}

// A maths channel made on a report section graphed as the main run counts its distance, time
// and sums from the section's first sample. Repair and the filter rework the whole working
// copy and copy the section back: the main run's channel must keep the section's own numbers
// (a sample inserted into a gap holding the one before it), not take the whole file's. A
// logged extra channel follows the working copy's samples as every standard channel does.
TEST_F(DropoutRepair, AMainRunSectionKeepsItsOwnMathsChannelsThroughRepairAndFilter)
{
    struct TCase {
        const char *Name;
        bool Filter;
        int CutAfter;  // file sample a second of samples is lost after; -1 for none
        int WantFirst; // where the section lies in the working copy afterwards
        int GapAfter;  // main-run sample the inserted ones follow; -1 for none
        int Inserted;  // samples inserted after it
    } const cases[] = {
        {"repair, no dropouts", false, -1, 60, -1, 0},
        {"repair, a second lost within the section", false, 75, 60, 15, 9},
        {"repair, a second lost before the section", false, 45, 69, -1, 0},
        {"filter", true, -1, 60, -1, 0},
    };
    const char *const formulas[] = {"M", "L", "1"};
    constexpr int Logged = FirstCANChannelId; // the file's one extra channel
    // Each case stops at its own first failure and the next one still runs.
    auto check = [&](const TCase &c) {
        std::vector<TLine> lines = SteadyLines(130, 10);
        if (c.CutAfter >= 0)
            CutSecond(lines, c.CutAfter);
        Load(lines, 10, SpeedKmh, true);
        Model->FileData.SetExtraChannelCount(1); // the maths channels come after it
        // The main run as graphing the section leaves it: the working copy's samples 60..99.
        CopyToMainRun(*Model, TMainRunSection{60, 40});
        ASSERT_EQ(Count(1), 40);
        ASSERT_EQ(Value(Logged, 0, 1), Value(Logged, 60, 0));
        TCalcExpress evaluator;
        std::vector<int> channels;
        for (const char *text : formulas) {
            TMathsChannelGenerator g(*Model, ParseMathsFormula(QLatin1String(text), evaluator, '.'),
                                     QLatin1String(text) == QLatin1String("1"), evaluator);
            ASSERT_EQ(g.Begin(true), TMathsGenerationError::None);
            while (!g.Step(1000)) {
            }
            g.Finish(QString::fromLatin1(text), QStringLiteral("u"));
            channels.push_back(300 + g.Channel());
        }
        std::vector<std::vector<double>> before;
        for (int id : channels) {
            std::vector<double> v;
            for (int k = 0; k < 40; ++k)
                v.push_back(Value(id, k, 1));
            before.push_back(v);
        }
        ASSERT_NEAR(before[0][0], 0.0, 1e-6) << "the section's distance starts at 0";
        ASSERT_NEAR(before[1][10], 1.0, 1e-6) << "and its run time";
        ASSERT_NEAR(before[2][0], 1.0, 1e-6) << "and its sum";

        TMainRunSection section{60, 40};
        TNullProgress progress;
        if (c.Filter) {
            TKalmanSmoother smoother(*Model);
            ASSERT_EQ(smoother.Run({5, 5, true, true}, progress, section), TKalmanOutcome::Done);
        } else {
            ASSERT_TRUE(TDropoutRepair(*Model).Repair(Columns, progress, &section).has_value());
        }
        ASSERT_EQ(section.First, c.WantFirst);
        const int count = 40 + c.Inserted;
        ASSERT_EQ(section.Count, count);
        ASSERT_EQ(Count(1), count);
        EXPECT_NEAR(Value(ChDistance, 0, 1), 0.0, 1e-9);
        for (int k = 0; k < count; ++k) {
            SCOPED_TRACE(k);
            const int was = c.GapAfter < 0 || k <= c.GapAfter ? k
                            : k <= c.GapAfter + c.Inserted    ? c.GapAfter
                                                              : k - c.Inserted;
            for (size_t f = 0; f < channels.size(); ++f)
                ASSERT_NEAR(Value(channels[f], k, 1), before[f][static_cast<size_t>(was)], 1e-6)
                    << formulas[f];
            ASSERT_EQ(Value(Logged, k, 1), Value(Logged, c.WantFirst + k, 0));
        }
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        check(c);
    }
}
