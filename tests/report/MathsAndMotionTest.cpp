// The per-sample integration of speed into distance and acceleration, and the five maths
// channels as the engine evaluates them.
#include "ReportFixture.h"

#include "core/numeric/MathsFunctions.h"
#include "link/LiveValues.h"
#include "report/ReportEnvironment.h"
#include "report/ReportTexts.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Motion, StandstillClampHeadingWrapAndSmoothing)
{
    {
        TReportRig rig;
        rig.ScanSpeeds({0.4, 0.6, 0.6}, 10);
        EXPECT_EQ(rig.Engine.Ring.At(rrVelocity, 0), 0.0);
        EXPECT_EQ(rig.Engine.Ring.At(rrVelocity, 1), 0.6);
    }
    struct Case {
        double From, To, LatAcc;
    };
    // 36 km/h at 10 Hz: 10 m/s turning 2 degrees in 0.1 s.
    const double g = 10.0 * 20.0 * M_PI / 180.0 / 9.8065;
    for (const Case &k : {Case{359, 1, -g}, Case{1, 359, g}}) {
        TReportRig rig;
        auto samples = SpeedRun({36, 36}, 10);
        samples[0].Heading = k.From;
        samples[1].Heading = k.To;
        rig.Scan(samples, 10);
        EXPECT_NEAR(rig.Engine.Data.LatAccInstant, k.LatAcc, 1e-9) << k.From << " to " << k.To;
    }
    {
        // One step of 1 g from rest with smoothing 2 gives 0.5 g.
        TReportRig rig;
        rig.Conditions.AccelSmoothing = 2;
        rig.ScanSpeeds({0, 9.8065 * 3.6 * 0.1}, 10);
        EXPECT_NEAR(rig.Engine.Ring.At(rrLongAcc, 1), 0.5, 1e-12);
    }
}

TEST(Motion, OnlyDuringTheTriggerNothingElseMoves)
{
    for (bool trigger : {false, true}) {
        TReportRig rig;
        rig.Conditions.LinesOnlyDuringTrigger = true;
        auto samples = SpeedRun(std::vector<double>(20, 36.0), 10);
        for (auto &s : samples)
            s.Trigger = trigger;
        rig.Scan(samples, 10);
        EXPECT_EQ(rig.Engine.Data.TestDistance > 0.0, trigger);
    }
}

TEST(MathsChannels, SmoothingAccumulationRateOfChangeAndOrder)
{
    {
        TReportRig rig;
        rig.SetColumns({ColLabel, 17});
        rig.Engine.Env.Maths[0] = {QStringLiteral("C"), false, false, 2};
        rig.ScanSpeeds({0, 0, 0, 100, 100, 100, 100}, 10);
        const auto &h = rig.Engine.Maths[0].History;
        EXPECT_EQ(h[3], 50.0);
        EXPECT_EQ(h[4], 75.0);
        EXPECT_EQ(h[5], 87.5);
    }
    {
        TReportRig rig;
        rig.SetColumns({ColLabel, 17});
        rig.Engine.Env.Maths[0] = {QStringLiteral("ROC C"), true, false, 0};
        rig.ScanSpeeds({0, 10, 30, 30}, 10);
        const auto &h = rig.Engine.Maths[0].History;
        EXPECT_EQ(h[0], 0.0);
        EXPECT_EQ(h[1], 100.0);
        EXPECT_EQ(h[2], 200.0);
    }
    {
        // Counts the samples of each test, restarting at its start.
        TReportRig rig;
        rig.SetColumns({ColLabel, 17});
        rig.Engine.Env.Maths[0] = {QStringLiteral("1"), false, true, 0};
        TimedTests(rig.Conditions, 2);
        rig.ScanSpeeds(std::vector<double>(25, 30.0), 10);
        const auto ends = RowsWith(rig, T("IDS_TIME_END"));
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(rig.Cell(ends[0], 1), QStringLiteral("20.00")) << "samples 1..20 of test 1";
        EXPECT_EQ(rig.Engine.Maths[0].History[24], 3.0) << "test 2 started at sample 21";
    }
    for (bool column : {false, true}) {
        // Formula 2 sees formula 1's result of this sample only when a column shows it.
        TReportRig rig;
        rig.SetColumns({ColLabel, column ? 17 : 18});
        rig.Engine.Env.Maths[0] = {QStringLiteral("C"), false, false, 0};
        rig.Engine.Env.Maths[1] = {QStringLiteral("RA + 1"), false, false, 0};
        rig.ScanSpeeds({40, 40, 40}, 10);
        EXPECT_EQ(rig.Engine.Maths[1].History[1], column ? 41.0 : 1.0) << column;
    }
}

// A rate of change of the heading is a yaw rate: through north its plain difference read the
// turn the long way round (359 to 1 at 10 Hz: -3580 degrees a second), and a start or line on
// the maths channel fired on it.
TEST(MathsChannels, ARateOfChangeOfTheHeadingTurnsTheShortWayRoundNorth)
{
    const double headings[] = {358, 359, 1, 3, 1, 359, 357};
    const double steps[] = {0, 1, 2, 2, -2, -2, -2};
    for (int rate : {10, 100}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        TReportRig rig;
        rig.SetColumns({ColLabel, 17});
        rig.Engine.Env.Maths[0] = {QStringLiteral("ROC D"), true, false, 0};
        auto samples = SpeedRun(std::vector<double>(std::size(headings), 36.0), rate);
        for (size_t i = 0; i < std::size(headings); ++i)
            samples[i].Heading = headings[i];
        rig.Scan(samples, rate);
        const auto &h = rig.Engine.Maths[0].History;
        for (size_t i = 0; i < std::size(headings); ++i)
            EXPECT_NEAR(h[i], steps[i] * rate, 1e-9) << i;
    }
}

// The trigonometric mode is chosen in the maths-channel window and kept in the data model; the
// report computes its columns in that mode, as the graph does when it makes a channel.
TEST(MathsChannels, TrigonometricModeOfTheDataModelRulesTheColumns)
{
    const struct {
        const char *Formula;
        bool Degrees;
        double Expected;
        const char *Cell;
    } cases[] = {
        {"ARCTAN(1)", false, 0.785398, "0.79"},
        {"ARCTAN(1)", true, 45.0, "45.00"},
        {"SIN(PI/2)", false, 1.0, "1.00"},
        {"SIN(30)", true, 0.5, "0.50"},
    };
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables model(setup);
    TMathsFunctions maths(model);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Formula << (c.Degrees ? " in degrees" : " in radians"));
        model.MathsData.UseDegrees = c.Degrees;
        model.MathsData.Formula[0] = QString::fromLatin1(c.Formula);
        TReportRig rig;
        rig.Engine.Env = ReportEnvironmentFor(model, maths);
        rig.Engine.Env.FormulaIdentifiers = TReportRig::Identifiers();
        rig.SetColumns({ColLabel, 17});
        TimedTests(rig.Conditions, 1);
        rig.ScanSpeeds(std::vector<double>(15, 30.0), 10);
        EXPECT_NEAR(rig.Engine.Maths[0].Latest, c.Expected, 1e-3);
        const auto ends = RowsWith(rig, T("IDS_TIME_END"));
        ASSERT_FALSE(ends.empty());
        EXPECT_EQ(rig.Cell(ends[0], 1), QLatin1String(c.Cell));
    }
}

// The live windows' maths channels read the value the report worked out for the sample they
// show; nothing else writes it.
TEST(MathsChannels, EachEvaluatedValueReachesTheLiveWindowsMathsChannel)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables model(setup);
    TMathsFunctions maths(model);
    model.MathsData.Formula[0] = QStringLiteral("C");
    model.MathsData.Formula[1] = QStringLiteral("C * 2");
    TReportRig rig;
    rig.Engine.Env = ReportEnvironmentFor(model, maths);
    rig.Engine.Env.FormulaIdentifiers = TReportRig::Identifiers();
    // The rig brings the speeds; the model's slot 0, which a window's scan reads, is empty.
    rig.Engine.Env.VariableHeld = nullptr;
    rig.SetColumns({ColLabel, 17, 18});
    rig.ScanSpeeds({20, 40, 60}, 10);
    ASSERT_NE(rig.Engine.Maths[0].Latest, 0.0);
    EXPECT_DOUBLE_EQ(model.MathsData.CurrentValue[0], rig.Engine.Maths[0].Latest);
    EXPECT_DOUBLE_EQ(model.MathsData.CurrentValue[1], 2 * rig.Engine.Maths[0].Latest);
}

// A logger of family 1 streams its four analogue inputs after its extra channels, and the
// formulas find them in the variables that follow the stream's extra channels (YA on). Other
// loggers and scanned files keep the extra channels in every Y and Z variable, and the memory
// stores keep their variables however many channels the stream carries.
TEST(MathsChannels, LiveAnalogueInputsOfFamilyOneFollowTheExtraChannels)
{
    struct TCase {
        const char *Formula;
        uint8_t Family;
        int32_t ExtraChannels;
        bool Live;
        double Expected;
    } cases[] = {
        {"YA * 2", 1, 0, true, 5.0}, {"YD", 1, 0, true, 5.5},    {"YE", 1, 0, true, 105.0},
        {"YB", 1, 2, true, 102.0},   {"YC", 1, 2, true, 2.5},    {"YF", 1, 2, true, 5.5},
        {"YG", 1, 2, true, 107.0},   {"ZF", 1, 29, true, 4.5},   {"M1", 1, 29, true, 7.5},
        {"YA", 0, 0, true, 101.0},   {"YA", 1, 0, false, 101.0},
    };
    // Extra channel k reads 100 + k, analogue input k reads 1.5 + k.
    auto samples = SpeedRun(std::vector<double>(20, 30.0), 10);
    for (TReportSample &s : samples) {
        for (size_t k = 0; k < s.Channels.size(); ++k)
            s.Channels[k] = 101.0 + static_cast<double>(k);
        for (size_t k = 0; k < s.Analog.size(); ++k)
            s.Analog[k] = 2.5 + static_cast<double>(k);
    }
    QStringList identifiers = TReportRig::Identifiers();
    if (identifiers.size() == 61) {
        for (int n = 1; n <= 10; ++n)
            identifiers << QStringLiteral("M%1").arg(n);
    }
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Formula << ", family " << int(c.Family) << ", "
                                        << c.ExtraChannels << " channels, live " << c.Live);
        TComms comms;
        comms.CANValueCount = c.ExtraChannels;
        TReportRig rig;
        rig.SetColumns({ColLabel, 17});
        rig.Stores.Store(1).Value = 7.5;
        rig.Engine.Env.FormulaIdentifiers = identifiers;
        rig.Engine.Env.LoggerFamily = c.Family;
        rig.Engine.Env.LiveValues = [&comms] { return &comms; };
        rig.Engine.Env.Maths[0] = {QString::fromLatin1(c.Formula), false, false, 0};
        if (c.Live) {
            rig.Feed.Reset();
            rig.Feed.Start();
            for (const TReportSample &s : samples)
                rig.Feed.LiveSample(s, 10);
        } else {
            rig.Scan(samples, 10);
        }
        ASSERT_GT(rig.Engine.Data.SamplesFed, 0);
        EXPECT_DOUBLE_EQ(rig.Engine.Maths[0].Latest, c.Expected);
    }
}

// The maths window keeps a rate of change's memory store in its quotes ("ROC \"M1\""), as it
// hands it to the report: the report takes it as the store, not as a formula that fails.
TEST(MathsChannels, RateOfChangeOfAQuotedMemoryStore)
{
    QStringList identifiers = TReportRig::Identifiers();
    if (identifiers.size() == 61) {
        for (int n = 1; n <= 10; ++n)
            identifiers << QStringLiteral("M%1").arg(n);
    }
    TReportRig rig;
    QStringList messages;
    rig.Engine.OnMessage = [&messages](const QString &m) { messages << m; };
    rig.SetColumns({ColLabel, 17});
    rig.Stores.Store(1).Value = 7.5;
    rig.Engine.Env.FormulaIdentifiers = identifiers;
    rig.Engine.Env.Maths[0] = {QStringLiteral("ROC \"M1\""), true, false, 0};
    rig.ScanSpeeds({0, 10, 30, 30}, 10);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const auto &h = rig.Engine.Maths[0].History;
    EXPECT_EQ(h[0], 0.0);
    EXPECT_EQ(h[1], 0.0) << "a store that holds still";
}

TEST(TimeEnd, DecreasingWaitsForAFallingSpeed)
{
    TReportRig rig;
    TimedTests(rig.Conditions, 10);
    rig.Conditions.ContinuousTesting = false;
    rig.Conditions.EndDecreasing = true;
    std::vector<double> speeds(120, 50.0);
    const auto down = Ramp(50, 20, 1, 0, 5);
    speeds.insert(speeds.end(), down.begin(), down.end());
    rig.ScanSpeeds(speeds, 10);
    const auto ends = RowsWith(rig, T("IDS_TIME_END"));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(rig.Cell(ends[0], 2), QStringLiteral("12.00"));
}

TEST(DistanceLines, EveryHundredMetresUpToTheEndDistance)
{
    TReportRig rig;
    // Event time 0 and a timing constant of one sample: the start adds no distance.
    rig.Engine.Env.LoggerFamily = 1;
    rig.Engine.Env.TimingConstant = 0.1;
    rig.Conditions.StartImmediately = true;
    rig.Conditions.ContinuousTesting = false;
    rig.Conditions.EndDistanceOn = true;
    rig.Conditions.EndDistance = 300;
    rig.Conditions.LineDistanceOn = true;
    rig.Conditions.LineDistanceStep = 100;
    rig.ScanSpeeds(std::vector<double>(400, 36.0), 10); // 10 m/s
    QStringList distances;
    for (int r : RowsWith(rig, T("IDS_DISTANCE_LINE")))
        distances << rig.Cell(r, 4) + QLatin1Char('@') + rig.Cell(r, 2);
    EXPECT_EQ(distances,
              QStringList({QStringLiteral("100.00@10.00"), QStringLiteral("200.00@20.00")}));
    const auto ends = RowsWith(rig, T("IDS_DISTANCE_END"));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(rig.Cell(ends[0], 4), QStringLiteral("300.00"));
}

TEST(EndLine, HiddenBelowTheChosenTopSpeed)
{
    struct Case {
        double HideBelow, Speed;
        bool Shown;
    };
    for (const Case &k : {Case{0, 70, false}, Case{60, 50, false}, Case{60, 70, true}}) {
        TReportRig rig;
        TimedTests(rig.Conditions, 1);
        rig.Conditions.ContinuousTesting = false;
        rig.Conditions.HideEndLine = true;
        rig.Conditions.HideEndLineSpeed = k.HideBelow;
        rig.ScanSpeeds(std::vector<double>(30, k.Speed), 10);
        EXPECT_EQ(RowsWith(rig, T("IDS_TIME_END")).size(), k.Shown ? 1u : 0u)
            << k.HideBelow << " " << k.Speed;
        EXPECT_TRUE(rig.Engine.Data.TestEnded);
    }
}

TEST(BlankRows, OneBetweenTestsUnlessNoBlankLine)
{
    for (bool noBlank : {false, true}) {
        TReportRig rig;
        TimedTests(rig.Conditions, 1);
        rig.Conditions.NoBlankLine = noBlank;
        rig.ScanSpeeds(std::vector<double>(23, 30.0), 10);
        const QStringList rows = rig.Rows();
        ASSERT_GE(rows.size(), 4);
        EXPECT_EQ(rows[2].isEmpty(), !noBlank) << rows.join('\n').toStdString();
    }
}

TEST(Units, MilesPerHourAndFeetThroughout)
{
    // 10 m/s (22.369 mph) for 10 s: 100 m is 328.08 ft; the speed lines stay in mph.
    TUnitsOfMeasurement units;
    units.SetSpeedUnit(SpeedMph);
    units.SetDistanceUnit(DistanceFeet);
    TReportRig rig;
    rig.Engine.Env.Units = &units;
    rig.Engine.Env.LoggerFamily = 1;
    rig.Engine.Env.TimingConstant = 0.1;
    TimedTests(rig.Conditions, 10);
    rig.Conditions.ContinuousTesting = false;
    // Heights (feet, as the file gives them) climb from 10 to 20 and fall back to 15 by the
    // end: each height column in feet, its maximum and minimum too.
    rig.SetColumns({ColLabel, ColRun, ColTime, ColSpeed, ColDistance, 7, 7, 7});
    rig.Engine.Table.Columns[6].Max = true;
    rig.Engine.Table.Columns[7].Min = true;
    auto samples = SpeedRun(std::vector<double>(120, units.KmhToSpeed(36.0)), 10);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i].Height =
            i <= 50 ? 10.0 + 0.2 * double(i) : std::max(15.0, 30.0 - 0.2 * double(i));
    rig.Scan(samples, 10);
    const auto ends = RowsWith(rig, T("IDS_TIME_END"));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(rig.Cell(ends[0], 3), QStringLiteral("22.37"));
    EXPECT_EQ(rig.Cell(ends[0], 4), QStringLiteral("328.08"));
    EXPECT_EQ(rig.Cell(ends[0], 5), QStringLiteral("15.0"));
    EXPECT_EQ(rig.Cell(ends[0], 6), QStringLiteral("20.0")) << "at most";
    EXPECT_EQ(rig.Cell(ends[0], 7), QStringLiteral("10.0")) << "at least";
}

TEST(EndOfAcceleration, ASecondOfSteadyBrakingAtTwentyHertz)
{
    // Up to 80 km/h, then braking at 0.5 g (0.88 km/h per sample at 20 Hz).
    TReportRig rig;
    rig.Engine.Env.LoggerLogRate = 20;
    rig.Conditions.StartSpeedOn = true;
    rig.Conditions.StartSpeed = 0;
    rig.Conditions.StartIncreasing = true;
    rig.Conditions.EndOfAcceleration = true;
    rig.Conditions.ContinuousTesting = false;
    std::vector<double> speeds = Ramp(0, 80, 1, 5, 10);
    const size_t braking = speeds.size();
    const auto down = Ramp(80, 0, 0.5 * 9.8065 * 3.6 / 20, 0, 10);
    speeds.insert(speeds.end(), down.begin(), down.end());
    auto samples = SpeedRun(speeds, 20);
    rig.Scan(samples, 20);
    const auto ends = RowsWith(rig, T("IDS_ACCEL_END"));
    ASSERT_EQ(ends.size(), 1u) << rig.Rows().join('\n').toStdString();
    const double start = 5 / 20.0; // the first moving sample
    const double brakingAt = static_cast<double>(braking) / 20.0 - start;
    const double endAt = rig.Cell(ends[0], 2).toDouble();
    EXPECT_GE(endAt, brakingAt + 1.0) << "twenty samples below -0.1 g, after the smoothing";
    EXPECT_LT(endAt, brakingAt + 1.5);
}

// Standing starts at 10 Hz: the car pulls away to 34 or 38 km/h and stops at 1 g in under a
// second of smoothed braking, so that test is withdrawn; a tenth or three tenths later it pulls
// away to 100 km/h at 1 km/h a sample and brakes at 2 km/h a sample 10.4 s after its start. That
// test's acceleration ends a second or so into the braking, not where it pulls away.
TEST(EndOfAcceleration, AWithdrawnStopLeavesNoBrakingToTheNextStart)
{
    for (const double top : {34.0, 38.0}) {
        for (const int rest : {1, 3}) {
            SCOPED_TRACE(testing::Message()
                         << "from " << top << " km/h, " << rest << " samples at rest");
            std::vector<double> speeds(10, 0.0);
            const auto away = Ramp(0, top, 1, 0, 0);
            const auto stop = Ramp(away.back(), 0, 9.8065 * 3.6 / 10, 0, rest);
            const auto again = Ramp(0, 100, 1, 0, 5);
            const auto braking = Ramp(100, 0, 2, 0, 10);
            for (const auto *part : {&away, &stop, &again, &braking})
                speeds.insert(speeds.end(), part->begin(), part->end());
            TReportRig rig;
            rig.Conditions.StartSpeedOn = true;
            rig.Conditions.StartSpeed = 0;
            rig.Conditions.EndOfAcceleration = true;
            rig.ScanSpeeds(speeds, 10);

            const std::string rows = rig.Rows().join('\n').toStdString();
            ASSERT_EQ(RowsWith(rig, T("IDS_TEST_RESET")).size(), 1u) << rows;
            const auto ends = RowsWith(rig, T("IDS_ACCEL_END"));
            ASSERT_EQ(ends.size(), 1u) << rows;
            const double endAt = rig.Cell(ends[0], 2).toDouble();
            EXPECT_GE(endAt, 10.4 + 1.0) << rows;
            EXPECT_LT(endAt, 10.4 + 1.5) << rows;
        }
    }
}

// A file scanned beside a logger of another rate (a batch of 20 Hz files while a 10 Hz main run
// is loaded): a rate of change is per second, a second of steady braking and the three
// seconds before a new trigger edge counts are seconds, all of the file's own samples.
TEST(ScannedFileRate, SecondsAreTheScannedFilesOwn)
{
    for (const double logger : {20.0, 10.0, 50.0}) {
        SCOPED_TRACE(testing::Message() << "logger at " << logger << " Hz");
        {
            TReportRig rig;
            rig.SetColumns({ColLabel, 17});
            rig.Engine.Env.Maths[0] = {QStringLiteral("ROC C"), true, false, 0};
            rig.Scan(SpeedRun({0, 10, 30, 30}, 20), 20, logger);
            const auto &h = rig.Engine.Maths[0].History;
            EXPECT_EQ(h[1], 200.0);
            EXPECT_EQ(h[2], 400.0);
        }
        {
            TReportRig rig;
            rig.Conditions.StartSpeedOn = true;
            rig.Conditions.StartSpeed = 0;
            rig.Conditions.StartIncreasing = true;
            rig.Conditions.EndOfAcceleration = true;
            rig.Conditions.ContinuousTesting = false;
            std::vector<double> speeds = Ramp(0, 80, 1, 5, 10);
            const size_t braking = speeds.size();
            const auto down = Ramp(80, 0, 0.5 * 9.8065 * 3.6 / 20, 0, 10);
            speeds.insert(speeds.end(), down.begin(), down.end());
            rig.Scan(SpeedRun(speeds, 20), 20, logger);
            const auto ends = RowsWith(rig, T("IDS_ACCEL_END"));
            ASSERT_EQ(ends.size(), 1u) << rig.Rows().join('\n').toStdString();
            const double brakingAt = static_cast<double>(braking) / 20.0 - 5 / 20.0;
            const double endAt = rig.Cell(ends[0], 2).toDouble();
            EXPECT_GE(endAt, brakingAt + 1.0);
            EXPECT_LT(endAt, brakingAt + 1.5);
        }
        for (const double after : {2.5, 3.5}) {
            // A second trigger edge this many seconds into the test.
            auto samples = SpeedRun(std::vector<double>(240, 80.0), 20);
            samples[20].Trigger = samples[21].Trigger = true;
            samples[20 + static_cast<size_t>(after * 20)].Trigger = true;
            TReportRig rig;
            rig.Conditions.StartTriggerOn = true;
            rig.Conditions.EndDistanceOn = true;
            rig.Conditions.EndDistance = 10000;
            rig.Scan(samples, 20, logger);
            EXPECT_EQ(RowsWith(rig, T("IDS_TEST_RESET")).size(), after > 3.0 ? 1u : 0u) << after;
        }
    }
}

// A formula reading the line's time, distance or speed sees this line's value, whether its
// column stands before or after the column that gives it.
TEST(MathsColumns, SeeTheLinesTimeWhereverTheyStand)
{
    const struct {
        const char *Formula;
        int Source;
    } formulas[] = {{"L", ColTime}, {"M", ColDistance}, {"C", ColSpeed}};
    // Two tests, each starting and ending between two samples.
    std::vector<double> speeds = Ramp(10, 70, 1.5, 5, 5);
    speeds.insert(speeds.end(), speeds.begin(), speeds.end());
    for (const auto &f : formulas) {
        for (bool mathsFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << f.Formula << (mathsFirst ? " before" : " after"));
            TReportRig rig;
            SpeedToSpeed(rig.Conditions, 20.5, 60.5);
            if (mathsFirst)
                rig.SetColumns({17, ColLabel, f.Source});
            else
                rig.SetColumns({ColLabel, f.Source, 17});
            const int maths = mathsFirst ? 0 : 2;
            const int source = mathsFirst ? 2 : 1;
            const int label = mathsFirst ? 1 : 0;
            rig.Engine.Env.Maths[0] = {QString::fromLatin1(f.Formula), false, false, 0};
            rig.ScanSpeeds(speeds, 10);
            int checked = 0;
            for (int r = rig.FirstResultRow(); r < rig.Engine.Table.RowCount(); ++r) {
                const QString l = rig.Cell(r, label);
                if (l != T("IDS_SPEED_START") && l != T("IDS_SPEED_END"))
                    continue;
                ++checked;
                EXPECT_EQ(rig.Cell(r, maths).toDouble(), rig.Cell(r, source).toDouble())
                    << "row " << r << "\n"
                    << rig.Rows().join('\n').toStdString();
            }
            EXPECT_EQ(checked, 4) << "two tests, each a start and an end";
        }
    }
}

// A test's start row shows the test just started: a formula there reads its run number and
// trigger speed, and the distance the row starts from, not the previous test's nor what the car
// rolled between tests; so do the extremes of the test's formulas, which count the start.
TEST(MathsColumns, AStartRowsFormulasReadTheTestJustStarted)
{
    std::vector<double> speeds(20, 0.0);
    std::vector<bool> trigger(speeds.size(), false);
    for (const double top : {116.0, 80.0}) {
        const auto up = Ramp(0, top, 4, 0, 10);
        speeds.insert(speeds.end(), up.begin(), up.end());
        trigger.insert(trigger.end(), up.size(), false);
        const auto down = Ramp(top, 0, 4, 0, 20);
        speeds.insert(speeds.end(), down.begin(), down.end());
        for (size_t i = 0; i < down.size(); ++i)
            trigger.push_back(i < 5);
    }
    auto samples = SpeedRun(speeds, 10);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i].Trigger = trigger[i];

    TReportRig rig;
    constexpr int kTriggerSpeed = 25;
    rig.SetColumns({ColLabel, ColRun, kTriggerSpeed, 17, 18, 19, 20, 21});
    rig.Engine.Table.Columns[6].Max = true;
    rig.Engine.Table.Columns[7].Min = true;
    TTestConditions &c = rig.Conditions;
    c.StartTriggerOn = true;
    c.EndSpeedOn = true;
    c.EndSpeed = 0;
    rig.Engine.Env.Maths[0] = {QStringLiteral("N"), false, false, 0};
    rig.Engine.Env.Maths[1] = {QStringLiteral("T"), false, false, 0};
    rig.Engine.Env.Maths[2] = {QStringLiteral("M"), false, false, 0};
    rig.Engine.Env.Maths[3] = {QStringLiteral("M"), false, false, 0};
    rig.Engine.Env.Maths[4] = {QStringLiteral("N"), false, false, 0};
    rig.Scan(samples, 10);

    const auto starts = RowsWith(rig, T("IDS_TRIGGER_START"));
    ASSERT_EQ(starts.size(), 2u) << rig.Rows().join('\n').toStdString();
    for (const int r : starts) {
        SCOPED_TRACE(testing::Message() << "row " << r << "\n"
                                        << rig.Rows().join('\n').toStdString());
        EXPECT_EQ(rig.Cell(r, 3).toDouble(), rig.Cell(r, 1).toDouble()) << "N, the run";
        EXPECT_EQ(rig.Cell(r, 4).toStdString(), rig.Cell(r, 2).toStdString())
            << "T, the trigger speed";
        EXPECT_EQ(rig.Cell(r, 5).toStdString(), "0.00") << "M, the test's distance";
    }
    const auto ends = RowsWith(rig, T("IDS_SPEED_END"));
    ASSERT_EQ(ends.size(), 2u);
    for (const int r : ends) {
        SCOPED_TRACE(testing::Message() << "row " << r << "\n"
                                        << rig.Rows().join('\n').toStdString());
        EXPECT_EQ(rig.Cell(r, 6).toStdString(), rig.Cell(r, 5).toStdString())
            << "the most M, the distance at the end";
        EXPECT_EQ(rig.Cell(r, 7).toDouble(), rig.Cell(r, 1).toDouble()) << "the least N, the run";
    }
}
