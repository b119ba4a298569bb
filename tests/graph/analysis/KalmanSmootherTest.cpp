// The Kalman smoother: its matrix inversion, its edge cases on small runs, that it smooths, and
// that a run that does not complete leaves both slots as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "RunFixture.h"
#include "graph/analysis/KalmanFileSteps.h"
#include "graph/analysis/KalmanSmoother.h"
#include "platform/Progress.h"

namespace
{

TKalmanMatrix Diagonal(std::initializer_list<double> values)
{
    TKalmanMatrix m{};
    int i = 0;
    for (double v : values) {
        m[i][i] = v;
        ++i;
    }
    return m;
}

class TCancelAfter : public TProgress
{
public:
    explicit TCancelAfter(int steps) : FLeft(steps) {}

protected:
    void DoStep(qint64, QStringView) override
    {
        if (--FLeft <= 0)
            Cancel();
    }

private:
    int FLeft;
};

} // namespace

TEST(KalmanMaths, InvertsWhatCanBeInvertedAndReportsSingularPivots)
{
    struct TCase {
        const char *Name;
        TKalmanMatrix M;
        int High;
        bool Singular;
    };
    TKalmanMatrix spd{};
    spd[0] = {4, 1, 0.5};
    spd[1] = {1, 3, 0.25};
    spd[2] = {0.5, 0.25, 2};
    TKalmanMatrix dependent{};
    dependent[0] = {2, 1};
    dependent[1] = {4, 2};
    TKalmanMatrix withNaN = KalmanIdentity();
    withNaN[3][3] = std::nan("");
    const TCase cases[] = {
        {"identity", KalmanIdentity(), 8, false},
        {"symmetric positive definite", spd, 2, false},
        {"diagonal of a covariance", Diagonal({1e-4, 0.1, 0.01, 1e-4, 0.1, 0.01, 1, 100.5, 1e-3}),
         8, false},
        {"pivot below 1e-12", Diagonal({1, 1, 9e-13, 1, 1, 1, 1, 1, 1}), 8, true},
        {"pivot of 1e-12 exactly is kept", Diagonal({1, 1, 1e-12, 1, 1, 1, 1, 1, 1}), 8, false},
        {"rows that depend on each other", dependent, 1, true},
        {"an overflowed element", withNaN, 8, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TKalmanMatrix inverse = c.M;
        ASSERT_EQ(MatrixInvert(inverse, c.High), c.Singular);
        if (c.Singular)
            continue;
        TKalmanMatrix product;
        MatrixMultiply(c.M, inverse, product, c.High, c.High, c.High);
        for (int i = 0; i <= c.High; ++i)
            for (int j = 0; j <= c.High; ++j)
                EXPECT_NEAR(product[i][j], i == j ? 1.0 : 0.0, 1e-9) << i << "," << j;
    }
}

TEST(KalmanMaths, ProductsMayWriteIntoAnOperand)
{
    TKalmanMatrix a{};
    a[0] = {1, 2};
    a[1] = {3, 4};
    TKalmanMatrix b = a;
    MatrixMultiply(a, a, a, 1, 1, 1);
    EXPECT_EQ(a[0][0], 7);
    EXPECT_EQ(a[0][1], 10);
    EXPECT_EQ(a[1][0], 15);
    EXPECT_EQ(a[1][1], 22);
    MatrixTransposeMultiply(b, b, b, 1, 1, 1); // b' b
    EXPECT_EQ(b[0][0], 10);
    EXPECT_EQ(b[0][1], 14);
    EXPECT_EQ(b[1][1], 20);
}

TEST(KalmanMaths, HeadingOfTheVelocityInTheLocalPlane)
{
    struct TCase {
        double North, East, Heading;
    } const cases[] = {
        {0, 1, 90},
        {0, -1, 270},
        {0, 0, 0},
        {1, 0, 0},
        {-1, 0, 180},
        {1, -1, 315},
        {-1, -1, 225},
        // A hair west of north: 360 less the hair rounds to 360 itself, which is north.
        {1, -1e-17, 0},
    };
    for (const TCase &c : cases)
        EXPECT_NEAR(TKalmanSmoother::HeadingOf(c.North, c.East), c.Heading, 1e-9)
            << c.North << "," << c.East;
}

TEST(KalmanMaths, LongitudeScaleIsAboutTheCosineOfTheLatitude)
{
    // The great circle between two points a degree apart runs a little inside the parallel.
    for (double latDeg : {0.0, 30.0, 50.0, -50.0, 70.0})
        for (double lonDeg : {1.0, -1.0, -120.0})
            EXPECT_NEAR(TKalmanSmoother::LongitudeScaleAt(latDeg * 60, lonDeg * 60),
                        std::cos(latDeg * std::numbers::pi / 180), 1e-5)
                << latDeg << "," << lonDeg;
}

class KalmanSmoother : public RunFixture
{
protected:
    TKalmanOutcome Smooth(int velocity, int position, bool forwards = true, bool backwards = true)
    {
        TKalmanSmoother smoother(*Model);
        TNullProgress progress;
        return smoother.Run({velocity, position, forwards, backwards}, progress);
    }
    // `lines` smoothed as they are, then loaded again for a variant to be smoothed against it.
    kvo::TRunData CleanRun(const std::vector<TLine> &lines, bool forwards, bool backwards)
    {
        Load(lines, 10);
        EXPECT_EQ(Smooth(5, 5, forwards, backwards), TKalmanOutcome::Done);
        const kvo::TRunData clean = Snapshot(0);
        Load(lines, 10);
        return clean;
    }
    // Samples `from`..`to` as the logger writes a lost position: latitude and longitude 0.
    void LosePositions(int from, int to, int satellites)
    {
        for (int i = from; i <= to; ++i) {
            Model->StandardChannel.Latitude.SetValue(0, i, 0.0);
            Model->StandardChannel.Longitude.SetValue(0, i, 0.0);
            Model->StandardChannel.Satellites.SetValue(0, i, satellites);
        }
    }
    // Metres between two positions of the test runs, which lie around 50 degrees north.
    static double MetresApart(double lat1, double lon1, double lat2, double lon2)
    {
        return std::hypot((lat1 - lat2) * 1853.3404, (lon1 - lon2) * 1853.3404 * 0.6427876);
    }
};

TEST_F(KalmanSmoother, LevelZeroGivesBackTheMeasurement)
{
    std::vector<TLine> lines = SteadyLines(300, 10);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.5);
    for (TLine &l : lines) {
        l.Kmh += noise(random);
        l.Heading += noise(random);
        l.Latitude += noise(random) / 1853.0;
    }
    Load(lines, 10);
    const kvo::TRunData before = Snapshot(0);
    for (auto [forwards, backwards] : {std::pair{true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(testing::Message() << forwards << backwards);
        ASSERT_EQ(Smooth(0, 0, forwards, backwards), TKalmanOutcome::Done);
        for (int i = 0; i < Count(); ++i) {
            EXPECT_NEAR(Value(ChLatitude, i), before.D[ChLatitude][i], 1e-9) << i;
            EXPECT_NEAR(Value(ChLongitude, i), before.D[ChLongitude][i], 1e-9) << i;
            EXPECT_NEAR(Value(ChSpeed, i), before.D[ChSpeed][i], 1e-6) << i;
            EXPECT_NEAR(Value(ChHeading, i), before.D[ChHeading][i], 1e-6) << i;
            EXPECT_NEAR(Value(ChHeight, i), before.D[ChHeight][i], 1e-6) << i;
        }
    }
}

TEST_F(KalmanSmoother, OnlySamplesWithAFixUpdateTheState)
{
    // A wild position at sample 150: with 2 satellites the filter ignores it and continues
    // the motion; with the inserted mark (logged byte 32) it is a measurement like any other.
    std::vector<TLine> lines = SteadyLines(300, 10, 50, 0);
    const double straight = lines[150].Latitude;
    lines[150].Latitude += 1.0;
    const double wild = lines[150].Latitude;
    for (const auto &[name, sats, mark, followed] : {std::tuple{"two satellites", 2, 0, false},
                                                     {"no satellites", 0, 0, false},
                                                     {"inserted by a repair", 0, 1, true},
                                                     {"three satellites", 3, 0, true}}) {
        SCOPED_TRACE(name);
        lines[150].Sats = sats == 0 ? 1 : sats; // the reader refuses a line without satellites
        Load(lines, 10);
        Model->StandardChannel.Satellites.SetValue(0, 150, static_cast<uint8_t>(sats));
        Model->StandardChannel.Bit5Flag.SetValue(0, 150, static_cast<uint8_t>(mark));
        ASSERT_EQ(Smooth(0, 0, true, false), TKalmanOutcome::Done);
        if (followed)
            EXPECT_NEAR(Value(ChLatitude, 150), wild, 1e-6);
        else
            EXPECT_NEAR(Value(ChLatitude, 150), straight, 1e-4);
        EXPECT_EQ(Value(ChLatitude, 150, 1), Value(ChLatitude, 150, 0));
    }
}

TEST_F(KalmanSmoother, SpeedIsSmoothedInKmhAndCappedAt400)
{
    struct TCase {
        int Unit;
        double FileKmh;
    } const cases[] = {
        {SpeedKmh, 120}, {SpeedMph, 120}, {SpeedKnots, 120}, {SpeedKmh, 450}, {SpeedMph, 450}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Unit << " " << c.FileKmh);
        Load(SteadyLines(200, 10, c.FileKmh, 30), 10, c.Unit);
        ASSERT_EQ(Smooth(5, 5), TKalmanOutcome::Done);
        const double kmh = Model->UnitsOfMeasurement.SpeedToKmh(Value(ChSpeed, 100));
        EXPECT_NEAR(kmh, std::min(c.FileKmh, 400.0), 0.05);
        EXPECT_NEAR(Value(ChHeading, 100), 30.0, 0.01);
    }
}

TEST_F(KalmanSmoother, TheTrackDoesNotDependOnTheSpeedUnit)
{
    std::vector<TLine> lines = SteadyLines(400, 20, 80, 120);
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (TLine &l : lines)
        l.Kmh += noise(random);
    Load(lines, 20, SpeedKmh);
    ASSERT_EQ(Smooth(6, 6), TKalmanOutcome::Done);
    const kvo::TRunData kmh = Snapshot(0);
    Load(lines, 20, SpeedMph);
    ASSERT_EQ(Smooth(6, 6), TKalmanOutcome::Done);
    for (int i = 0; i < Count(); i += 37) {
        EXPECT_NEAR(Value(ChLatitude, i), kmh.D[ChLatitude][i], 1e-9);
        EXPECT_NEAR(Value(ChLongitude, i), kmh.D[ChLongitude][i], 1e-9);
        EXPECT_NEAR(Value(ChSpeed, i) * 1.609344, kmh.D[ChSpeed][i], 1e-3);
    }
}

TEST_F(KalmanSmoother, RunsWithoutPositionsOnLowerLevels)
{
    std::vector<TLine> lines = SteadyLines(200, 10);
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 2.0);
    for (TLine &l : lines) {
        l.Latitude = 0;
        l.Longitude = 0;
        l.Kmh += noise(random);
    }
    Load(lines, 10);
    const kvo::TRunData before = Snapshot(0);
    // Level 1 less 2 is level 0: the noisy speeds come back unchanged.
    TKalmanSmoother smoother(*Model);
    TNullProgress progress;
    ASSERT_EQ(smoother.Run({1, 1, true, true}, progress), TKalmanOutcome::Done);
    EXPECT_TRUE(smoother.PositionMissing());
    for (int i = 0; i < Count(); ++i) {
        EXPECT_EQ(Value(ChLatitude, i), 0.0);
        EXPECT_EQ(Value(ChLongitude, i), 0.0);
        EXPECT_NEAR(Value(ChSpeed, i), before.D[ChSpeed][i], 1e-6) << i;
    }
}

TEST_F(KalmanSmoother, EachDirectionStartsFromItsOwnEnd)
{
    Load(SteadyLines(500, 10, 60, 10), 10);
    const kvo::TRunData before = Snapshot(0);
    const double first = before.D[ChLatitude][0], last = before.D[ChLatitude][499];
    // A metre is 1/1853 of a minute.
    ASSERT_EQ(Smooth(8, 8, true, false), TKalmanOutcome::Done);
    EXPECT_NEAR(Value(ChLatitude, 0), first, 1.0 / 1853);
    Load(SteadyLines(500, 10, 60, 10), 10);
    ASSERT_EQ(Smooth(8, 8, false, true), TKalmanOutcome::Done);
    EXPECT_NEAR(Value(ChLatitude, 499), last, 1.0 / 1853);
    EXPECT_NEAR(Value(ChLatitude, 0), first, 1.0 / 1853);
}

TEST_F(KalmanSmoother, ALostFixAtTheEndAPassStartsFromDoesNotStartTheState)
{
    // Without a fix the logger writes latitude and longitude 0, thousands of kilometres from
    // the reference. The update never takes such a sample, so it must not be the state's start
    // either: every real sample comes out as on the clean run, and the lost ones continue the
    // motion (on this straight line: where the vehicle was).
    const std::vector<TLine> lines = SteadyLines(600, 10);
    struct TCase {
        const char *Name;
        bool Forwards, Backwards;
        int LostFrom, LostTo; // both included
    } const cases[] = {
        {"last sample lost, backwards only", false, true, 599, 599},
        {"last three lost, backwards only", false, true, 597, 599},
        {"last sample lost, both directions", true, true, 599, 599},
        {"last three lost, both directions", true, true, 597, 599},
        {"first three lost, forwards only", true, false, 0, 2},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const kvo::TRunData clean = CleanRun(lines, c.Forwards, c.Backwards);
        LosePositions(c.LostFrom, c.LostTo, 2);
        ASSERT_EQ(Smooth(5, 5, c.Forwards, c.Backwards), TKalmanOutcome::Done);
        for (int i = 0; i < Count(); ++i) {
            const double lat = Value(ChLatitude, i), lon = Value(ChLongitude, i);
            if (i >= c.LostFrom && i <= c.LostTo) {
                const TLine &truth = lines[static_cast<size_t>(i)];
                EXPECT_LT(MetresApart(lat, lon, truth.Latitude, truth.Longitude), 1.0) << i;
            } else {
                EXPECT_LT(MetresApart(lat, lon, clean.D[ChLatitude][i], clean.D[ChLongitude][i]),
                          1.0)
                    << i;
                EXPECT_NEAR(Value(ChSpeed, i), clean.D[ChSpeed][i], 0.5) << i;
            }
        }
    }
}

TEST_F(KalmanSmoother, ALostPositionWithSatellitesIsPredictedNotMeasured)
{
    // Loggers report the satellites apart from the position: a sample can come with 8
    // satellites and latitude and longitude 0, thousands of kilometres from the reference.
    // Such a sample has no position to measure; it is predicted as a sample without a fix is,
    // so the real samples come out as on the clean run and the lost ones on the track.
    const std::vector<TLine> lines = SteadyLines(600, 10);
    struct TCase {
        const char *Name;
        bool Forwards, Backwards;
        int LostFrom, LostTo; // both included
        bool SpeedLostToo;    // the logger wrote speed 0 there as well
    } const cases[] = {
        {"one lost, both directions", true, true, 300, 300, false},
        {"three lost, both directions", true, true, 300, 302, false},
        {"one lost, forwards only", true, false, 300, 300, false},
        {"three lost, forwards only", true, false, 300, 302, false},
        {"three lost, backwards only", false, true, 300, 302, false},
        {"three lost with their speed, both directions", true, true, 300, 302, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const kvo::TRunData clean = CleanRun(lines, c.Forwards, c.Backwards);
        LosePositions(c.LostFrom, c.LostTo, 8);
        for (int i = c.LostFrom; i <= c.LostTo && c.SpeedLostToo; ++i)
            Model->StandardChannel.Speed.SetValue(0, i, 0.0);
        ASSERT_EQ(Smooth(5, 5, c.Forwards, c.Backwards), TKalmanOutcome::Done);
        for (int i = 0; i < Count(); ++i) {
            const double lat = Value(ChLatitude, i), lon = Value(ChLongitude, i);
            EXPECT_NEAR(Value(ChSpeed, i), clean.D[ChSpeed][i], 0.5) << i;
            if (i >= c.LostFrom && i <= c.LostTo) {
                const TLine &truth = lines[static_cast<size_t>(i)];
                EXPECT_LT(MetresApart(lat, lon, truth.Latitude, truth.Longitude), 3.0) << i;
            } else {
                EXPECT_LT(MetresApart(lat, lon, clean.D[ChLatitude][i], clean.D[ChLongitude][i]),
                          1.0)
                    << i;
            }
        }
    }
}

TEST_F(KalmanSmoother, ANoisyStraightLineComesOutCloserToTheTruth)
{
    const std::vector<TLine> truth = SteadyLines(3000, 10, 72, 60);
    std::vector<TLine> lines = truth;
    std::mt19937 random(2026);
    std::normal_distribution<double> metres(0.0, 2.0), kmh(0.0, 1.0);
    for (TLine &l : lines) {
        l.Latitude += metres(random) / 1853.3404;
        l.Longitude += metres(random) / 1853.3404;
        l.Kmh += kmh(random);
    }
    Load(lines, 10);
    auto error = [&](int slot) {
        double sum = 0;
        for (size_t i = 0; i < truth.size(); ++i) {
            const double dn = (Value(ChLatitude, static_cast<int>(i), slot) - truth[i].Latitude);
            const double de = (Value(ChLongitude, static_cast<int>(i), slot) - truth[i].Longitude);
            sum += dn * dn + de * de;
        }
        return std::sqrt(sum / static_cast<double>(truth.size()));
    };
    const double input = error(0);
    ASSERT_EQ(Smooth(5, 5), TKalmanOutcome::Done);
    EXPECT_LT(error(0), input * 0.8);
    EXPECT_LT(error(1), input * 0.8);
}

TEST_F(KalmanSmoother, ARunThatDoesNotCompleteChangesNothing)
{
    Load(SteadyLines(5000, 10), 10);
    const kvo::TRunData slot0 = Snapshot(0), slot1 = Snapshot(1);

    TKalmanSmoother smoother(*Model);
    TCancelAfter cancelMidway(3);
    EXPECT_EQ(smoother.Run({5, 5, true, true}, cancelMidway), TKalmanOutcome::Cancelled);
    EXPECT_TRUE(SameRun(Snapshot(0), slot0));
    EXPECT_TRUE(SameRun(Snapshot(1), slot1));

    TNullProgress progress;
    EXPECT_EQ(smoother.Run({5, 5, false, false}, progress), TKalmanOutcome::NoDirection);
    EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Info).size(), 1);
    EXPECT_TRUE(SameRun(Snapshot(0), slot0));
    EXPECT_TRUE(SameRun(Snapshot(1), slot1));
}

TEST_F(KalmanSmoother, AnOverflowedCovarianceIsReportedAndChangesNothing)
{
    // A long stretch without a fix at 1 Hz: the predicted covariance grows until it is no
    // number, and the next sample with a fix cannot be inverted.
    std::vector<TLine> lines = SteadyLines(3000, 1);
    for (size_t i = 50; i < 2950; ++i)
        lines[i].Sats = 1;
    Load(lines, 1);
    const kvo::TRunData slot0 = Snapshot(0), slot1 = Snapshot(1);
    EXPECT_EQ(Smooth(5, 5, true, false), TKalmanOutcome::Singular);
    EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Error).size(), 1);
    EXPECT_TRUE(SameRun(Snapshot(0), slot0));
    EXPECT_TRUE(SameRun(Snapshot(1), slot1));
}

TEST_F(KalmanSmoother, GivesTheNumbersOfTheFull9x9Filter)
{
    // Smoothed files are compared with those of earlier versions: the result must be, bit for
    // bit, that of the 9x9 filter written out step by step.
    std::vector<TLine> lines = SteadyLines(600, 20, 70, 200);
    std::mt19937 random(9);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (size_t i = 0; i < lines.size(); ++i) {
        TLine &l = lines[i];
        l.Kmh += noise(random);
        l.Heading += noise(random);
        l.Latitude += noise(random) / 1853;
        l.Height += noise(random);
        if (i % 97 == 5)
            l.Sats = 2;
    }
    Load(lines, 20);
    const int n = Count();
    const double pi = std::numbers::pi;
    std::vector<std::array<double, 9>> z(static_cast<size_t>(n));
    std::vector<int> sats(static_cast<size_t>(n));
    TKalmanSmoother smoother(*Model);
    TNullProgress progress;
    // The reference point and scale come from the smoother's own preparation.
    ASSERT_EQ(smoother.Run({0, 0, true, false}, progress), TKalmanOutcome::Done);
    Load(lines, 20);
    const double refLat = smoother.ReferenceLatitude(), refLon = smoother.ReferenceLongitude();
    const double scale = smoother.LongitudeScale();
    for (int k = 0; k < n; ++k) {
        const double mps = Value(ChSpeed, k) / 3.6, h = Value(ChHeading, k) * pi / 180;
        z[k] = {(Value(ChLatitude, k) - refLat) * 1853.3404,
                mps * std::cos(h),
                0,
                -(Value(ChLongitude, k) - refLon) * 1853.3404 * scale,
                mps * std::sin(h),
                0,
                Value(ChHeight, k),
                Value(ChVerticalVelocity, k),
                0};
        sats[k] = static_cast<int>(Value(ChSatellites, k));
    }
    const double v = 0.08 * 20, p = 0.05 * 20, dt = 500 / 10000.0;
    TKalmanMatrix r{}, p0{}, q{};
    const double rd[9] = {p, v, v / 10, p, v, v / 10, p, v, v};
    const double qd[9] = {0.000144, 0.1, 0.01, 0.000144, 0.1, 0.01, 1.0, 100.5, 0.001};
    for (int i = 0; i < 9; ++i) {
        r[i][i] = rd[i];
        p0[i][i] = rd[i] * rd[i];
        q[i][i] = qd[i];
    }
    auto transition = [&](double sign) {
        TKalmanMatrix f = KalmanIdentity();
        for (int b = 0; b < 9; b += 3) {
            f[b + 1][b] = sign * dt;
            f[b + 2][b] = sign * dt * dt / 2;
            f[b + 2][b + 1] = sign * dt;
        }
        return f;
    };
    TKalmanMatrix x{};
    x[0] = z[static_cast<size_t>(n - 1)];
    std::vector<std::array<double, 9>> out(static_cast<size_t>(n));
    auto pass = [&](int first, int last, const TKalmanMatrix &f) {
        TKalmanMatrix pm = p0, xp, fp, pp, s, k, e, kp, zm{};
        for (int j = first;; j += first <= last ? 1 : -1) {
            MatrixMultiply(x, f, xp, 0, 8, 8);
            MatrixMultiply(f, pm, fp, 8, 8, 8);
            MatrixTransposeMultiply(f, fp, pp, 8, 8, 8);
            MatrixAdd(pp, q, pp, 8, 8);
            zm[0] = z[static_cast<size_t>(j)];
            zm[0][2] = zm[0][5] = zm[0][8] = 0;
            if (sats[static_cast<size_t>(j)] < 3) {
                x = xp;
                pm = pp;
            } else {
                MatrixAdd(pp, r, s, 8, 8);
                ASSERT_FALSE(MatrixInvert(s, 8));
                MatrixMultiply(pp, s, k, 8, 8, 8);
                MatrixSubtract(zm, xp, e, 0, 8);
                MatrixMultiply(e, k, e, 0, 8, 8);
                MatrixAdd(xp, e, x, 0, 8);
                MatrixMultiply(k, pp, kp, 8, 8, 8);
                MatrixSubtract(pp, kp, pm, 8, 8);
            }
            out[static_cast<size_t>(j)] = x[0];
            if (j == last)
                break;
        }
    };
    pass(n - 1, 0, transition(-1));
    z = out;
    pass(0, n - 1, transition(1));

    ASSERT_EQ(smoother.Run({6, 6, true, true}, progress), TKalmanOutcome::Done);
    for (int k = 0; k < n; ++k) {
        const auto &o = out[static_cast<size_t>(k)];
        ASSERT_EQ(Value(ChLatitude, k), o[0] / 1853.3404 + refLat) << k;
        ASSERT_EQ(Value(ChLongitude, k), -o[3] / (1853.3404 * scale) + refLon) << k;
        ASSERT_EQ(Value(ChSpeed, k), std::min(3.6 * std::sqrt(o[1] * o[1] + o[4] * o[4]), 400.0));
        ASSERT_EQ(Value(ChHeight, k), o[6]) << k;
    }
}

namespace
{
// FNV-1a over every array of a run, its length included: any changed bit of any sample, or an
// array grown, shrunk or emptied, changes it.
uint64_t RunDigest(const kvo::TRunData &run)
{
    uint64_t h = 1469598103934665603ull;
    auto bytes = [&h](const void *data, size_t size) {
        const auto *p = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < size; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    auto array = [&](const auto &a) {
        const uint64_t n = a.size();
        bytes(&n, sizeof n);
        bytes(a.data(), a.size() * sizeof(a[0]));
    };
    for (const auto &a : run.D)
        array(a);
    for (const auto &a : run.F)
        array(a);
    for (const auto &a : run.B)
        array(a);
    for (const auto &a : run.Extra)
        array(a);
    return h;
}
} // namespace

TEST_F(KalmanSmoother, ALongNoisyRunComesOutBitForBitAsItAlwaysHas)
{
    // 100 s of 100 Hz laps of a 1 km circle with metre noise, fix losses and a marked
    // repair, read through the real reader (derived channels and spare entries as after a
    // load). The digests are those of the smoother before its arrays were reworked; smoothed
    // files are compared with older ones, so no bit of either slot may change. The two that
    // run backwards changed once, on purpose: the run ends without a fix, and the backward
    // pass now starts from the last sample with one.
    std::vector<TLine> lines = SteadyLines(10000, 100, 90, 0);
    std::mt19937 random(38);
    std::normal_distribution<double> noise(0.0, 1.0);
    const double radius = 1000.0 / (2 * std::numbers::pi);
    for (size_t i = 0; i < lines.size(); ++i) {
        TLine &l = lines[i];
        const double angle = static_cast<double>(i) * 0.01 * 25.0 / radius;
        l.Latitude = 3000.0 + (radius * std::sin(angle) + noise(random)) / 1853.3404;
        l.Longitude = 60.0 + (radius * std::cos(angle) + noise(random)) / 1191.0;
        l.Kmh = 90.0 + noise(random);
        l.Heading = std::fmod(angle * 180 / std::numbers::pi + 360.0, 360.0);
        l.Height = 100.0 + noise(random);
        l.VerticalKmh = 0.1 * noise(random);
        if (i % 2500 > 2450)
            l.Sats = 2;
    }
    struct TCase {
        const char *Name;
        TKalmanOptions Options;
        int Unit;
        bool NoHeight; // the working copy's height emptied: it must stay empty
        uint64_t Digest;
    } const cases[] = {
        {"both directions", {5, 5, true, true}, SpeedKmh, false, 14520874339979092480ull},
        {"forwards, mph", {7, 3, true, false}, SpeedMph, false, 15719166378375946234ull},
        {"backwards, no height", {2, 8, false, true}, SpeedKnots, true, 698739800996823503ull},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Load(lines, 100, c.Unit);
        Model->StandardChannel.Satellites.SetValue(0, 6789, 0);
        Model->StandardChannel.Bit5Flag.SetValue(0, 6789, 1);
        if (c.NoHeight)
            Model->StandardChannel.Height.Values[0].clear();
        TKalmanSmoother smoother(*Model);
        TNullProgress progress;
        ASSERT_EQ(smoother.Run(c.Options, progress), TKalmanOutcome::Done);
        // The main run is the working copy, every array of it.
        EXPECT_EQ(RunDigest(Snapshot(0)), c.Digest);
        EXPECT_EQ(RunDigest(Snapshot(1)), c.Digest);
    }
}

TEST_F(KalmanSmoother, FillingTheEndHeadingsWhileReadingGivesWhatFillingTheRunFirstGave)
{
    // The filter window no longer writes the standing ends' headings into the run before a
    // filter run; the smoother reads them filled. Both slots must come out as they did.
    auto standingEnds = [](int count, int moveFrom, int moveTo) {
        std::vector<TLine> lines = SteadyLines(count, 10.0);
        for (int i = 0; i < count; ++i) {
            TLine &l = lines[static_cast<size_t>(i)];
            l.Heading = 100.0 + i;
            if (i < moveFrom || i > moveTo) {
                l.Kmh = 0.3 + 0.1 * (i % 4); // creeping: the heading still moves the track
                l.Heading = i % 2 ? 0.0 : 250.0 + i;
            }
        }
        return lines;
    };
    struct TCase {
        const char *Name;
        std::vector<TLine> Lines;
        int ShortHeading; // entries of the heading array cut from its end
        bool Filled;      // the filling changes the result
    } const cases[] = {
        {"standing at both ends", standingEnds(300, 30, 250), 0, true},
        {"ends closer than five samples apart", standingEnds(14, 4, 7), 0, true},
        {"heading array shorter than the run", standingEnds(300, 30, 250), 40, true},
        {"never moving", standingEnds(50, 60, 70), 0, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto smooth = [&](bool fillFirst, bool fillWhileReading) {
            Load(c.Lines, 10.0);
            TSampleArray<double> &heading = Model->StandardChannel.Heading.Values[0];
            if (c.ShortHeading > 0)
                heading.resize(heading.size() - static_cast<size_t>(c.ShortHeading));
            if (fillFirst)
                FillEndHeadings(*Model);
            TKalmanSmoother smoother(*Model);
            TNullProgress progress;
            EXPECT_EQ(smoother.Run({5, 5, true, true, fillWhileReading}, progress),
                      TKalmanOutcome::Done);
            return std::pair{RunDigest(Snapshot(0)), RunDigest(Snapshot(1))};
        };
        const auto written = smooth(true, false);
        EXPECT_EQ(smooth(false, true), written);
        EXPECT_EQ(smooth(false, false) != written, c.Filled);
    }
}
