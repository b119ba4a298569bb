// What the cells of a line show: distances, between-lines statistics, listed times, split names,
// and channels that must show the quantity their caption names.
#include "ReportFixture.h"

#include "core/model/GlobalVariables.h"
#include "report/ReportTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

TEST(SpeedStart, DistanceStartsWithThePartOfTheStepAfterTheCrossing)
{
    // 98 -> 101 km/h at 10 Hz crosses 100 one third of the step before the sample.
    TReportRig rig;
    rig.Conditions.StartSpeedOn = true;
    rig.Conditions.StartSpeed = 100;
    rig.Conditions.StartIncreasing = true;
    rig.ScanSpeeds({90, 92, 94, 96, 98, 101}, 10);
    ASSERT_TRUE(rig.Engine.Data.TestInProgress);
    const double step = (98.0 + 101.0) / 2.0 / 3.6 / 10.0;
    EXPECT_NEAR(rig.Engine.Data.TestDistance, step / 3.0, 1e-9);
    EXPECT_NEAR(rig.Engine.Data.TestStartTime, 0.5 - (1.0 / 3.0) / 10.0, 1e-12);
}

// At 3 km/h a sample at 10 Hz, a start at 10 km/h rising is crossed 2/3 of the step before the
// start sample (12 km/h, 0.067 s into the test); one at 50 km/h falling likewise before 48 km/h.
// What is passed in that part of the step comes after the start and has its line; the start's
// own speed was passed before the test began and has none. From 10 km/h at 30 km/h a second,
// 0.1 m is driven at 0.033 s and 0.3 m at 0.095 s; the start sample lies at 0.19 m.
TEST(SpeedStart, ListedLinesBetweenTheCrossingAndTheStartSampleAreWritten)
{
    const struct {
        const char *Name;
        bool Falling;
        double Speed;    // listed speed, or 0
        double Distance; // listed distance, or 0
        double Time;     // of the one line, or -1 for none
        double Within;
    } cases[] = {
        {"just above the start speed", false, 11, 0, 0.033, 0.005},
        {"at the start sample's speed", false, 12, 0, 0.067, 0.005},
        {"in the first step after the start sample", false, 13, 0, 0.1, 0.005},
        {"several steps on", false, 27, 0, 0.567, 0.005},
        {"at the start speed", false, 10, 0, -1, 0},
        {"just below a falling start", true, 49, 0, 0.033, 0.005},
        {"at a falling start sample's speed", true, 48, 0, 0.067, 0.005},
        {"in a falling start's first step after it", true, 47, 0, 0.1, 0.005},
        {"at a falling start's speed", true, 50, 0, -1, 0},
        {"a distance short of the start sample", false, 0, 0.1, 0.033, 0.01},
        {"a distance in the first step after it", false, 0, 0.3, 0.095, 0.01},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        TTestConditions &c = rig.Conditions;
        if (k.Falling)
            SpeedToSpeed(c, 50, 5);
        else
            SpeedToSpeed(c, 10, 60);
        c.LineSpeeds = {k.Speed, 0, 0, 0};
        c.LineDistances = {k.Distance, 0, 0, 0};
        rig.ScanSpeeds(k.Falling ? Ramp(60, 0, 3, 5, 5) : Ramp(0, 60, 3, 3, 5), 10);
        const QString all = rig.Rows().join('\n');
        const bool bySpeed = k.Speed != 0.0;
        const auto lines = RowsWith(rig, T(bySpeed ? "IDS_SPEED_LINE" : "IDS_DISTANCE_LINE"));
        if (k.Time < 0) {
            EXPECT_TRUE(lines.empty()) << all.toStdString();
            continue;
        }
        EXPECT_EQ(lines.size(), 1u) << all.toStdString();
        if (lines.size() != 1)
            continue;
        EXPECT_NEAR(rig.Cell(lines[0], 2).toDouble(), k.Time, k.Within) << all.toStdString();
        EXPECT_EQ(rig.Cell(lines[0], bySpeed ? 3 : 4),
                  QString::number(bySpeed ? k.Speed : k.Distance, 'f', 2));
    }
}

// A test started at once has no trigger edge before its first sample, so its distance counts
// from that sample. A trigger start still counts the part of the step after its edge, less the
// logger's delay: with event time 0 at 10 Hz that is one step at 36 km/h (1.00 m) less 0.25 m.
TEST(ImmediateStart, DistanceStartsAtZero)
{
    const struct {
        const char *Name;
        bool Trigger;
        std::vector<double> Speeds;
        const char *Distance;
    } cases[] = {
        {"steady 36 km/h", false, std::vector<double>(30, 36.0), "10.00"},
        {"30 to 40 km/h in a second", false, Ramp(30, 40, 1, 1, 20), "9.72"},
        {"trigger start", true, std::vector<double>(30, 36.0), "10.75"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        TimedTests(rig.Conditions, 1);
        rig.Conditions.ContinuousTesting = false;
        auto samples = SpeedRun(k.Speeds, 10);
        if (k.Trigger) {
            rig.Conditions.StartImmediately = false;
            rig.Conditions.StartTriggerOn = true;
            for (size_t i = 5; i < samples.size(); ++i)
                samples[i].Trigger = true;
        }
        rig.Scan(samples, 10);
        const auto ends = RowsWith(rig, T("IDS_TIME_END"));
        ASSERT_EQ(ends.size(), 1u) << rig.Rows().join('\n').toStdString();
        EXPECT_EQ(rig.Cell(ends[0], 2), QStringLiteral("1.00"));
        EXPECT_EQ(rig.Cell(ends[0], 4), QLatin1String(k.Distance));
    }
}

// A Delta speed column takes the step from the previous row's speed, not from the maximum
// another speed column of that row showed.
TEST(SpeedColumns, DeltaStepsFromTheRowsSpeedWhateverTheOtherColumnsShow)
{
    TReportRig rig;
    rig.SetColumns({ColLabel, ColSpeed, ColSpeed, 0, 0});
    rig.Engine.Table.Columns[1].Delta = true;
    rig.Engine.Table.Columns[2].Max = true;
    TTestConditions &c = rig.Conditions;
    SpeedToSpeed(c, 0, 100);
    c.LineSpeedOn = true;
    c.LineSpeedStep = 20;
    // +3.5 km/h a sample: each line's sample lies above the line's speed.
    rig.ScanSpeeds(Ramp(0, 120, 3.5, 5, 5), 10);
    const auto lines = RowsWith(rig, T("IDS_SPEED_LINE"));
    ASSERT_EQ(lines.size(), 4u) << rig.Rows().join("\n").toStdString();
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(rig.Cell(lines[i], 2).toDouble(), 20.0 * double(i + 1)) << "the maximum so far";
        if (i > 0)
            EXPECT_EQ(rig.Cell(lines[i], 1), QStringLiteral("20.00"));
    }
}

TEST(AverageBetweenLines, AConstantShowsItselfOnTheFirstLine)
{
    auto samples = SpeedRun(std::vector<double>(40, 30.0), 10);
    for (auto &s : samples)
        s.Channels[0] = 50.0;
    TReportRig rig;
    rig.SetColumns({ColLabel, ColRun, ColTime, 43});
    rig.Engine.Table.Columns[3].AvgBetween = true;
    TimedTests(rig.Conditions, 3);
    rig.Conditions.ContinuousTesting = false;
    rig.Conditions.LineTimeOn = true;
    rig.Conditions.LineTimeStep = 1;
    rig.Scan(samples, 10);
    const auto lines = RowsWith(rig, T("IDS_TIME_LINE"));
    ASSERT_EQ(lines.size(), 2u) << rig.Rows().join('\n').toStdString();
    for (int r : lines)
        EXPECT_EQ(rig.Cell(r, 3), QStringLiteral("50.00")) << r;
    const auto starts = RowsWith(rig, T("IDS_START"));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(rig.Cell(starts[0], 3), QStringLiteral("0.00"));
}

TEST(ListedTimes, ATimeInsideTheFirstIntervalFiresInEveryTest)
{
    TReportRig rig;
    TimedTests(rig.Conditions, 1);
    rig.Conditions.LineTimes = {0.05, 0, 0, 0};
    rig.ScanSpeeds(std::vector<double>(40, 30.0), 10);
    const auto starts = RowsWith(rig, T("IDS_START"));
    ASSERT_GE(starts.size(), 3u);
    EXPECT_EQ(RowsWith(rig, T("IDS_TIME_LINE")).size(), starts.size())
        << rig.Rows().join('\n').toStdString();
}

TEST(ListedTimes, TwoSecondsAtTenHertzFiresOnTheTwentiethSample)
{
    TReportRig rig;
    TimedTests(rig.Conditions, 3);
    rig.Conditions.ContinuousTesting = false;
    rig.Conditions.LineTimes = {2.0, 0, 0, 0};
    rig.ScanSpeeds(std::vector<double>(40, 30.0), 10);
    const auto lines = RowsWith(rig, T("IDS_TIME_LINE"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(rig.Cell(lines[0], 2), QStringLiteral("2.00"));
}

// A time line falls between samples; its speed and distance are taken where it falls, and so
// is its time. At +1 km/h a sample (10 Hz) from 30 km/h, 0.15 s in is 31.50 km/h.
TEST(TimeLines, ShowTheTimeTheirSpeedAndDistanceAreAt)
{
    const struct {
        const char *Name;
        double Step;
        double Listed;
        double End;
        const char *Lines; // time@speed
    } cases[] = {
        {"every 0.15 s", 0.15, 0, 1,
         "0.15@31.50 0.30@33.00 0.45@34.50 0.60@36.00 0.75@37.50 0.90@39.00"},
        {"listed 2.05 s", 0, 2.05, 3, "2.05@50.50"},
        // Two lines fall in each step: each is taken inside the step it falls in, none waits
        // for a later sample. The step that ends the test holds 0.45 s, and the end is 0.50 s.
        {"every 0.05 s, shorter than a step", 0.05, 0, 0.5,
         "0.05@30.50 0.10@31.00 0.15@31.50 0.20@32.00 0.25@32.50 0.30@33.00 0.35@33.50 "
         "0.40@34.00 0.45@34.50"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        TimedTests(rig.Conditions, k.End);
        rig.Conditions.ContinuousTesting = false;
        rig.Conditions.LineTimeOn = k.Step != 0.0;
        rig.Conditions.LineTimeStep = k.Step;
        rig.Conditions.LineTimes = {k.Listed, 0, 0, 0};
        rig.ScanSpeeds(Ramp(30, 70, 1, 1, 20), 10);
        QStringList lines;
        for (int r : RowsWith(rig, T("IDS_TIME_LINE")))
            lines << rig.Cell(r, 2) + QLatin1Char('@') + rig.Cell(r, 3);
        EXPECT_EQ(lines.join(QLatin1Char(' ')).toStdString(), k.Lines);
    }
}

// A speed start begins where the speed was crossed, between two samples; an end on a sample
// counts its time from there, as its distance does. 30.5 km/h is crossed halfway between the
// samples at 30 and 31 km/h (2.95 s into the file), speeds rising 1 km/h a sample at 10 Hz.
TEST(TimeEnd, AfterASpeedStartCountsFromTheCrossing)
{
    const struct {
        const char *Name;
        bool Gate;
        const char *Time;
        const char *Speed;
    } cases[] = {
        {"time end of 1 s, first reached 1.05 s after the crossing", false, "1.05", "41.00"},
        {"gate crossed at 6.00 s", true, "3.05", "61.00"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        std::vector<double> speeds(20, 20.0);
        for (int i = 0; i < 60; ++i)
            speeds.push_back(21.0 + i);
        auto samples = SpeedRun(speeds, 10);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i].Latitude = i < 60 ? -1 : 1;
        TReportRig rig;
        rig.Engine.Env.GateCrossed = [](int gate, const TGateSegment &s) {
            return gate == 0 && s.PrevLatitude < 0 && s.Latitude >= 0;
        };
        TTestConditions &c = rig.Conditions;
        c.ContinuousTesting = false;
        c.StartSpeedOn = true;
        c.StartSpeed = 30.5;
        c.StartIncreasing = true;
        c.EndTimeOn = !k.Gate;
        c.EndTime = 1.0;
        c.EndCrossStartFinish = k.Gate;
        rig.Scan(samples, 10);
        const auto ends = RowsWith(rig, T(k.Gate ? "IDS_LINE_END" : "IDS_TIME_END"));
        ASSERT_EQ(ends.size(), 1u) << rig.Rows().join('\n').toStdString();
        EXPECT_EQ(rig.Cell(ends[0], 2).toStdString(), k.Time);
        EXPECT_EQ(rig.Cell(ends[0], 3).toStdString(), k.Speed);
    }
}

// A line that falls in the step that ends the test, before the end, is written with its own
// value ahead of the end row; one at the end or after it is not. At a steady 146.52 km/h
// (4.07 m a step at 10 Hz) 400 m falls at 9.83 s and 402.34 m at 9.89 s, in the same step; at
// +7 km/h a step from 30 km/h, 95 and 98 km/h both fall between 93 and 100 km/h. A trigger end
// at 3.00 s whose event lies a quarter of a step before its sample ends at 121.08 m: 121 m was
// passed before it, 121.5 m after.
TEST(LinesBeforeTheEnd, ALineInTheEndsStepIsWrittenAheadOfIt)
{
    enum End { Distance, Speed, Time, Trigger };
    const struct {
        const char *Name;
        End Ends;
        std::function<void(TTestConditions &)> Lines;
        const char *Rows; // time@value of the lines, then of the end
    } cases[] = {
        {"distance steps", Distance,
         [](TTestConditions &c) {
             c.LineDistanceOn = true;
             c.LineDistanceStep = 100;
         },
         "2.46@100.00 4.91@200.00 7.37@300.00 9.83@400.00 / 9.89@402.34"},
        {"listed distance", Distance,
         [](TTestConditions &c) {
             c.LineDistances = {400, 0, 0, 0};
         },
         "9.83@400.00 / 9.89@402.34"},
        {"listed distance at the end's", Distance,
         [](TTestConditions &c) {
             c.LineDistances = {402.34, 0, 0, 0};
         },
         "/ 9.89@402.34"},
        {"speed steps", Speed,
         [](TTestConditions &c) {
             c.LineSpeedOn = true;
             c.LineSpeedStep = 19;
         },
         "0.11@38.00 0.39@57.00 0.66@76.00 0.93@95.00 / 0.97@98.00"},
        {"listed speed", Speed,
         [](TTestConditions &c) {
             c.LineSpeeds = {95, 0, 0, 0};
         },
         "0.93@95.00 / 0.97@98.00"},
        {"time steps", Time,
         [](TTestConditions &c) {
             c.LineTimeOn = true;
             c.LineTimeStep = 0.59;
         },
         "0.59 1.18 1.77 2.36 2.95 / 3.00"},
        {"listed time", Time,
         [](TTestConditions &c) {
             c.LineTimes = {2.95, 0, 0, 0};
         },
         "2.95 / 3.00"},
        {"time steps, one at the end's", Time,
         [](TTestConditions &c) {
             c.LineTimeOn = true;
             c.LineTimeStep = 0.75;
         },
         "0.75 1.50 2.25 / 3.00"},
        {"listed distances, trigger end", Trigger,
         [](TTestConditions &c) {
             c.LineDistances = {121, 121.5, 0, 0};
         },
         "2.97@121.00 / 3.00@121.08"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        TTestConditions &c = rig.Conditions;
        c.StartImmediately = true;
        c.ContinuousTesting = false;
        c.EndDistanceOn = k.Ends == Distance;
        c.EndDistance = 402.34;
        c.EndSpeedOn = k.Ends == Speed;
        c.EndSpeed = 98;
        c.EndTimeOn = k.Ends == Time;
        c.EndTime = 3;
        c.EndTriggerOn = k.Ends == Trigger;
        k.Lines(c);
        auto samples = SpeedRun(
            k.Ends == Speed ? Ramp(30, 120, 7, 1, 5) : std::vector<double>(150, 146.52), 10);
        if (k.Ends == Trigger) {
            for (size_t i = 30; i < samples.size(); ++i)
                samples[i].Trigger = true;
            samples[30].EventTime = 11570 * 0.75;
            rig.Engine.Env.TimingConstant = 0;
        }
        rig.Scan(samples, 10);
        const int column = k.Ends == Speed ? 3 : k.Ends == Time ? 2 : 4;
        const QString all = rig.Rows().join('\n');
        QStringList shown;
        for (int r = rig.FirstResultRow() + 1; r < rig.Engine.Table.RowCount(); ++r) {
            if (rig.Cell(r, 0).isEmpty())
                break;
            if (ClassifyLabel(rig.Cell(r, 0)) == TLabelClass::End)
                shown << QStringLiteral("/");
            shown << rig.Cell(r, 2) + (column == 2 ? QString() : '@' + rig.Cell(r, column));
        }
        EXPECT_EQ(shown.join(' ').toStdString(), k.Rows) << all.toStdString();
    }
}

TEST(SplitLines, EachSplitCrossedInOneSampleShowsItsOwnName)
{
    auto samples = SpeedRun(std::vector<double>(40, 50.0), 10);
    for (size_t i = 20; i < samples.size(); ++i)
        samples[i].Latitude = 1;
    TReportRig rig;
    rig.Engine.Env.NumberOfSplits = 2;
    rig.Engine.Env.SplitName = [](int s) { return QStringLiteral("Sector %1").arg(s); };
    rig.Engine.Env.GateCrossed = [](int gate, const TGateSegment &s) {
        return gate >= 1 && gate <= 2 && s.PrevLatitude == 0 && s.Latitude == 1;
    };
    TimedTests(rig.Conditions, 3);
    rig.Conditions.ContinuousTesting = false;
    rig.Conditions.LineCrossSplit = true;
    rig.Scan(samples, 10);
    QStringList names;
    for (const QString &row : rig.Rows())
        if (row.startsWith(QLatin1String("Sector")))
            names << row.section(QLatin1Char('|'), 0, 0);
    EXPECT_EQ(names, QStringList({QStringLiteral("Sector 1"), QStringLiteral("Sector 2")}));
}

TEST(ChannelColumns, YawRateAndSlipAngleShowWhatTheirCaptionsName)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables model(setup);
    const int n = 30;
    TStandardChannel &ch = model.StandardChannel;
    for (auto *c : {&ch.Speed, &ch.Time})
        c->SetSampleCount(0, n);
    ch.Satellites.SetSampleCount(0, n);
    ch.YawRate.SetSampleCount(0, n);
    ch.SlipAngle.SetSampleCount(0, n);
    model.FileData.SetLogRate(0, 10);
    for (int i = 0; i < n; ++i) {
        ch.Speed.SetValue(0, i, 40.0);
        ch.Time.SetValue(0, i, 100000.0 + i / 10.0); // hhmmss.ss, as loaded
        ch.Satellites.SetValue(0, i, 8);
        ch.YawRate.SetValue(0, i, 5.0f);   // deg/s
        ch.SlipAngle.SetValue(0, i, -2.0); // deg
    }
    TReportRig rig;
    rig.SetColumns({ColLabel, ColRun, 29, 30});
    TimedTests(rig.Conditions, 1);
    rig.Conditions.ContinuousTesting = false;
    TModelSampleSource source(model);
    rig.Feed.Reset();
    rig.Feed.Start();
    rig.Feed.ScanFile(source);
    const auto starts = RowsWith(rig, T("IDS_START"));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(rig.Cell(starts[0], 2), QStringLiteral("-2.00")) << "Slip Angle";
    EXPECT_EQ(rig.Cell(starts[0], 3), QStringLiteral("5.00")) << "Yaw Rate";
}

TEST(BetweenLineStatistics, NoCellEverShowsARestartMarker)
{
    // Two lines on one sample: the second reads a maximum, minimum and average that the first
    // restarted. Channel 1 counts the samples; maths channel 1 reads it ("YA").
    for (int type : {43, 17}) {
        SCOPED_TRACE(type == 43 ? "ring channel" : "maths channel");
        auto samples = SpeedRun({0, 0, 0, 3, 6, 9, 12, 15, 18, 41, 45, 45, 45}, 10);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i].Channels[0] = static_cast<double>(i);
        TReportRig rig;
        rig.Engine.Env.Maths[0] = {QStringLiteral("YA"), false, false, 0};
        rig.SetColumns({ColLabel, ColRun, ColTime, type, type, type});
        rig.Engine.Table.Columns[3].MaxBetween = true;
        rig.Engine.Table.Columns[4].MinBetween = true;
        rig.Engine.Table.Columns[5].AvgBetween = true;
        TTestConditions &c = rig.Conditions;
        SpeedToSpeed(c, 0, 100);
        c.LineSpeeds = {20, 30, 0, 0};
        rig.Scan(samples, 10);
        const QString all = rig.Rows().join('\n');
        const auto lines = RowsWith(rig, T("IDS_SPEED_LINE"));
        ASSERT_EQ(lines.size(), 2u) << all.toStdString();
        auto shown = [&](int r) {
            return (rig.Cell(r, 3) + '/' + rig.Cell(r, 4) + '/' + rig.Cell(r, 5)).toStdString();
        };
        // The start line read the first minimum (sample 3); the first line sees samples 4..9.
        EXPECT_EQ(shown(lines[0]), "9.00/4.00/6.50") << all.toStdString();
        // Nothing was sampled since: the line's own sample stands for all three.
        EXPECT_EQ(shown(lines[1]), "9.00/9.00/9.00") << all.toStdString();
    }
}

// A Delta time column measures each test's first line from that test's start, not from the
// previous test's last line.
TEST(TimeColumn, DeltaRestartsAtEachTestStart)
{
    const struct {
        bool Lines;
        const char *Label;
        const char *Step;
    } cases[] = {{false, "IDS_TIME_END", "1.00"},
                 {true, "IDS_TIME_LINE", "0.50"},
                 {true, "IDS_TIME_END", "0.50"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << k.Label << (k.Lines ? " with lines" : ""));
        TReportRig rig;
        TimedTests(rig.Conditions, 1.0);
        rig.Conditions.LineTimeOn = k.Lines;
        rig.Conditions.LineTimeStep = 0.5;
        rig.SetColumns({ColLabel, ColTime, ColTime});
        rig.Engine.Table.Columns[2].Delta = true;
        rig.ScanSpeeds(std::vector<double>(40, 50.0), 10);
        const auto rows = RowsWith(rig, T(k.Label));
        ASSERT_GE(rows.size(), 3u) << rig.Rows().join('\n').toStdString();
        for (int r : rows)
            EXPECT_EQ(rig.Cell(r, 2), QString::fromLatin1(k.Step))
                << rig.Rows().join('\n').toStdString();
    }
}

// A test withdrawn on the sample after its start leaves nothing behind: the next test's start
// sample counts in its statistics as it would after a clean start.
TEST(RunStatistics, StartSampleCountsAfterAWithdrawnTest)
{
    for (bool withdrawn : {false, true}) {
        SCOPED_TRACE(withdrawn ? "after a withdrawn test" : "first test");
        TReportRig rig;
        SpeedToSpeed(rig.Conditions, 20.0, 60.0);
        rig.SetColumns({ColLabel, ColSpeed, ColSpeed, ColSpeed});
        rig.Engine.Table.Columns[2].Min = true;
        rig.Engine.Table.Columns[3].AvgFromStart = true;
        std::vector<double> v(6, 10.0);
        if (withdrawn) {
            // Crosses 20 km/h rising, then falls away on the next sample.
            for (double s : {21.0, 18.0, 17.0, 16.0, 15.0, 14.0, 13.0, 12.0, 11.0, 10.0})
                v.push_back(s);
        }
        for (double s = 12; s <= 70; s += 2)
            v.push_back(s);
        v.insert(v.end(), 10, 70.0);
        rig.ScanSpeeds(v, 10);
        const auto starts = RowsWith(rig, T("IDS_SPEED_START"));
        const auto ends = RowsWith(rig, T("IDS_SPEED_END"));
        ASSERT_FALSE(starts.empty());
        ASSERT_EQ(ends.size(), 1u) << rig.Rows().join('\n').toStdString();
        const QString all = rig.Rows().join('\n');
        EXPECT_EQ(rig.Cell(starts.back(), 3), QStringLiteral("22.00")) << all.toStdString();
        EXPECT_EQ(rig.Cell(ends[0], 2), QStringLiteral("22.00")) << all.toStdString();
        EXPECT_EQ(rig.Cell(ends[0], 3), QStringLiteral("41.00")) << all.toStdString();
    }
}

// A maths channel that is the speed ("C") has the speed's statistics: the start sample counts
// once in its maximum, minimum and averages, as it does in the speed column's. A timed test at
// a steady 50 km/h averages 50 from its start line on; a stop from 100 started on the sample at
// 95 has 95 for its top speed.
TEST(RunStatistics, TheStartSampleCountsInAMathsChannelAsInTheSpeed)
{
    enum Stat { Max, Min, AvgFromStart, AvgBetween };
    const struct {
        const char *Name;
        bool Timed, HideStartLine;
        Stat Statistic;
        const char *EndValue;
    } cases[] = {
        {"steady 50, average from start", true, false, AvgFromStart, "50.00"},
        {"steady 50, minimum", true, false, Min, "50.00"},
        {"stop from 100, maximum", false, false, Max, "95.00"},
        {"stop from 100, average from start", false, false, AvgFromStart, nullptr},
        {"stop from 100, start line hidden, average between", false, true, AvgBetween, nullptr},
    };
    constexpr int kSpeed = 1, kMaths = 2;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        rig.Engine.Env.Maths[0] = {QStringLiteral("C"), false, false, 0};
        rig.SetColumns({ColLabel, ColSpeed, 17});
        for (int column : {kSpeed, kMaths}) {
            TColumnData &col = rig.Engine.Table.Columns[static_cast<size_t>(column)];
            col.Max = k.Statistic == Max;
            col.Min = k.Statistic == Min;
            col.AvgFromStart = k.Statistic == AvgFromStart;
            col.AvgBetween = k.Statistic == AvgBetween;
        }
        TTestConditions &c = rig.Conditions;
        if (k.Timed) {
            TimedTests(c, 2);
            c.ContinuousTesting = false;
        } else {
            SpeedToSpeed(c, 100, 0);
        }
        c.HideStartLine = k.HideStartLine;
        rig.ScanSpeeds(k.Timed ? std::vector<double>(40, 50.0) : Ramp(100, 0, 5, 10, 10), 10);

        const std::string all = rig.Rows().join('\n').toStdString();
        const auto starts = RowsWith(rig, T(k.Timed ? "IDS_START" : "IDS_SPEED_START"));
        const auto ends = RowsWith(rig, T(k.Timed ? "IDS_TIME_END" : "IDS_SPEED_END"));
        ASSERT_EQ(ends.size(), 1u) << all;
        ASSERT_EQ(starts.size(), k.HideStartLine ? 0u : 1u) << all;
        for (int row : {starts.empty() ? -1 : starts[0], ends[0]}) {
            if (row >= 0) {
                EXPECT_EQ(rig.Cell(row, kMaths).toStdString(), rig.Cell(row, kSpeed).toStdString())
                    << "row " << row << '\n'
                    << all;
            }
        }
        if (k.EndValue) {
            EXPECT_EQ(rig.Cell(ends[0], kMaths).toStdString(), k.EndValue) << all;
        }
    }
}

// One 3 s test with a time line every second, the lines computed but hidden; maths channel 1
// is the speed ("C").
namespace
{
void OneTestWithHiddenTimeLines(TReportRig &rig)
{
    rig.Engine.Env.Maths[0] = {QStringLiteral("C"), false, false, 0};
    TimedTests(rig.Conditions, 3);
    rig.Conditions.ContinuousTesting = false;
    rig.Conditions.LineTimeOn = true;
    rig.Conditions.LineTimeStep = 1;
    rig.Conditions.HideLineLines = true;
}
} // namespace

// Hidden lines are still computed but never shown: the average on the next shown row covers
// every sample since the last shown row, not the samples since the hidden line spread over
// that longer count.
TEST(AverageBetweenLines, HiddenLinesDoNotDiluteTheAverage)
{
    for (int type : {43, 17}) {
        SCOPED_TRACE(type == 43 ? "ring channel" : "maths channel");
        auto samples = SpeedRun(std::vector<double>(40, 50.0), 10);
        for (auto &s : samples)
            s.Channels[0] = 50.0;
        TReportRig rig;
        rig.SetColumns({ColLabel, ColRun, ColTime, type});
        rig.Engine.Table.Columns[3].AvgBetween = true;
        OneTestWithHiddenTimeLines(rig);
        rig.Scan(samples, 10);
        const auto ends = RowsWith(rig, T("IDS_TIME_END"));
        ASSERT_EQ(ends.size(), 1u) << rig.Rows().join('\n').toStdString();
        EXPECT_TRUE(RowsWith(rig, T("IDS_TIME_LINE")).empty());
        EXPECT_EQ(rig.Cell(ends[0], 3).toStdString(), "50.00")
            << rig.Rows().join('\n').toStdString();
    }
}

// A Delta column steps from the last row the user sees. With the time lines hidden, the end row
// of a 3 s test shows its change since the start row, whichever quantity the column holds.
TEST(DeltaColumns, HiddenLinesKeepTheLastShownBase)
{
    const struct {
        const char *Name;
        int Type;
    } cases[] = {{"time", ColTime},
                 {"channel", 43},
                 {"maths", 17},
                 {"distance", ColDistance},
                 {"speed", ColSpeed}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        // Speed and channel 1 rise one step a sample, so every quantity changes between lines.
        auto samples = SpeedRun(Ramp(36, 76, 1, 1, 1), 10);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i].Channels[0] = static_cast<double>(i);
        TReportRig rig;
        rig.SetColumns({ColLabel, k.Type, k.Type, 0, 0});
        rig.Engine.Table.Columns[2].Delta = true;
        OneTestWithHiddenTimeLines(rig);
        rig.Scan(samples, 10);
        const QString all = rig.Rows().join('\n');
        const auto starts = RowsWith(rig, T("IDS_START"));
        const auto ends = RowsWith(rig, T("IDS_TIME_END"));
        ASSERT_EQ(starts.size(), 1u) << all.toStdString();
        ASSERT_EQ(ends.size(), 1u) << all.toStdString();
        const double change = rig.Cell(ends[0], 1).toDouble() - rig.Cell(starts[0], 1).toDouble();
        EXPECT_GT(change, 1.0) << all.toStdString();
        EXPECT_EQ(rig.Cell(ends[0], 2).toStdString(), QString::number(change, 'f', 2).toStdString())
            << all.toStdString();
    }
}

// A Delta distance or speed column measures each test's first line from that test's start,
// hidden or not, whatever row stands above the line: 0.5 s at 10 Hz is 5 m at 36 km/h, and
// 5 km/h at +1 km/h a sample (an offset on the column makes no difference to a change).
TEST(DeltaColumns, DistanceAndSpeedRestartAtEachHiddenStart)
{
    const struct {
        const char *Name;
        int Column;
        bool HideStart;
        bool NoBlank;
        double Offset;
    } cases[] = {{"distance, hidden start, no blank rows", ColDistance, true, true, 0.0},
                 {"distance, hidden start, blank rows", ColDistance, true, false, 0.0},
                 {"distance, shown start with an offset", ColDistance, false, true, 2.0},
                 {"speed, hidden start, no blank rows", ColSpeed, true, true, 0.0},
                 {"speed, hidden start, blank rows", ColSpeed, true, false, 0.0},
                 {"speed, shown start, no blank rows", ColSpeed, false, true, 0.0}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        rig.SetColumns({ColLabel, ColTime, k.Column, k.Column, 0});
        rig.Engine.Table.Columns[3].Delta = true;
        rig.Engine.Table.Columns[3].Offset = k.Offset;
        TimedTests(rig.Conditions, 1.0);
        rig.Conditions.LineTimeOn = true;
        rig.Conditions.LineTimeStep = 0.5;
        rig.Conditions.HideStartLine = k.HideStart;
        rig.Conditions.NoBlankLine = k.NoBlank;
        rig.ScanSpeeds(k.Column == ColSpeed ? Ramp(20, 80, 1, 0, 0) : std::vector<double>(40, 36.0),
                       10);
        const QString all = rig.Rows().join('\n');
        const auto lines = RowsWith(rig, T("IDS_TIME_LINE"));
        const auto ends = RowsWith(rig, T("IDS_TIME_END"));
        ASSERT_GE(lines.size(), 3u) << all.toStdString();
        for (const auto &rows : {lines, ends})
            for (int r : rows)
                EXPECT_EQ(rig.Cell(r, 3).toStdString(), "5.00") << r << "\n" << all.toStdString();
    }
}

// The UTC column shows the time of day as hhmmss.ss; its Delta is the time elapsed, which
// those numbers do not give by subtraction (10:01:00.50 less 10:00:59.50 is 41 as numbers).
// Its Delta, and that of the seconds since midnight, is a second too across midnight.
TEST(UtcColumn, DeltaAcrossAMinuteIsOneSecond)
{
    const struct {
        const char *Name;
        double First; // seconds since midnight of the first sample
    } cases[] = {{"across a minute", 10 * 3600 + 59.5}, {"across midnight", 86400 - 0.5}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        auto samples = SpeedRun(std::vector<double>(40, 36.0), 10);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i].Time = std::fmod(k.First + static_cast<double>(i) / 10.0, 86400.0);
        TReportRig rig;
        rig.SetColumns({ColLabel, ColTime, 9, 9, 36});
        rig.Engine.Table.Columns[3].Delta = true;
        rig.Engine.Table.Columns[4].Delta = true;
        TimedTests(rig.Conditions, 2);
        rig.Conditions.ContinuousTesting = false;
        rig.Conditions.LineTimeOn = true;
        rig.Conditions.LineTimeStep = 1;
        rig.Scan(samples, 10);
        const QString all = rig.Rows().join('\n');
        auto rows = RowsWith(rig, T("IDS_TIME_LINE"));
        const auto ends = RowsWith(rig, T("IDS_TIME_END"));
        rows.insert(rows.end(), ends.begin(), ends.end());
        ASSERT_EQ(rows.size(), 2u) << all.toStdString();
        for (int r : rows)
            for (int column : {3, 4})
                EXPECT_EQ(rig.Cell(r, column).toStdString(), "1.00") << all.toStdString();
    }
}

// A heading's Delta is the turn made since the row above: through north a few degrees either
// way, not most of a circle, and a loop and a quarter between two rows reads 450. The plain
// column beside it keeps the compass reading.
TEST(HeadingColumn, DeltaIsTheTurnMadeSinceTheRowAbove)
{
    const struct {
        const char *Name;
        double First; // heading of the first sample
        double Step;  // turn per sample at 10 Hz, five samples between rows
        const char *Delta;
        const char *HeadingAtEnd;
    } cases[] = {{"right through north", 359.0, 0.4, "2.0", "7.0"},
                 {"left through north", 1.0, -0.4, "-2.0", "353.0"},
                 {"a loop and a quarter", 0.0, 90.0, "450.0", "0.0"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        auto samples = SpeedRun(std::vector<double>(40, 36.0), 10);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i].Heading =
                std::fmod(k.First + k.Step * static_cast<double>(i) + 3600.0, 360.0);
        TReportRig rig;
        rig.SetColumns({ColLabel, ColTime, 6, 6});
        rig.Engine.Table.Columns[3].Delta = true;
        TimedTests(rig.Conditions, 2);
        rig.Conditions.ContinuousTesting = false;
        rig.Conditions.LineTimeOn = true;
        rig.Conditions.LineTimeStep = 0.5;
        rig.Scan(samples, 10);
        const std::string all = rig.Rows().join('\n').toStdString();
        auto rows = RowsWith(rig, T("IDS_TIME_LINE"));
        const auto ends = RowsWith(rig, T("IDS_TIME_END"));
        ASSERT_EQ(ends.size(), 1u) << all;
        rows.push_back(ends[0]);
        ASSERT_EQ(rows.size(), 4u) << all;
        for (int r : rows)
            EXPECT_EQ(rig.Cell(r, 3).toStdString(), k.Delta) << all;
        EXPECT_EQ(rig.Cell(ends[0], 2).toStdString(), k.HeadingAtEnd) << all;
    }
}

// Two trigger-started stops, from 100 km/h at 8 m/s² (event time 0.03 s) and from 80 km/h at
// 5 m/s² (0.05 s). A per-test value with Delta shows its change since the row above it in its
// column, before the multiplier and offset: on the second stop's end row for the values written
// at ends only, on its start row for those written at starts too (trigger speed and Vmax hold
// still within a stop). The change is checked against the plain column beside it and, where it
// follows from the stops alone, against its worked value.
TEST(DeltaColumns, PerTestValuesShowTheChangeFromTheStopBefore)
{
    const struct {
        const char *Name;
        int Type;
        const char *Row;
        const char *Change; // empty: only as the plain column's change
        double Multiplier;
        double Offset;
    } cases[] = {
        {"MFDD", ColMFDD, "IDS_SPEED_END", "-3.00", 1.0, 0.0},
        {"MFDD scaled", ColMFDD, "IDS_SPEED_END", "-5.00", 2.0, 1.0},
        {"corrected distance", ColCorrected, "IDS_SPEED_END", "", 1.0, 0.0},
        {"trigger event time", 16, "IDS_TRIGGER_START", "0.0200", 1.0, 0.0},
        {"trigger speed", 25, "IDS_TRIGGER_START", "-20.00", 1.0, 0.0},
        {"average longitudinal acceleration", 26, "IDS_SPEED_END", "", 1.0, 0.0},
        {"Vmax", 27, "IDS_TRIGGER_START", "-20.00", 1.0, 0.0},
        {"Vmax in m/s", 27, "IDS_TRIGGER_START", "-5.56", 1.0 / 3.6, 0.0},
    };
    std::vector<TReportSample> samples;
    for (const auto &[from, perSample, eventTime] :
         {std::tuple{100.0, 2.88, 0.03}, std::tuple{80.0, 1.8, 0.05}}) {
        std::vector<double> v(10, from);
        const size_t braking = v.size();
        for (double s = from - perSample; s > 0.0; s -= perSample)
            v.push_back(s);
        const size_t stopped = v.size();
        v.resize(stopped + 30, 0.0);
        auto stop = SpeedRun(v, 10);
        for (size_t i = 0; i < stop.size(); ++i) {
            stop[i].Trigger = i + 1 >= braking && i < stopped;
            stop[i].EventTime = eventTime;
        }
        samples.insert(samples.end(), stop.begin(), stop.end());
    }
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i].Time = 36000.0 + static_cast<double>(i) / 10;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        TTestConditions &c = rig.Conditions;
        c.StartTriggerOn = true;
        c.EndSpeedOn = true;
        c.EndSpeed = 0;
        c.MFDDStartPercent = 80;
        c.MFDDEndPercent = 10;
        c.AutoCorrectedStartSpeed = true;
        rig.Engine.Env.LoggerFamily = 1;
        rig.Engine.Env.TimingConstant = 0.0;
        rig.SetColumns({ColLabel, k.Type, k.Type, 0, 0});
        TColumnData &delta = rig.Engine.Table.Columns[2];
        delta.Delta = true;
        delta.Multiplier = k.Multiplier;
        delta.Offset = k.Offset;
        rig.Scan(samples, 10);
        const QString all = rig.Rows().join('\n');
        const auto rows = RowsWith(rig, T(k.Row));
        ASSERT_EQ(rows.size(), 2u) << all.toStdString();
        int above = rows[1] - 1;
        while (above >= rig.FirstResultRow() && rig.Cell(above, 1).isEmpty())
            --above;
        ASSERT_GE(above, rig.FirstResultRow()) << all.toStdString();
        const double plainChange = rig.Cell(rows[1], 1).toDouble() - rig.Cell(above, 1).toDouble();
        EXPECT_NE(plainChange, 0.0) << all.toStdString();
        EXPECT_NEAR(rig.Cell(rows[1], 2).toDouble(), plainChange * k.Multiplier + k.Offset, 0.011)
            << all.toStdString();
        if (*k.Change)
            EXPECT_EQ(rig.Cell(rows[1], 2).toStdString(), k.Change) << all.toStdString();
    }
}

// The maximum and minimum between lines span every sample since the last shown row. In a 3 s
// test with time lines at 1 s and 2 s, a peak before the first line and a dip before the second
// show on those lines, or on the end row when the lines are hidden.
TEST(MaxMinBetweenLines, HiddenLinesDoNotCutTheSpan)
{
    for (int type : {43, 17}) {
        for (bool hidden : {false, true}) {
            SCOPED_TRACE(testing::Message() << (type == 43 ? "ring channel" : "maths channel")
                                            << (hidden ? ", hidden lines" : ", shown lines"));
            auto samples = SpeedRun(std::vector<double>(40, 50.0), 10);
            for (auto &s : samples)
                s.Channels[0] = 50.0;
            // Channel 1 and the speed, which the maths channel reads, peak and dip together.
            for (auto [i, x] : {std::pair{5, 90.0}, std::pair{15, 10.0}})
                samples[i].Channels[0] = samples[i].Velocity = x;
            TReportRig rig;
            // Each statistic twice (as a km/h and an mph column would be): the second column
            // must see the same span as the first, which restarts nothing for it.
            rig.SetColumns({ColLabel, ColTime, type, type, type, type});
            rig.Engine.Table.Columns[2].MaxBetween = true;
            rig.Engine.Table.Columns[3].MinBetween = true;
            rig.Engine.Table.Columns[4].MaxBetween = true;
            rig.Engine.Table.Columns[5].MinBetween = true;
            OneTestWithHiddenTimeLines(rig);
            rig.Conditions.HideLineLines = hidden;
            rig.Scan(samples, 10);
            const QString all = rig.Rows().join('\n');
            const auto lines = RowsWith(rig, T("IDS_TIME_LINE"));
            const auto ends = RowsWith(rig, T("IDS_TIME_END"));
            ASSERT_EQ(lines.size(), hidden ? 0u : 2u) << all.toStdString();
            ASSERT_EQ(ends.size(), 1u) << all.toStdString();
            // Max and min of each shown row after the start, as "max/min".
            for (int first : {2, 4}) {
                QStringList shown;
                for (int r : lines)
                    shown << rig.Cell(r, first) + '/' + rig.Cell(r, first + 1);
                shown << rig.Cell(ends[0], first) + '/' + rig.Cell(ends[0], first + 1);
                EXPECT_EQ(shown.join(' ').toStdString(),
                          hidden ? "90.00/10.00" : "90.00/50.00 50.00/10.00 50.00/50.00")
                    << "columns " << first << " and " << first + 1 << "\n"
                    << all.toStdString();
            }
        }
    }
}

// The status row of the ring holds the satellite count with the trigger (64) on top. A
// satellites column shows the count whatever statistic it takes: with 8 satellites throughout
// and the trigger on for samples 5 to 7, every statistic of every row is 8, never the 72 of a
// triggered sample. The status row itself, shown as a raw channel, keeps its flags.
TEST(SatellitesColumn, StatisticsAreOfTheSatelliteCount)
{
    auto samples = SpeedRun(std::vector<double>(30, 50.0), 10);
    for (size_t i = 5; i <= 7; ++i)
        samples[i].Trigger = true;
    TReportRig rig;
    constexpr int Sats = 10, RawStatus = 43 + rrStatus;
    rig.SetColumns({ColLabel, Sats, Sats, Sats, Sats, Sats, Sats, Sats, Sats, RawStatus});
    auto &cols = rig.Engine.Table.Columns;
    cols[2].Max = true;
    cols[3].Min = true;
    cols[4].MaxBetween = true;
    cols[5].MinBetween = true;
    cols[6].AvgFromStart = true;
    cols[7].AvgBetween = true;
    cols[8].Delta = true;
    cols[9].Max = true;
    TTestConditions &c = rig.Conditions;
    c.StartTriggerOn = true;
    c.ContinuousTesting = false;
    c.EndTimeOn = true;
    c.EndTime = 1;
    c.LineTimeOn = true;
    c.LineTimeStep = 0.2;
    rig.Scan(samples, 10);
    // The start row's average between lines is 0 and its Delta steps from 0, as for any channel.
    const QString start = T("IDS_TRIGGER_START") + "|8|8|8|8|8|8|0|8|72.00";
    const QString line = T("IDS_TIME_LINE") + "|8|8|8|8|8|8|8|0|72.00";
    const QString end = T("IDS_TIME_END") + "|8|8|8|8|8|8|8|0|72.00";
    EXPECT_EQ(rig.Rows().join('\n').toStdString(),
              QStringList({start, line, line, line, line, end}).join('\n').toStdString());
}
