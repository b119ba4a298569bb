// Whole runs through the file feed: each case a small synthetic run at a stated rate, the
// result rows compared with what the test definition says they must show.
#include "ReportFixture.h"

#include "core/numeric/MathsFunctions.h"
#include "report/Conditions.h"
#include "report/ReportEnvironment.h"
#include "report/ReportTexts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// Column indexes of the rig's default layout.
constexpr int kLabel = 0, kRun = 1, kTime = 2, kSpeed = 3, kDistance = 4;

double Number(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    EXPECT_TRUE(ok) << text.toStdString();
    return v;
}
} // namespace

TEST(BrakeTest, MFDDFromTheEightyAndTenPercentCrossings)
{
    // 100 -> 0 km/h at a constant 12.1528 m/s² (0.4375 km/h per sample at 100 Hz): the 80 and
    // 10 km/h crossings lie 20 m apart, so MFDD = (6400 - 100) / (25.92 x 20) = 12.15 m/s².
    // A test started at once takes its reference speeds from the speed it starts at, as one
    // started at a speed does; the MFDD is worked out from the same speeds.
    // At 10 m/s² (3.6 km/h a sample at 10 Hz) from 101.5 km/h, 100 and 99 km/h are both crossed
    // in the step that starts the test at 100: a reference speed crossed there lies that far
    // into the step before the start sample, not at the distance the test started with.
    // A stop measured down to rest (the lower speed 0, taken as 0.50004 km/h) counts as at rest
    // on its first sample under 0.8 km/h: by then it has passed that speed too. At 30 km/h a
    // second (8.33 m/s²) the last moving sample is 0.7 km/h at 10 Hz, and 0.55 after 0.85 at
    // 100 Hz. A reference speed the speed sits on is passed where it leaves it: at a steady
    // 100 km/h held for half a second after a start at once, 100 is left with the first step
    // down, and the MFDD from 100 to 10 km/h is the stop's own.
    const struct {
        const char *Name;
        bool Immediate;
        double Rate;
        std::vector<double> Speeds;
        double FixedStart, FixedEnd; // 0: 80 % and 10 % of the start speed
        double MFDD;
    } cases[] = {
        {"started at 100 km/h", false, 100, Ramp(101, 0, 0.4375, 60, 300), 0, 0, 12.15},
        {"started at once", true, 100, Ramp(100, 0, 0.4375, 1, 300), 0, 0, 12.15},
        {"100 km/h crossed on the start sample", false, 10, Ramp(101.5, 0, 3.6, 20, 30), 100, 10,
         10.0},
        {"99 km/h crossed on the start sample", false, 10, Ramp(101.5, 0, 3.6, 20, 30), 99, 10,
         10.0},
        {"to rest, 10 Hz", false, 10, Ramp(102.7, 0, 3, 20, 30), 80, 0, 8.33},
        {"to rest, 100 Hz", false, 100, Ramp(101.05, 0, 0.3, 60, 300), 80, 0, 8.33},
        {"from the speed it starts at", true, 10, Ramp(100, 0, 3, 5, 30), 100, 10, 8.33},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        rig.SetColumns({ColLabel, ColRun, ColTime, ColSpeed, ColDistance, ColMFDD});
        TTestConditions &c = rig.Conditions;
        if (k.Immediate)
            OneTestToEndSpeed(c, 0);
        else
            SpeedToSpeed(c, 100, 0);
        c.MFDDStartPercent = 80;
        c.MFDDEndPercent = 10;
        c.MFDDStartSpeed = k.FixedStart;
        c.MFDDEndSpeed = k.FixedEnd;
        rig.ScanSpeeds(k.Speeds, k.Rate);

        const auto ends = RowsWith(rig, T("IDS_SPEED_END"));
        ASSERT_EQ(ends.size(), 1u) << rig.Rows().join('\n').toStdString();
        EXPECT_NEAR(Number(rig.Cell(ends[0], 5)), k.MFDD, 0.011);
        const auto starts = RowsWith(rig, T(k.Immediate ? "IDS_START" : "IDS_SPEED_START"));
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(rig.Cell(starts[0], kSpeed), QStringLiteral("100.00"));
        EXPECT_EQ(rig.Cell(starts[0], kTime), QStringLiteral("0"));
    }
}

// Trigger brake tests from 75, 100 and 75 km/h at 10 km/h a second, MFDD between fixed 80 and
// 10 km/h: only the stop from 100 crosses 80 and has an MFDD, (6400 - 100) / (25.92 x 87.5) =
// 2.78 m/s². The others have none to show, neither as 0 nor as the previous stop's figure, and
// the average is the one stop's. A formula reading the MFDD sees no earlier test's either.
TEST(BrakeTest, AStopThatCrossedNoReferenceSpeedHasNoMFDD)
{
    constexpr int kMFDD = 5, kFormula = 6;
    std::vector<TReportSample> samples;
    for (double from : {75.0, 100.0, 75.0}) {
        std::vector<double> speeds = Ramp(0, from, 5, 0, 20);
        const auto braking = Ramp(from, 0, 1, 0, 20);
        speeds.insert(speeds.end(), braking.begin(), braking.end());
        const size_t edge = samples.size() + speeds.size() - braking.size() - 1;
        for (TReportSample &s : SpeedRun(speeds, 10))
            samples.push_back(s);
        for (size_t i = edge; i < samples.size() - 20; ++i)
            samples[i].Trigger = true;
    }
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i].Time = 36000.0 + static_cast<double>(i) / 10;

    TReportRig rig;
    rig.SetColumns({ColLabel, ColRun, ColTime, ColSpeed, ColDistance, ColMFDD, 17});
    rig.Engine.Table.Columns[kMFDD].ColAvg = true;
    rig.Engine.Env.Maths[0].Formula = QStringLiteral("O");
    TTestConditions &c = rig.Conditions;
    c.StartTriggerOn = true;
    c.EndSpeedOn = true;
    c.EndSpeed = 0;
    c.MFDDStartSpeed = 80;
    c.MFDDEndSpeed = 10;
    rig.Scan(samples, 10);

    const QString rows = rig.Rows().join('\n');
    const auto ends = RowsWith(rig, T("IDS_SPEED_END"));
    ASSERT_EQ(ends.size(), 3u) << rows.toStdString();
    const char *mfdd[] = {"", "2.78", ""};
    const char *formula[] = {"0.00", "2.78", "0.00"};
    for (size_t t = 0; t < ends.size(); ++t) {
        SCOPED_TRACE(testing::Message() << "stop " << t + 1 << '\n' << rows.toStdString());
        EXPECT_EQ(rig.Cell(ends[t], kMFDD), QLatin1String(mfdd[t]));
        EXPECT_EQ(rig.Cell(ends[t], kFormula), QLatin1String(formula[t]));
    }
    EXPECT_EQ(rig.Cell(ends[2] + 1, kMFDD), T("IDS_AVG") + QStringLiteral("=2.78"))
        << rows.toStdString();
}

// The same stop, ended on the start/finish line half a second after standstill: a test started
// at a speed or at once has crossed both reference speeds by then, and its MFDD comes from them
// as at a speed end, not from the start speeds only a trigger or line start measures.
TEST(BrakeTest, MFDDAtALineEndFromTheReferenceCrossings)
{
    struct Case {
        const char *Name;
        bool Immediate;
        double FixedStart, FixedEnd; // 0: 80 % and 10 % of the start speed
    };
    const Case cases[] = {
        {"speed start, percentages", false, 0, 0},
        {"speed start, fixed 80/10 km/h", false, 80, 10},
        {"started at once", true, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        rig.SetColumns({ColLabel, ColRun, ColTime, ColSpeed, ColDistance, ColMFDD});
        TTestConditions &c = rig.Conditions;
        if (k.Immediate) {
            c.StartImmediately = true;
            c.ContinuousTesting = false;
        } else {
            c.StartSpeedOn = true;
            c.StartSpeed = 100;
            c.StartDecreasing = true;
        }
        c.EndCrossStartFinish = true;
        c.StartCrossFinish = true; // the end's crossing starts no next test
        c.MFDDStartPercent = 80;
        c.MFDDEndPercent = 10;
        c.MFDDStartSpeed = k.FixedStart;
        c.MFDDEndSpeed = k.FixedEnd;
        const auto speeds =
            k.Immediate ? Ramp(100, 0, 0.4375, 1, 300) : Ramp(101, 0, 0.4375, 60, 300);
        auto samples = SpeedRun(speeds, 100);
        const size_t lineAt = speeds.size() - 250;
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i].Latitude = i == lineAt ? 1 : -1000;
        rig.Engine.Env.GateCrossed = [](int gate, const TGateSegment &s) {
            return gate == 0 && s.PrevLatitude < 0 && s.Latitude >= 0;
        };
        rig.Scan(samples, 100);

        const auto ends = RowsWith(rig, T("IDS_LINE_END"));
        ASSERT_EQ(ends.size(), 1u) << rig.Rows().join('\n').toStdString();
        EXPECT_NEAR(Number(rig.Cell(ends[0], 5)), 12.15, 0.011);
        EXPECT_NEAR(rig.Engine.Data.MFDDValue, 12.15, 0.011) << "what formulas read";
        EXPECT_NEAR(static_cast<double>(rig.Engine.MathsVariables[13]), 12.15, 0.011);
    }
}

TEST(EndSpeedZero, EndsWhereTheStopComesToRest)
{
    struct Case {
        const char *Name;
        std::vector<double> Speeds;
        const char *EndTime; // nullptr: no end
    };
    std::vector<double> stopsEarly = {20, 15, 10, 5, 0};
    stopsEarly.resize(40, 0.0);
    std::vector<double> crawls = {20, 10};
    crawls.resize(40, 0.9);
    std::vector<double> stopsLate = Ramp(20, 0, 1, 0, 20);
    const Case cases[] = {
        {"clamped to 0 after 0.4 s ends there", stopsEarly, "0.40"},
        {"0.9 km/h is not at rest", crawls, nullptr},
        {"coming to rest after 1.9 s ends there", stopsLate, "1.90"},
    };
    for (const Case &k : cases) {
        TReportRig rig;
        OneTestToEndSpeed(rig.Conditions, 0);
        rig.ScanSpeeds(k.Speeds, 10);
        const auto ends = RowsWith(rig, T("IDS_SPEED_END"));
        if (!k.EndTime) {
            EXPECT_TRUE(ends.empty()) << k.Name;
            continue;
        }
        ASSERT_EQ(ends.size(), 1u) << k.Name;
        EXPECT_EQ(rig.Cell(ends[0], kTime), QString::fromLatin1(k.EndTime)) << k.Name;
    }
}

// Brake stops at 1 g (3.53 km/h a sample at 10 Hz) started on the trigger, ended at rest: a
// stop shorter than one and a half seconds ends on its own first sample at 0, not when that
// time is up, and a roll after it is not added. A trigger pressed at standstill still waits.
TEST(EndSpeedZero, AStopEndsOnItsFirstSampleAtRest)
{
    struct Case {
        const char *Name;
        double From;
        int RollOn; // samples at 2 km/h after 3 at rest
        const char *EndTime;
        const char *EndDistance; // nullptr: not checked
    };
    const Case cases[] = {
        {"from 20 km/h", 20, 0, "0.60", "2.00"},
        {"from 30 km/h", 30, 0, "0.90", nullptr},
        {"from 50 km/h", 50, 0, "1.50", nullptr},
        {"from 60 km/h", 60, 0, "1.70", nullptr},
        {"from 20 km/h, then rolls on", 20, 20, "0.60", "2.00"},
        {"pressed at standstill", 0, 0, "1.60", "0.00"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        std::vector<double> speeds(20, k.From);
        const auto braking = Ramp(k.From, 0, 9.8065 * 3.6 / 10, 0, k.RollOn > 0 ? 3 : 40);
        speeds.insert(speeds.end(), braking.begin(), braking.end());
        if (k.RollOn > 0) {
            speeds.insert(speeds.end(), static_cast<size_t>(k.RollOn), 2.0);
            speeds.insert(speeds.end(), 30, 0.0);
        }
        auto samples = SpeedRun(speeds, 10);
        for (size_t i = 19; i < samples.size(); ++i)
            samples[i].Trigger = true;
        TReportRig rig;
        rig.Engine.Env.LoggerFamily = 1;
        TTestConditions &c = rig.Conditions;
        c.StartTriggerOn = true;
        c.EndSpeedOn = true;
        c.EndSpeed = 0;
        c.EndDecreasing = true;
        rig.Scan(samples, 10);

        const auto ends = RowsWith(rig, T("IDS_SPEED_END"));
        ASSERT_EQ(ends.size(), 1u) << rig.Rows().join('\n').toStdString();
        EXPECT_EQ(rig.Cell(ends[0], kTime).toStdString(), k.EndTime);
        if (k.EndDistance)
            EXPECT_EQ(rig.Cell(ends[0], kDistance).toStdString(), k.EndDistance);
    }
}

TEST(EndSpeed, SixtyEitherDirectionNeedsHalfASecond)
{
    struct Case {
        const char *Name;
        std::vector<double> Speeds;
        bool Ends;
    };
    const Case cases[] = {
        {"up after 4 samples", {50, 53, 56, 59, 61, 63, 65, 67, 69, 70, 70, 70}, false},
        {"up after 6 samples", {50, 52, 54, 56, 58, 59, 61, 63, 65, 67, 70, 70}, true},
        {"down at exactly 5 samples", {70, 68, 66, 64, 62, 59, 57, 55, 53, 50, 50, 50}, true},
    };
    for (const Case &k : cases) {
        TReportRig rig;
        OneTestToEndSpeed(rig.Conditions, 60);
        rig.ScanSpeeds(k.Speeds, 10);
        EXPECT_EQ(RowsWith(rig, T("IDS_SPEED_END")).size(), k.Ends ? 1u : 0u) << k.Name;
    }
}

// Trigger tests ended at 50 km/h while decreasing, or after a second, one run after another at
// 10 Hz. A stop from 100 slow enough to end on its time ran above 50; the next, pressed at
// 39 km/h, never did and ends on its time too, not at once on a "Speed End 50.00" it never
// reached. A press at 70 (the speed held before it, or 39 km/h in between) falls through 50
// half a second in.
TEST(EndSpeed, ADecreasingOneIsReachedOnlyFromAboveInTheTestItself)
{
    const struct {
        const char *Name;
        std::vector<double> Presses; // km/h
        std::vector<double> SlowingPerSample;
        std::vector<const char *> Ends; // label id and time of each test's end row
        std::vector<const char *> Times;
    } cases[] = {
        {"below after above",
         {100, 39, 70},
         {1, 1, 4},
         {"IDS_TIME_END", "IDS_TIME_END", "IDS_SPEED_END"},
         {"1.00", "1.00", "0.50"}},
        {"above after below",
         {39, 70},
         {1, 4},
         {"IDS_TIME_END", "IDS_SPEED_END"},
         {"1.00", "0.50"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        std::vector<double> speeds;
        std::vector<size_t> presses;
        for (size_t t = 0; t < k.Presses.size(); ++t) {
            speeds.insert(speeds.end(), 20, k.Presses[t]);
            presses.push_back(speeds.size() - 1);
            const auto slowing = Ramp(k.Presses[t], 0, k.SlowingPerSample[t], 0, 0);
            speeds.insert(speeds.end(), slowing.begin(), slowing.begin() + 20);
        }
        auto samples = SpeedRun(speeds, 10);
        for (size_t press : presses)
            for (size_t i = press; i < press + 3; ++i)
                samples[i].Trigger = true;
        TReportRig rig;
        TTestConditions &c = rig.Conditions;
        c.StartTriggerOn = true;
        c.EndSpeedOn = true;
        c.EndSpeed = 50;
        c.EndDecreasing = true;
        c.EndTimeOn = true;
        c.EndTime = 1;
        rig.Scan(samples, 10);

        const std::string rows = rig.Rows().join('\n').toStdString();
        std::vector<int> ends;
        for (int r = rig.FirstResultRow(); r < rig.Engine.Table.RowCount(); ++r)
            if (rig.Cell(r, kLabel) == T("IDS_SPEED_END") ||
                rig.Cell(r, kLabel) == T("IDS_TIME_END"))
                ends.push_back(r);
        ASSERT_EQ(ends.size(), k.Ends.size()) << rows;
        for (size_t t = 0; t < ends.size(); ++t) {
            SCOPED_TRACE(testing::Message() << "test " << t + 1 << '\n' << rows);
            EXPECT_EQ(rig.Cell(ends[t], kLabel).toStdString(), T(k.Ends[t]).toStdString());
            EXPECT_EQ(rig.Cell(ends[t], kTime).toStdString(), k.Times[t]);
        }
    }
}

// The withdrawn test's last sample writes no line of its own: a line due on it (the end speed
// is a speed line too, and a time line may fall due) would follow the reset, or stand alone
// under the previous test's run number once hidden resets took the test's rows away.
TEST(AndSpeed, ATestThatNeverReachedItIsWithdrawnAtItsEnd)
{
    struct Case {
        const char *Name;
        double SpeedStep, TimeStep;
    };
    const Case cases[] = {{"no lines", 0, 0}, {"speed lines", 10, 0}, {"time lines", 0, 0.1}};
    for (const Case &k : cases) {
        for (bool hide : {false, true}) {
            SCOPED_TRACE(testing::Message() << k.Name << (hide ? ", resets hidden" : ""));
            TReportRig rig;
            TTestConditions &c = rig.Conditions;
            OneTestToEndSpeed(c, 50);
            c.StartAndSpeedOn = true;
            c.StartAndSpeed = 100;
            c.EndDecreasing = true;
            c.HideResets = hide;
            c.LineSpeedOn = k.SpeedStep > 0;
            c.LineSpeedStep = k.SpeedStep;
            c.LineTimeOn = k.TimeStep > 0;
            c.LineTimeStep = k.TimeStep;
            std::vector<double> speeds = Ramp(30, 98, 2, 3, 5);
            const auto down = Ramp(98, 40, 2, 0, 5);
            speeds.insert(speeds.end(), down.begin(), down.end());
            rig.ScanSpeeds(speeds, 10);
            const QStringList rows = rig.Rows();
            const auto resets = RowsWith(rig, T("IDS_TEST_RESET"));
            EXPECT_TRUE(RowsWith(rig, T("IDS_SPEED_END")).empty());
            // After the reset (or, once the withdrawn test's rows went, from the top) the next
            // row written is the start of the test that follows.
            ASSERT_EQ(resets.size(), hide ? 0u : 1u) << rows.join('\n').toStdString();
            int next = hide ? 0 : resets[0] - rig.FirstResultRow() + 1;
            while (next < rows.size() && rows[next].isEmpty())
                ++next;
            ASSERT_LT(next, rows.size());
            EXPECT_EQ(rows[next].section('|', 0, 0), T("IDS_START"))
                << rows.join('\n').toStdString();
        }
    }
}

TEST(StoppedAcceleration, WithdrawnAndHiddenResetsReuseTheRunNumber)
{
    // A standing start to 100 km/h that stops at 60, then one that makes it.
    std::vector<double> speeds(5, 0.0);
    for (auto part : {Ramp(0, 60, 2, 0, 0), Ramp(60, 0, 3, 0, 10), Ramp(0, 110, 2, 0, 5)})
        speeds.insert(speeds.end(), part.begin(), part.end());
    for (bool hide : {false, true}) {
        TReportRig rig;
        TTestConditions &c = rig.Conditions;
        SpeedToSpeed(c, 0, 100);
        c.HideResets = hide;
        rig.ScanSpeeds(speeds, 10);
        const auto ends = RowsWith(rig, T("IDS_SPEED_END"));
        ASSERT_EQ(ends.size(), 1u) << hide;
        EXPECT_EQ(RowsWith(rig, T("IDS_TEST_RESET")).size(), hide ? 0u : 1u);
        EXPECT_EQ(rig.Cell(ends[0], kRun), hide ? QStringLiteral("1") : QStringLiteral("2"));
        EXPECT_EQ(RowsWith(rig, T("IDS_SPEED_START")).size(), hide ? 1u : 2u);
    }
}

TEST(DecelerationRestarted, AHiddenResetRemovesTheStartRowInEveryLayout)
{
    std::vector<double> speeds(10, 105.0);
    for (auto part : {Ramp(105, 90, 1, 0, 0), Ramp(90, 105, 1, 0, 10), Ramp(105, 0, 1, 0, 30)})
        speeds.insert(speeds.end(), part.begin(), part.end());
    for (bool noBlank : {false, true}) {
        TReportRig rig;
        TTestConditions &c = rig.Conditions;
        SpeedToSpeed(c, 100, 0);
        c.HideResets = true;
        c.NoBlankLine = noBlank;
        rig.ScanSpeeds(speeds, 10);
        const auto starts = RowsWith(rig, T("IDS_SPEED_START"));
        EXPECT_EQ(starts.size(), 1u) << "no blank line " << noBlank << "\n"
                                     << rig.Rows().join('\n').toStdString();
        const auto ends = RowsWith(rig, T("IDS_SPEED_END"));
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(rig.Cell(ends[0], kRun), QStringLiteral("1"));
    }
}

TEST(RepeatedTrigger, ANewEdgeAfterThreeSecondsWithdrawsTheTest)
{
    auto samples = SpeedRun(std::vector<double>(120, 80.0), 10);
    samples[10].Trigger = true;
    samples[11].Trigger = true;
    samples[60].Trigger = true; // 5 s later
    TReportRig rig;
    TTestConditions &c = rig.Conditions;
    c.StartTriggerOn = true;
    c.EndDistanceOn = true;
    c.EndDistance = 10000;
    rig.Scan(samples, 10);
    // The edge that withdraws the test starts the next one.
    QStringList labels;
    for (int r = rig.FirstResultRow(); r < 20; ++r)
        if (!rig.Cell(r, kLabel).isEmpty())
            labels << rig.Cell(r, kLabel);
    EXPECT_EQ(labels,
              QStringList({T("IDS_TRIGGER_START"), T("IDS_TEST_RESET"), T("IDS_TRIGGER_START")}));
}

// With speed columns a test writes every line into one row, which advances only at the test's
// end. A withdrawal with hidden resets takes that row whatever withdrew the test: left behind, it
// shows the withdrawn test's start and the column times it had reached (1.50 s from a trigger at
// 90 km/h to 60) as a result, or hands those times to the next test written into the row. Each
// case has a valid stop first, its 110 to 60 (or 100 to 50) km/h at 2 km/h a sample taking
// 2.50 s; it stays as it was, and the next test takes the withdrawn one's run number.
TEST(SpeedColumns, AWithdrawnTestWithHiddenResetsLeavesNoRow)
{
    const auto join = [](std::initializer_list<std::vector<double>> parts) {
        std::vector<double> all;
        for (const auto &p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const QString validStop = T("IDS_SPEED_END") + QStringLiteral("|1|2.50|0.00");
    // Two triggered stops, from 110 and from 90 at the end of a hold there; the second to rest or
    // to a steady 50.
    const size_t first = 19, second = 157;
    const auto toRest =
        join({Ramp(110, 0, 2, 20, 20), Ramp(0, 90, 2, 0, 20), Ramp(90, 0, 2, 0, 20)});
    const auto toFifty =
        join({Ramp(110, 0, 2, 20, 20), Ramp(0, 90, 2, 0, 20), Ramp(90, 50, 2, 0, 50)});
    const auto restarted = join({Ramp(105, 0, 2, 10, 20), Ramp(0, 105, 2, 0, 10),
                                 Ramp(105, 45, 2, 0, 5), Ramp(45, 108, 2, 0, 10)});
    const struct {
        const char *Name;
        const std::vector<double> &Speeds;
        std::vector<size_t> TriggerEdges; // none: a speed start at 100
        bool AndSpeed;
        QStringList Rows;
    } cases[] = {
        {"the stop from 90 never reached the and-speed of 100",
         toRest,
         {first, second},
         true,
         {validStop}},
        {"the second stop from 100 turned back above it after 45",
         restarted,
         {},
         false,
         {validStop}},
        // The edge 6 s into the second stop withdraws it and starts the next test, at 50.
        {"a new trigger edge",
         toFifty,
         {first, second, second + 60},
         false,
         {validStop, QString(), T("IDS_TRIGGER_START") + QStringLiteral("|2||50.00")}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        auto samples = SpeedRun(k.Speeds, 10);
        for (size_t i : k.TriggerEdges)
            samples[i].Trigger = true;
        TReportRig rig;
        rig.SetColumns({ColLabel, ColRun, 201, ColSpeed, 0});
        TTestConditions &c = rig.Conditions;
        c.HideResets = true;
        if (k.TriggerEdges.empty()) {
            SpeedToSpeed(c, 100, 0);
            c.SpeedColumns[0] = {TSpeedColumn::SpeedToSpeed, 100,  50,   -1, 0,
                                 QStringLiteral("100-50"),   true, false};
        } else {
            c.StartTriggerOn = true;
            c.EndSpeedOn = true;
            c.EndSpeed = 0;
            c.StartAndSpeedOn = k.AndSpeed;
            c.StartAndSpeed = 100;
            c.SpeedColumns[0] = {TSpeedColumn::TrigToSpeed, 0,    60,   -1, 0,
                                 QStringLiteral("trig-60"), true, false};
        }
        rig.Scan(samples, 10);
        EXPECT_EQ(rig.Rows().join('\n').toStdString(), k.Rows.join('\n').toStdString());
    }
}

TEST(LapTest, TheCrossingThatEndsALapStartsTheNext)
{
    // A lap of 10 s at 10 Hz: the start/finish gate lies where the latitude passes 0.
    auto lapRun = [](const std::vector<int> &crossings, int count) {
        auto samples = SpeedRun(std::vector<double>(static_cast<size_t>(count), 50.0), 10);
        double lat = -1000;
        size_t next = 0;
        for (int i = 0; i < count; ++i) {
            if (next < crossings.size() && i == crossings[next]) {
                lat = 1;
                ++next;
            } else if (lat > 0 && i > 0) {
                lat = -1000; // back behind the line
            }
            samples[static_cast<size_t>(i)].Latitude = lat;
        }
        return samples;
    };
    auto gate = [](int gateNumber, const TGateSegment &s) {
        return gateNumber == 0 && s.PrevLatitude < 0 && s.Latitude >= 0;
    };
    auto scanLaps = [&](TReportRig &rig, const std::vector<int> &crossings, int count) {
        rig.Engine.Env.GateCrossed = gate;
        rig.Conditions.StartCrossStartFinish = true;
        rig.Conditions.EndCrossStartFinish = true;
        rig.Scan(lapRun(crossings, count), 10);
    };
    {
        TReportRig rig;
        scanLaps(rig, {50, 150, 250}, 300);
        const auto ends = RowsWith(rig, T("IDS_LINE_END"));
        const auto starts = RowsWith(rig, T("IDS_LINE_START"));
        ASSERT_EQ(ends.size(), 2u) << rig.Rows().join('\n').toStdString();
        ASSERT_EQ(starts.size(), 3u);
        EXPECT_EQ(rig.Cell(ends[0], kTime), QStringLiteral("10.00"));
        EXPECT_EQ(rig.Cell(ends[1], kRun), QStringLiteral("2"));
        EXPECT_EQ(rig.Cell(starts[1], kRun), QStringLiteral("2"));
        EXPECT_EQ(rig.Engine.RunTimeOf(0, 1).EndTime, rig.Engine.RunTimeOf(0, 2).StartTime)
            << "lap 2 starts on the sample that ends lap 1";
    }
    {
        TReportRig rig;
        scanLaps(rig, {50, 70, 200}, 220);
        const auto ends = RowsWith(rig, T("IDS_LINE_END"));
        ASSERT_EQ(ends.size(), 1u) << "a crossing 2 s after the start ends nothing";
        EXPECT_EQ(rig.Cell(ends[0], kTime), QStringLiteral("15.00"));
    }
}

// A time end with a direction waits at its time until the speed goes that way; the end row then
// shows when it came. The time-step lines go on while it waits, all but the one at the set end
// time. At 10 Hz the speed rises 1 km/h a sample for 4 s and then falls, the end is at 2 s and
// a line falls every 0.5 s.
TEST(TimeSteps, GoOnWhileATimeEndWaitsForItsDirection)
{
    const struct {
        const char *Name;
        bool Increasing, Decreasing;
        const char *Rows; // times of the lines, then of the end
    } cases[] = {
        {"either direction", false, false, "0.50 1.00 1.50 / 2.00"},
        {"increasing, rising at the end time", true, false, "0.50 1.00 1.50 / 2.00"},
        {"decreasing, first falling at 4.60 s", false, true,
         "0.50 1.00 1.50 2.50 3.00 3.50 4.00 4.50 / 4.60"},
    };
    std::vector<double> speeds = Ramp(10, 50, 1, 1, 0);
    for (double v : Ramp(50, 20, 1, 1, 10))
        speeds.push_back(v);
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        TTestConditions &c = rig.Conditions;
        TimedTests(c, 2);
        c.ContinuousTesting = false;
        c.EndIncreasing = k.Increasing;
        c.EndDecreasing = k.Decreasing;
        c.LineTimeOn = true;
        c.LineTimeStep = 0.5;
        rig.ScanSpeeds(speeds, 10);
        QStringList shown;
        for (int r : RowsWith(rig, T("IDS_TIME_LINE")))
            shown << rig.Cell(r, kTime);
        const auto ends = RowsWith(rig, T("IDS_TIME_END"));
        ASSERT_EQ(ends.size(), 1u) << rig.Rows().join('\n').toStdString();
        shown << QStringLiteral("/") << rig.Cell(ends[0], kTime);
        EXPECT_EQ(shown.join(' ').toStdString(), k.Rows) << rig.Rows().join('\n').toStdString();
    }
    // An end that comes on the sample that reaches its time takes that time's line whichever
    // direction it asks for, and no line falls after that time. A start where 30.5 km/h is
    // crossed, halfway between two samples, ends 1.05 s after it, rising: a line every 0.04 s
    // stops at 0.96 s, none at 1.00 s (the end's) nor at 1.04 s.
    std::vector<double> rising(20, 20.0);
    for (int i = 0; i < 60; ++i)
        rising.push_back(21.0 + i);
    QStringList either;
    for (bool increasing : {false, true}) {
        TReportRig rig;
        TTestConditions &c = rig.Conditions;
        SpeedToSpeed(c, 30.5, 100);
        c.EndSpeedOn = false;
        c.ContinuousTesting = false;
        c.EndTimeOn = true;
        c.EndTime = 1;
        c.EndIncreasing = increasing;
        c.LineTimeOn = true;
        c.LineTimeStep = 0.04;
        rig.ScanSpeeds(rising, 10);
        const QStringList rows = rig.Rows();
        const auto lines = RowsWith(rig, T("IDS_TIME_LINE"));
        ASSERT_EQ(RowsWith(rig, T("IDS_TIME_END")).size(), 1u) << rows.join('\n').toStdString();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(rig.Cell(lines.back(), kTime).toStdString(), "0.96");
        if (increasing) {
            EXPECT_EQ(rows.join('\n').toStdString(), either.join('\n').toStdString());
        }
        either = rows;
    }
}

// Time lines are timed from the test's start however far into the file it starts: hours in,
// the line at the end time is still the end row's, and a line half a hundredth from the next
// shows the same time in every test. At 10 Hz and a steady 50 km/h, trigger tests ended after
// 10 s with a line every 0.1 s and every 0.125 s (0.375 s shown as 0.38).
TEST(TimeSteps, TheSameRowsWhereverTheTestStartsInTheFile)
{
    const struct {
        double Step;
        size_t Lines;
        const char *Third, *Last;
    } cases[] = {
        {0.1, 99, "0.30", "9.90"},
        {0.125, 79, "0.38", "9.88"},
    };
    for (const auto &k : cases) {
        QStringList first;
        for (int start : {1000, 1001, 42, 47, 36003, 163822, 164000, 170001}) {
            SCOPED_TRACE(testing::Message() << "step " << k.Step << ", start sample " << start);
            auto samples =
                SpeedRun(std::vector<double>(static_cast<size_t>(start) + 120, 50.0), 10);
            for (size_t i = static_cast<size_t>(start); i < samples.size(); ++i)
                samples[i].Trigger = true;
            TReportRig rig;
            TTestConditions &c = rig.Conditions;
            c.StartTriggerOn = true;
            c.ContinuousTesting = false;
            c.EndTimeOn = true;
            c.EndTime = 10;
            c.LineTimeOn = true;
            c.LineTimeStep = k.Step;
            rig.Scan(samples, 10);
            const QStringList rows = rig.Rows();
            const auto lines = RowsWith(rig, T("IDS_TIME_LINE"));
            const auto ends = RowsWith(rig, T("IDS_TIME_END"));
            EXPECT_EQ(lines.size(), k.Lines) << rows.join('\n').toStdString();
            if (lines.size() < 3 || ends.size() != 1) {
                ADD_FAILURE() << rows.join('\n').toStdString();
                continue;
            }
            EXPECT_EQ(rig.Cell(lines[2], kTime).toStdString(), k.Third);
            EXPECT_EQ(rig.Cell(lines.back(), kTime).toStdString(), k.Last);
            EXPECT_EQ(rig.Cell(ends[0], kTime).toStdString(), "10.00");
            if (first.isEmpty())
                first = rows;
            EXPECT_EQ(rows.join('\n').toStdString(), first.join('\n').toStdString());
        }
    }
}

// A time end compares two readings of the run's clock. Hours into a run (the second press at
// sample 163831, 4.5 hours at 10 Hz) their difference for a whole second comes out a few
// trillionths short, which must still end the test on its own sample, not 1.10 s on.
TEST(TimeEnd, OneSecondIsOneSecondHoursIntoARun)
{
    auto samples = SpeedRun(std::vector<double>(163860, 36.0), 10);
    for (size_t press : {163800u, 163831u}) {
        samples[press].Trigger = true;
        samples[press].EventTime = 11570;
    }
    TReportRig rig;
    TTestConditions &c = rig.Conditions;
    c.StartTriggerOn = true;
    c.EndTimeOn = true;
    c.EndTime = 1;
    rig.Scan(samples, 10);

    const QStringList rows = rig.Rows();
    const auto ends = RowsWith(rig, T("IDS_TIME_END"));
    ASSERT_EQ(ends.size(), 2u) << rows.join('\n').toStdString();
    for (int end : ends) {
        EXPECT_EQ(rig.Cell(end, kTime).toStdString(), "1.00") << rows.join('\n').toStdString();
        EXPECT_EQ(rig.Cell(end, kDistance).toStdString(), "9.75") << rows.join('\n').toStdString();
    }
}

// With lines only while the trigger is held, a release stops the test where it stands: its
// distance does not grow until the trigger comes back, and the lines that fell due meanwhile are
// written then, each at its own time and at the distance the test stopped at. At 10 Hz from
// 36 km/h, 0.36 km/h faster every sample, the trigger is held over samples 20 to 40 and from 60
// on: the test stops 2 s after its start, having driven 26.00 m at 46.8 km/h on average, and
// goes on at 4 s.
TEST(LinesOnlyDuringTrigger, LinesDueWhileReleasedStayAtTheDistanceTheTestStoppedAt)
{
    const struct {
        const char *Name;
        std::function<void(TTestConditions &)> Lines;
        const char *DueWhileReleased; // times of the rows written for the release
    } cases[] = {
        {"time steps and a listed time",
         [](TTestConditions &c) {
             c.LineTimeOn = true;
             c.LineTimeStep = 0.5;
             c.LineTimes = {2.2, 0, 0, 0};
         },
         "2.20 2.50 3.00 3.50"},
        {"speed steps",
         [](TTestConditions &c) {
             c.LineSpeedOn = true;
             c.LineSpeedStep = 5;
         },
         "3.28"},
    };
    std::vector<double> speeds;
    for (int k = 0; k < 110; ++k)
        speeds.push_back(36 + 0.36 * k);
    auto samples = SpeedRun(speeds, 10);
    for (int k = 0; k < 110; ++k)
        samples[static_cast<size_t>(k)].Trigger = (k >= 20 && k <= 40) || k >= 60;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        TTestConditions &c = rig.Conditions;
        c.StartTriggerOn = true;
        c.LinesOnlyDuringTrigger = true;
        c.EndTimeOn = true;
        c.EndTime = 6;
        c.ContinuousTesting = false;
        k.Lines(c);
        rig.Engine.Env.TimingConstant = 0.1; // with an event time of 0 the start offset is 0
        rig.Scan(samples, 10);
        const std::string rows = rig.Rows().join('\n').toStdString();
        double last = 0.0;
        QStringList released;
        for (int r = rig.FirstResultRow(); r < rig.Engine.Table.RowCount(); ++r) {
            if (rig.Cell(r, kLabel).isEmpty())
                continue;
            const double d = Number(rig.Cell(r, kDistance));
            EXPECT_GE(d, last) << rows;
            last = d;
            const double t = Number(rig.Cell(r, kTime));
            if (t > 2.05 && t < 3.95) {
                released << rig.Cell(r, kTime);
                EXPECT_EQ(rig.Cell(r, kDistance).toStdString(), "26.00") << rows;
            }
        }
        EXPECT_EQ(released.join(' ').toStdString(), k.DueWhileReleased) << rows;
    }
}

// With lines only while the trigger is held, a stop whose pedal is let go at 6.4 km/h comes to
// rest while it is up: the next press cannot finish that stop. It must not go on into the
// next press, neither as a stop that stood 5 s before the pedal came back nor as one test over
// two stops; the press starts a test of its own. A stop held to standstill keeps its figures.
// 10 Hz, from 100 km/h at 3.6 km/h a sample.
TEST(LinesOnlyDuringTrigger, AStopAtRestWhileReleasedGoesNoFurther)
{
    struct Case {
        const char *Name;
        bool NextStop;                 // else pressed again at standstill
        std::vector<std::string> Ends; // "time distance" of each speed end
        size_t Starts;
    };
    const Case cases[] = {
        {"pressed again at standstill", false, {}, 2},
        {"next stop held to standstill", true, {"2.70 37.87"}, 2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        std::vector<TReportSample> samples;
        auto addStop = [&](size_t releaseAfter, size_t standing) {
            std::vector<double> speeds = Ramp(0, 100, 5, 10, 20);
            const size_t edge = samples.size() + speeds.size();
            const auto braking = Ramp(100, 0, 3.6, 0, static_cast<int>(standing));
            speeds.insert(speeds.end(), braking.begin(), braking.end());
            for (const TReportSample &s : SpeedRun(speeds, 10))
                samples.push_back(s);
            for (size_t i = edge; i < std::min(edge + releaseAfter, samples.size()); ++i)
                samples[i].Trigger = true;
            return edge;
        };
        const size_t edge = addStop(26, k.NextStop ? 40 : 60);
        if (k.NextStop) {
            addStop(samples.size(), 30);
            for (size_t i = samples.size() - 20; i < samples.size(); ++i)
                samples[i].Trigger = false;
        } else {
            for (size_t i = edge + 80; i < edge + 85; ++i)
                samples[i].Trigger = true;
        }
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i].Time = 36000.0 + static_cast<double>(i) / 10;
        TReportRig rig;
        TTestConditions &c = rig.Conditions;
        c.StartTriggerOn = true;
        c.EndSpeedOn = true;
        c.EndSpeed = 0;
        c.LinesOnlyDuringTrigger = true;
        rig.Scan(samples, 10);

        const std::string rows = rig.Rows().join('\n').toStdString();
        std::vector<std::string> ends;
        for (int r : RowsWith(rig, T("IDS_SPEED_END")))
            ends.push_back((rig.Cell(r, kTime) + ' ' + rig.Cell(r, kDistance)).toStdString());
        EXPECT_EQ(ends, k.Ends) << rows;
        EXPECT_EQ(RowsWith(rig, T("IDS_TRIGGER_START")).size(), k.Starts) << rows;
        EXPECT_EQ(RowsWith(rig, T("IDS_TEST_RESET")).size(), 1u) << rows;
    }
}

// A speed start crossed between two samples starts before its sample, and the lines that fall
// between the crossing and that sample are found on the next sample and worked back along its
// step: each in its place, not all at the start sample. At 10 Hz and 1 km/h a sample,
// 30.5 km/h is crossed 0.05 s before the 31 km/h sample: at t seconds the speed is
// 30.5 + 10 t km/h and the distance (30.5 t + 5 t^2) / 3.6 m, which the step's working back
// and the cell's rounding reach within 0.015 m.
TEST(SpeedStart, LinesBeforeItsSampleAreWorkedBackAlongTheNextStep)
{
    std::vector<double> speeds(20, 20.0);
    for (int i = 0; i < 40; ++i)
        speeds.push_back(21.0 + i);
    TReportRig rig;
    TTestConditions &c = rig.Conditions;
    SpeedToSpeed(c, 30.5, 100);
    c.EndSpeedOn = false;
    c.ContinuousTesting = false;
    c.EndTimeOn = true;
    c.EndTime = 0.3;
    c.LineTimeOn = true;
    c.LineTimeStep = 0.02;
    c.LineTimes = {0.03, 0, 0, 0};
    c.LineSpeeds = {30.7, 0, 0, 0};
    rig.ScanSpeeds(speeds, 10);
    const std::string rows = rig.Rows().join('\n').toStdString();
    QStringList before;
    for (int r = rig.FirstResultRow() + 1; r < rig.Engine.Table.RowCount(); ++r) {
        if (rig.Cell(r, kLabel).isEmpty())
            continue;
        const double t = Number(rig.Cell(r, kTime));
        if (t >= 0.05)
            continue;
        before << rig.Cell(r, kLabel) + QLatin1Char(' ') + rig.Cell(r, kTime);
        EXPECT_EQ(rig.Cell(r, kSpeed), QString::number(30.5 + 10.0 * t, 'f', 2)) << rows;
        EXPECT_NEAR(Number(rig.Cell(r, kDistance)), (30.5 * t + 5.0 * t * t) / 3.6, 0.015) << rows;
    }
    before.sort();
    EXPECT_EQ(before, QStringList({T("IDS_SPEED_LINE") + " 0.02", T("IDS_TIME_LINE") + " 0.02",
                                   T("IDS_TIME_LINE") + " 0.03", T("IDS_TIME_LINE") + " 0.04"}))
        << rows;
}

// The start's step can be steeper than the one after it: from 18 to 30 km/h, crossing the start
// speed of 20 a sixth of the way in, then held at 30. Lines inside that step lie along it, not
// along the held step after it: at point x of the step (0 at 18 km/h) a line has speed 18 + 12 x,
// lies (x - 1/6) steps after the start and (x - 1/6) x the step's length (0.667 m at 10 Hz) from
// it.
TEST(SpeedStart, LinesInItsStepLieAlongThatStepWhenTheSpeedHoldsAfterIt)
{
    const struct {
        double Rate;
        const char *Lines; // those inside the start's step, as label@speed
    } cases[] = {
        {10, "Speed Line@24.00 Time Line@24.80 Speed Line@25.00 Speed Line@28.00 Time Line@29.60"},
        {5, "Time Line@22.40 Speed Line@24.00 Time Line@24.80 Speed Line@25.00 Time Line@27.20 "
            "Speed Line@28.00 Distance Line@29.00 Time Line@29.60"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Rate);
        std::vector<double> speeds(12, 10.0);
        for (double v : {18.0, 30.0, 30.0, 30.0})
            speeds.push_back(v);
        for (int i = 1; i <= 30; ++i)
            speeds.push_back(30.0 + 2.0 * i);
        TReportRig rig;
        TTestConditions &c = rig.Conditions;
        SpeedToSpeed(c, 20, 60);
        c.EndIncreasing = true;
        c.ContinuousTesting = false;
        c.LineSpeedOn = true;
        c.LineSpeedStep = 4;
        c.LineSpeeds = {25, 0, 0, 0};
        c.LineTimeOn = true;
        c.LineTimeStep = 0.04;
        c.LineDistanceOn = true;
        c.LineDistanceStep = 1;
        rig.ScanSpeeds(speeds, k.Rate);
        const std::string rows = rig.Rows().join('\n').toStdString();
        const double length = (18.0 + 30.0) / 2.0 / 3.6 / k.Rate;
        QStringList inStep;
        for (int r = rig.FirstResultRow() + 1; r < rig.Engine.Table.RowCount(); ++r) {
            const QString label = rig.Cell(r, kLabel);
            if (label.isEmpty() || Number(rig.Cell(r, kTime)) > 5.0 / 6.0 / k.Rate + 0.001)
                continue;
            const double x = label == T("IDS_SPEED_LINE") ? (Number(rig.Cell(r, kSpeed)) - 18) / 12
                             : label == T("IDS_TIME_LINE")
                                 ? 1.0 / 6 + Number(rig.Cell(r, kTime)) * k.Rate
                                 : 1.0 / 6 + Number(rig.Cell(r, kDistance)) / length;
            inStep << label + QLatin1Char('@') + rig.Cell(r, kSpeed);
            EXPECT_EQ(rig.Cell(r, kTime), QString::number((x - 1.0 / 6) / k.Rate, 'f', 2)) << rows;
            EXPECT_EQ(rig.Cell(r, kSpeed), QString::number(18.0 + 12.0 * x, 'f', 2)) << rows;
            EXPECT_EQ(rig.Cell(r, kDistance), QString::number((x - 1.0 / 6) * length, 'f', 2))
                << rows;
        }
        EXPECT_EQ(inStep.join(' ').toStdString(), k.Lines) << rows;
    }
}

// A speed end with a direction passes its speed going the other way and ends when the speed
// comes back to it. The speed-step lines go on meanwhile, all but the one at the end speed; an
// end that comes as the speed reaches it takes that line as before. At 10 Hz and 1 km/h a
// sample, a line every 10 km/h: one test from 10 km/h up to 80 and back to 20, ended at
// 50 km/h, one from 100 km/h down to 20 and back up to 60, ended at 50 km/h. Jumps cross the
// end speed within one sample, a creep passes it too slowly to count as rising.
TEST(SpeedLines, GoOnPastTheEndSpeedWhileTheEndWaitsForItsDirection)
{
    auto join = [](std::initializer_list<std::vector<double>> parts) {
        std::vector<double> speeds;
        for (const auto &p : parts)
            speeds.insert(speeds.end(), p.begin(), p.end());
        return speeds;
    };
    const std::vector<double> up = join({Ramp(10, 80, 1, 1, 10), Ramp(80, 20, 1, 0, 10)});
    const std::vector<double> jump =
        join({Ramp(10, 38, 1, 1, 1), Ramp(61, 80, 1, 1, 10), Ramp(80, 20, 1, 0, 10)});
    const std::vector<double> creep = join({Ramp(10, 49, 1, 1, 1), Ramp(49, 61, 0.02, 0, 1),
                                            Ramp(61, 80, 1, 0, 10), Ramp(80, 20, 1, 0, 10)});
    const std::vector<double> down = join({Ramp(110, 20, 1, 10, 10), Ramp(20, 60, 1, 0, 10)});
    const struct {
        const char *Name;
        const std::vector<double> &Speeds;
        bool Increasing, Decreasing;
        const char *Rows; // speeds of the lines, then the time of the end
    } cases[] = {
        {"rising, either direction", up, false, false, "20.00 30.00 40.00 / 4.00"},
        {"rising, increasing", up, true, false, "20.00 30.00 40.00 / 4.00"},
        {"rising, decreasing", up, false, true, "20.00 30.00 40.00 60.00 70.00 80.00 / 10.90"},
        {"jumping up, either direction", jump, false, false, "20.00 30.00 40.00 / 2.85"},
        {"jumping up, decreasing", jump, false, true, "20.00 30.00 40.00 60.00 70.00 80.00 / 8.70"},
        {"creeping up, increasing", creep, true, false, "20.00 30.00 40.00 60.00 / 62.80"},
        {"falling, either direction", down, false, false, "90.00 80.00 70.00 60.00 / 5.00"},
        {"falling, decreasing", down, false, true, "90.00 80.00 70.00 60.00 / 5.00"},
        {"falling, increasing", down, true, false, "90.00 80.00 70.00 60.00 40.00 30.00 / 11.90"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        TTestConditions &c = rig.Conditions;
        if (k.Speeds.front() > 50)
            SpeedToSpeed(c, 100, 50);
        else
            OneTestToEndSpeed(c, 50);
        c.ContinuousTesting = false;
        c.EndIncreasing = k.Increasing;
        c.EndDecreasing = k.Decreasing;
        c.LineSpeedOn = true;
        c.LineSpeedStep = 10;
        rig.ScanSpeeds(k.Speeds, 10);
        QStringList shown;
        for (int r : RowsWith(rig, T("IDS_SPEED_LINE")))
            shown << rig.Cell(r, kSpeed);
        const auto ends = RowsWith(rig, T("IDS_SPEED_END"));
        ASSERT_EQ(ends.size(), 1u) << rig.Rows().join('\n').toStdString();
        shown << QStringLiteral("/") << rig.Cell(ends[0], kTime);
        EXPECT_EQ(shown.join(' ').toStdString(), k.Rows) << rig.Rows().join('\n').toStdString();
    }
}

// The sample on the line ends one lap and may start the next: it is processed once more for
// that, and counts once all the same. At 10 Hz the speed steps from 85.8 to 89.0 km/h into the
// crossing at sample 150 and to 80 km/h into the one at 250; the heading turns 1 degree a sample
// and 4 degrees into each crossing.
TEST(LapTest, TheCrossingSampleCountsOnceInWhatIsSmoothed)
{
    auto lapRun = [](double firstSpeed, const std::vector<int> &crossings) {
        auto samples = SpeedRun(std::vector<double>(300, 0.0), 10);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i].Velocity = i < 10 ? firstSpeed : i < 150 ? 85.8 : i < 250 ? 89.0 : 80.0;
            const bool crossing =
                std::find(crossings.begin(), crossings.end(), int(i)) != crossings.end();
            samples[i].Latitude = crossing ? 1 : -1000;
            samples[i].Heading = i == 0 ? 0.0 : samples[i - 1].Heading + (crossing ? 4.0 : 1.0);
        }
        return samples;
    };
    auto lapRig = [](TReportRig &rig) {
        rig.Engine.Env.GateCrossed = [](int gate, const TGateSegment &s) {
            return gate == 0 && s.PrevLatitude < 0 && s.Latitude >= 0;
        };
        rig.Conditions.EndCrossStartFinish = true;
    };
    {
        // Laps started on the line: the end row of a lap and the start row of the next show
        // the same smoothed accelerations, those of the sample. Smoothing 2 takes half of a
        // step in; the steady turn before the crossing is in whole.
        TReportRig rig;
        constexpr int kLongAcc = 2, kLatAcc = 3;
        rig.SetColumns({ColLabel, ColRun, 12, 11});
        lapRig(rig);
        rig.Conditions.StartCrossStartFinish = true;
        rig.Conditions.AccelSmoothing = 2;
        rig.Scan(lapRun(85.8, {50, 150, 250}), 10);
        const std::string all = rig.Rows().join('\n').toStdString();
        const auto ends = RowsWith(rig, T("IDS_LINE_END"));
        const auto starts = RowsWith(rig, T("IDS_LINE_START"));
        ASSERT_EQ(ends.size(), 2u) << all;
        ASSERT_EQ(starts.size(), 3u) << all;
        const double g = 9.8065;
        auto turn = [&](double kmh, double degrees) {
            return -kmh / 3.6 * degrees * 10.0 * M_PI / 180.0 / g;
        };
        const struct {
            double LongAcc, LatAcc;
        } crossing[] = {{3.2 / 0.36 / g / 2, (turn(85.8, 4) + turn(85.8, 1)) / 2},
                        {-9.0 / 0.36 / g / 2, (turn(89.0, 4) + turn(89.0, 1)) / 2}};
        for (size_t b = 0; b < 2; ++b) {
            SCOPED_TRACE(testing::Message() << "lap " << b + 1 << " to " << b + 2);
            EXPECT_NEAR(Number(rig.Cell(ends[b], kLongAcc)), crossing[b].LongAcc, 0.005) << all;
            EXPECT_NEAR(Number(rig.Cell(ends[b], kLatAcc)), crossing[b].LatAcc, 0.005) << all;
            for (int column : {kLongAcc, kLatAcc})
                EXPECT_EQ(rig.Cell(starts[b + 1], column).toStdString(),
                          rig.Cell(ends[b], column).toStdString())
                    << all;
        }
    }
    {
        // A lap started at a speed: the crossing's second pass starts nothing, and the maths
        // channels go on from the crossing as the live windows show it after each pass.
        TReportRig rig;
        lapRig(rig);
        rig.Conditions.StartSpeedOn = true;
        rig.Conditions.StartSpeed = 60;
        rig.Conditions.StartIncreasing = true;
        rig.Conditions.ContinuousTesting = false;
        rig.Engine.Env.Maths[0] = {QStringLiteral("ROC C"), true, false, 0};
        rig.Engine.Env.Maths[1] = {QStringLiteral("C"), false, false, 4};
        rig.Conditions.LineMaths1AboveOn = true; // maths in use, a line that never comes
        rig.Conditions.LineMaths1Above = 1e9;
        std::vector<std::array<double, 2>> atCrossing;
        rig.Engine.OnValuesChanged = [&] {
            if (rig.Engine.Data.SamplesFed == 150)
                atCrossing.push_back({rig.Engine.Maths[0].Latest, rig.Engine.Maths[1].Latest});
        };
        rig.Scan(lapRun(40, {150}), 10);
        ASSERT_EQ(RowsWith(rig, T("IDS_LINE_END")).size(), 1u)
            << rig.Rows().join('\n').toStdString();
        ASSERT_EQ(atCrossing.size(), 2u) << "the crossing is processed again";
        EXPECT_NEAR(atCrossing[0][0], 32.0, 1e-9) << "3.2 km/h in 0.1 s";
        EXPECT_EQ(atCrossing[1][0], atCrossing[0][0]) << "rate of change";
        EXPECT_EQ(atCrossing[1][1], atCrossing[0][1]) << "smoothed speed";
    }
}

// A lap scan without blank lines ends inside the lap that the last crossing started, and that
// lap's start took the average row away. The reset at the end of the run leaves its blank row
// and writes the laps' summary rows again, so the results end with their average.
TEST(LapTest, TheRunsEndGivesBackTheAverageRowOfTheLaps)
{
    auto samples = SpeedRun(std::vector<double>(300, 50.0), 10);
    for (int i = 0; i < 300; ++i)
        samples[size_t(i)].Latitude = (i == 50 || i == 150 || i == 250) ? 1 : -1000;
    for (bool noBlank : {true, false}) {
        TReportRig rig;
        rig.SetColumns({ColLabel, ColRun, ColTime});
        rig.Engine.Table.Columns[2].ColAvg = true;
        rig.Engine.Env.GateCrossed = [](int gate, const TGateSegment &s) {
            return gate == 0 && s.PrevLatitude < 0 && s.Latitude >= 0;
        };
        rig.Conditions.StartCrossStartFinish = true;
        rig.Conditions.EndCrossStartFinish = true;
        rig.Conditions.NoBlankLine = noBlank;
        rig.Conditions.HideStartLine = true; // the laps' rows are their times
        rig.Scan(samples, 10);
        // What the window does when the data ends.
        rig.Feed.Reset();
        rig.Engine.CloseRunRows();
        const QStringList rows = rig.Rows();
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.back(), QStringLiteral("||Avg=10.00")) << "no blank line " << noBlank << "\n"
                                                              << rows.join('\n').toStdString();
        // With blank lines the rows already ended with the average: it is not written twice.
        EXPECT_EQ(rows.filter(QStringLiteral("Avg=")).size(), noBlank ? 1 : 2)
            << rows.join(QLatin1Char('\n')).toStdString();
        if (noBlank)
            EXPECT_EQ(rows[rows.size() - 2], QString()) << "the blank row of the reset";
    }
}

// Without blank lines each test's start takes the summary rows of the tests before it away.
// Two whole runs 0-60-0, then a third whose test is still open when the data ends, or is
// withdrawn (shown or hidden): the end of the run gives the summary back, after its blank row,
// and writes it once. Every start row counts its 0 s in the average, the open one's too, as the
// grid's own recompute counts it.
TEST(NoBlankLine, TheRunsEndGivesBackTheSummaryATestStillOpenTookAway)
{
    std::vector<double> twoRuns(5, 0.0);
    for (int k = 0; k < 2; ++k)
        for (auto part : {Ramp(0, 60, 5, 0, 0), Ramp(60, 0, 5, 0, 10)})
            twoRuns.insert(twoRuns.end(), part.begin(), part.end());
    const std::vector<double> up = Ramp(0, 30, 5, 0, 0);
    std::vector<double> upAndDown = up;
    for (double v : Ramp(30, 0, 5, 0, 10))
        upAndDown.push_back(v);
    const QString finished = QStringLiteral("Speed End|2|0.90|50.00|6.88");
    const struct {
        const char *Name;
        std::vector<double> Third;
        bool HideResets;
        QStringList Tail; // the last rows
    } cases[] = {
        {"no third run", {}, false, {finished, "||Avg=0.45"}},
        {"cut by the end of the data", up, false, {"Speed Start|3|0|0.00|0.00", "", "||Avg=0.36"}},
        {"withdrawn", upAndDown, false, {"Test Reset|3||0.00", "", "||Avg=0.36"}},
        {"withdrawn, resets hidden", upAndDown, true, {finished, "", "||Avg=0.45"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        rig.Engine.Table.Columns[kTime].ColAvg = true;
        SpeedToSpeed(rig.Conditions, 0, 50);
        rig.Conditions.NoBlankLine = true;
        rig.Conditions.HideResets = k.HideResets;
        std::vector<double> speeds = twoRuns;
        speeds.insert(speeds.end(), k.Third.begin(), k.Third.end());
        rig.ScanSpeeds(speeds, 10);
        // What the window does when the data ends.
        rig.Feed.Reset();
        rig.Engine.CloseRunRows();
        const QStringList rows = rig.Rows();
        const std::string all = rows.join('\n').toStdString();
        ASSERT_GE(rows.size(), k.Tail.size()) << all;
        EXPECT_EQ(rows.mid(rows.size() - k.Tail.size()).join('\n').toStdString(),
                  k.Tail.join('\n').toStdString())
            << all;
        EXPECT_EQ(rows.filter(QStringLiteral("Avg=")).size(), 1) << all;
        EXPECT_EQ(RowsWith(rig, T("IDS_SPEED_END")).size(), 2u) << all;
    }
}

TEST(SpeedLines, EveryTenKmhPlacedByCrossingFraction)
{
    // Standing start, +3 km/h per sample at 10 Hz from sample 5: the speed s is crossed at
    // s / 30 - 0.1 s after the start; the line at the end speed is left to the end line.
    TReportRig rig;
    TTestConditions &c = rig.Conditions;
    SpeedToSpeed(c, 0, 100);
    c.LineSpeedOn = true;
    c.LineSpeedStep = 10;
    rig.ScanSpeeds(Ramp(0, 120, 3, 5, 5), 10);
    const auto lines = RowsWith(rig, T("IDS_SPEED_LINE"));
    ASSERT_EQ(lines.size(), 9u) << rig.Rows().join('\n').toStdString();
    for (size_t i = 0; i < lines.size(); ++i) {
        const double s = 10.0 * static_cast<double>(i + 1);
        EXPECT_EQ(rig.Cell(lines[i], kSpeed), QString::number(s, 'f', 2));
        EXPECT_EQ(rig.Cell(lines[i], kTime), QString::number(s / 30.0 - 0.1, 'f', 2)) << s;
    }
    const auto ends = RowsWith(rig, T("IDS_SPEED_END"));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(rig.Cell(ends[0], kTime), QStringLiteral("3.23"));
}

TEST(SpeedLines, AJumpAcrossSeveralStepsWritesEachInTimeOrder)
{
    TReportRig rig;
    TTestConditions &c = rig.Conditions;
    SpeedToSpeed(c, 0, 100);
    c.LineSpeedOn = true;
    c.LineSpeedStep = 10;
    c.LineSpeeds = {35, 0, 0, 0};
    rig.ScanSpeeds({0, 0, 0, 3, 6, 9, 12, 15, 18, 41, 45, 45, 45}, 10);
    QStringList speeds;
    double lastTime = -1;
    for (int r : RowsWith(rig, T("IDS_SPEED_LINE"))) {
        speeds << rig.Cell(r, kSpeed);
        const double t = Number(rig.Cell(r, kTime));
        EXPECT_GE(t, lastTime);
        lastTime = t;
    }
    EXPECT_EQ(speeds.join(' '), QStringLiteral("10.00 20.00 30.00 35.00 40.00"));
}

// Lines found on one sample are written in the order they fell. Rising 1.3 km/h a sample at
// 10 Hz from 5 km/h, 20 km/h is crossed at 1.15 s, before the sample at 1.20 s (20.6 km/h) that
// brings a trigger edge, a split or maths channel 1 (the speed) passing 20.3 km/h (at 1.18 s).
TEST(SpeedLines, LinesOfOneSampleAreWrittenInTheOrderTheyFell)
{
    enum Kind { Trigger, Split, Maths };
    const struct {
        const char *Name;
        Kind What;
        const char *Lines; // label@time, the start and end rows left out
    } cases[] = {
        {"trigger", Trigger, "Speed Line@0.38 Speed Line@1.15 Trigger Line@1.20 Speed Line@1.92"},
        {"split", Split, "Speed Line@0.38 Speed Line@1.15 Split Line@1.20 Speed Line@1.92"},
        {"maths channel", Maths,
         "Speed Line@0.38 Speed Line@1.15 Maths1> Line@1.18 Speed Line@1.92"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        auto samples = SpeedRun(Ramp(5, 40, 1.3, 1, 10), 10);
        for (size_t i = 12; i < samples.size(); ++i) {
            samples[i].Trigger = k.What == Trigger;
            samples[i].Latitude = k.What == Split ? 1 : 0;
        }
        TReportRig rig;
        TTestConditions &c = rig.Conditions;
        TimedTests(c, 2.5);
        c.ContinuousTesting = false;
        c.LineSpeedOn = true;
        c.LineSpeedStep = 10;
        c.LineTriggerOn = k.What == Trigger;
        c.LineCrossSplit = k.What == Split;
        rig.Engine.Env.NumberOfSplits = 1;
        rig.Engine.Env.GateCrossed = [](int gate, const TGateSegment &g) {
            return gate == 1 && g.PrevLatitude == 0 && g.Latitude == 1;
        };
        if (k.What == Maths) {
            rig.Engine.Env.Maths[0].Formula = QStringLiteral("C");
            c.LineMaths1AboveOn = true;
            c.LineMaths1Above = 20.3;
        }
        rig.Scan(samples, 10);
        QStringList lines;
        for (int r = rig.FirstResultRow(); r < rig.Engine.Table.RowCount(); ++r) {
            const QString label = rig.Cell(r, kLabel);
            if (!label.isEmpty() && label != T("IDS_START") && label != T("IDS_TIME_END"))
                lines << label + '@' + rig.Cell(r, kTime);
        }
        EXPECT_EQ(lines.join(' ').toStdString(), k.Lines) << rig.Rows().join('\n').toStdString();
    }
}

TEST(SpeedLines, MoreLinesInOneSampleThanTheOldQueueHeldAreAllWritten)
{
    TReportRig rig;
    TTestConditions &c = rig.Conditions;
    SpeedToSpeed(c, 0, 200);
    c.LineSpeedOn = true;
    c.LineSpeedStep = 1;
    rig.ScanSpeeds({0, 0, 0, 1.5, 80, 80, 80}, 10);
    EXPECT_EQ(RowsWith(rig, T("IDS_SPEED_LINE")).size(), 79u);
}

TEST(SpeedLines, AStepTheSetUpWouldRefuseNeverHoldsTheScanOnOneSample)
{
    // Steps a test file from elsewhere can hold: a negative one writes no lines; one too small
    // to count in writes no more a sample than the grid has rows. Either way the test ends.
    struct Case {
        const char *Name;
        double SpeedStep;
        int DistanceStep;
        const char *Line;
        bool Lines;
        double From, To;
    };
    const Case cases[] = {
        {"negative speed step", -10.0, 0, "IDS_SPEED_LINE", false, 0, 100},
        {"speed step below a rounding step", 1e-20, 0, "IDS_SPEED_LINE", true, 0, 100},
        {"negative distance step", 0.0, -25, "IDS_DISTANCE_LINE", false, 0, 100},
        {"negative speed step, slowing", -10.0, 0, "IDS_SPEED_LINE", false, 100, 0},
        {"speed step below a rounding step, slowing", 1e-20, 0, "IDS_SPEED_LINE", true, 100, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        TTestConditions &c = rig.Conditions;
        SpeedToSpeed(c, k.From, k.To);
        c.LineSpeedOn = k.SpeedStep != 0.0;
        c.LineSpeedStep = k.SpeedStep;
        c.LineDistanceOn = k.DistanceStep != 0;
        c.LineDistanceStep = k.DistanceStep;
        rig.ScanSpeeds(k.To > k.From ? Ramp(0, 120, 3, 5, 5) : Ramp(101, 0, 3, 20, 30), 10);
        const size_t lines = RowsWith(rig, T(k.Line)).size();
        if (k.Lines) {
            EXPECT_GT(lines, 0u);
        } else {
            EXPECT_EQ(lines, 0u) << rig.Rows().join('\n').toStdString();
        }
        EXPECT_LT(lines, size_t(rig.Engine.Table.RowCount()));
    }
}

// A trigger at a speed that is itself a step line: the line there is the start row's, whatever
// sample of the file the test starts on. The clock is the file's, so the crossing's time since
// the start comes out a hair either side of 0 by sample number; none may give a line at 0.00.
// At 10 Hz and 2.5 km/h a sample, braking from 100 km/h with steps of 20, and accelerating from
// 90 km/h with steps of 20 set 10 lower.
TEST(SpeedLines, NoneAtATriggerSpeedOnAStepWhicheverSampleTheTestStartsOn)
{
    const struct {
        const char *Name;
        double From, To, Offset;
        const char *FirstLine; // speed@time
    } cases[] = {
        {"braking", 100, 0, 0, "80.00@0.80"},
        {"accelerating", 90, 150, -10, "110.00@0.80"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        QStringList first;
        for (int leadIn = 38; leadIn <= 46; ++leadIn) {
            SCOPED_TRACE(testing::Message() << "lead-in " << leadIn);
            std::vector<double> speeds(static_cast<size_t>(leadIn), k.From);
            for (double v : Ramp(k.From, k.To, 2.5, 0, 20))
                speeds.push_back(v);
            auto samples = SpeedRun(speeds, 10);
            for (size_t i = static_cast<size_t>(leadIn) - 1; i < samples.size(); ++i)
                samples[i].Trigger = true;
            TReportRig rig;
            TTestConditions &c = rig.Conditions;
            c.StartTriggerOn = true;
            c.ContinuousTesting = false;
            c.EndSpeedOn = true;
            c.EndSpeed = k.To;
            c.LineSpeedOn = true;
            c.LineSpeedStep = 20;
            c.LineSpeedOffset = k.Offset;
            rig.Scan(samples, 10);
            const QStringList rows = rig.Rows();
            const auto lines = RowsWith(rig, T("IDS_SPEED_LINE"));
            ASSERT_FALSE(lines.empty()) << rows.join('\n').toStdString();
            EXPECT_EQ((rig.Cell(lines[0], kSpeed) + '@' + rig.Cell(lines[0], kTime)).toStdString(),
                      k.FirstLine)
                << rows.join('\n').toStdString();
            if (first.isEmpty())
                first = rows;
            EXPECT_EQ(rows.join('\n').toStdString(), first.join('\n').toStdString());
        }
    }
}

// A first line that lies behind the start sample (an offset puts it on the far side of the
// start's speed) is before the test. A speed that holds on the next sample reaches no line off
// its own speed: the first line is the same whether the logged speed held or not. At 10 Hz:
// a stop from 73.4 km/h at 30 km/h a second (lines at 65, 55 ...), an acceleration from 95 at
// 25 km/h a second (lines at 110, 130 ...), a speed start at 50 crossed between 48 and 52 with
// lines at 55, 65 ... and one crossed between 48 and 57 with a listed speed of 55 lying before
// the start sample.
TEST(SpeedLines, NoneBehindTheStartWhenTheSpeedHoldsAfterIt)
{
    const struct {
        const char *Name;
        bool Trigger;
        double From, To, Step, Offset, Listed;
        std::vector<double> Lead; // the start sample last, or the trigger's sample
        double PerSample;
        const char *FirstLine; // speed@time, without the held samples when after them
        bool AfterHold;
    } cases[] = {
        {"trigger stop", true, 73.4, 0, 10, 5, 0, {73.4, 73.4}, -3, "65.00@0.28", true},
        {"trigger acceleration", true, 95, 150, 20, -10, 0, {95, 95}, 2.5, "110.00@0.60", true},
        {"speed start", false, 50, 100, 10, -15, 0, {40, 48, 52}, 2.5, "55.00@0.17", true},
        {"listed before the start", false, 50, 100, 0, 0, 55, {40, 48, 57}, 9, "55.00@0.06", false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        for (int held : {0, 1, 3}) {
            SCOPED_TRACE(testing::Message() << "held " << held);
            std::vector<double> speeds(20, k.Lead.front());
            speeds.insert(speeds.end(), k.Lead.begin(), k.Lead.end());
            const size_t start = speeds.size() - 1;
            for (int i = 0; i < held; ++i)
                speeds.push_back(speeds.back());
            for (double v = speeds.back() + k.PerSample; k.PerSample < 0 ? v > 0 : v < k.To + 20;
                 v += k.PerSample)
                speeds.push_back(v);
            for (int i = 0; i < 30; ++i)
                speeds.push_back(k.PerSample < 0 ? 0 : speeds.back());
            auto samples = SpeedRun(speeds, 10);
            TReportRig rig;
            TTestConditions &c = rig.Conditions;
            if (k.Trigger) {
                for (size_t i = start; i < samples.size(); ++i)
                    samples[i].Trigger = true;
                c.StartTriggerOn = true;
                c.EndSpeedOn = true;
                c.EndSpeed = k.To;
            } else {
                SpeedToSpeed(c, k.From, k.To);
            }
            c.ContinuousTesting = false;
            c.LineSpeedOn = k.Step != 0;
            c.LineSpeedStep = k.Step;
            c.LineSpeedOffset = k.Offset;
            c.LineSpeeds = {k.Listed, 0, 0, 0};
            rig.Scan(samples, 10);
            const QStringList rows = rig.Rows();
            const auto lines = RowsWith(rig, T("IDS_SPEED_LINE"));
            ASSERT_FALSE(lines.empty()) << rows.join('\n').toStdString();
            const QString speed = rig.Cell(lines[0], kSpeed);
            const double t = Number(rig.Cell(lines[0], kTime)) - (k.AfterHold ? 0.1 * held : 0.0);
            EXPECT_EQ((speed + '@' + QString::number(t, 'f', 2)).toStdString(), k.FirstLine)
                << rows.join('\n').toStdString();
        }
    }
}

TEST(TriggerStart, CorrectedDistanceScalesToTheRoundedStartSpeed)
{
    // Trigger at 98 km/h, 100 Hz, stopping in 40.0 m: corrected to 100 km/h, 41.65 m.
    const double a = (98 / 3.6) * (98 / 3.6) / (2 * 40.0);
    std::vector<double> speeds(20, 98.0);
    auto braking = Ramp(98, 0, a * 3.6 / 100, 0, 200);
    speeds.insert(speeds.end(), braking.begin(), braking.end());
    auto samples = SpeedRun(speeds, 100);
    samples[19].Trigger = true;
    for (size_t i = 20; i < samples.size(); ++i)
        samples[i].Trigger = true;
    TReportRig rig;
    rig.SetColumns({ColLabel, ColRun, ColTime, ColSpeed, ColDistance, ColMFDD, ColCorrected});
    rig.Engine.Env.LoggerFamily = 1;
    rig.Engine.Env.TimingConstant = 0.01; // with an event time of 0 the start offset is 0
    TTestConditions &c = rig.Conditions;
    c.StartTriggerOn = true;
    c.AutoCorrectedStartSpeed = true;
    c.EndSpeedOn = true;
    c.EndSpeed = 0;
    rig.Scan(samples, 100);
    const auto starts = RowsWith(rig, T("IDS_TRIGGER_START"));
    ASSERT_EQ(starts.size(), 1u) << rig.Rows().join('\n').toStdString();
    EXPECT_EQ(rig.Cell(starts[0], kSpeed), QStringLiteral("98.00"));
    const auto ends = RowsWith(rig, T("IDS_SPEED_END"));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(rig.Cell(ends[0], 6), QStringLiteral("41.65"));
}

// Three trigger tests ended at standstill or after 10 s: the stop from 98 km/h in 40.0 m
// (corrected to 100 km/h, 41.65 m), a run at 100 km/h that is still moving at 10 s, and a
// trigger pressed at standstill before pulling away and stopping (no speed to correct from).
// Only the first has a corrected distance; the others show none, neither on their end line nor
// to a formula, and the average is the first's alone. With no corrected start speed set (and
// none taken from the trigger speed) there is nothing to correct to: no stop shows one.
TEST(TriggerStart, ATestThatCorrectedNoDistanceShowsNone)
{
    constexpr int kCorrected = 5, kFormula = 6;
    const double a = (98 / 3.6) * (98 / 3.6) / (2 * 40.0);
    std::vector<TReportSample> samples;
    const auto add = [&](std::vector<double> speeds, size_t triggerFrom) {
        speeds.insert(speeds.end(), 50, 0.0); // standing, trigger released
        const size_t first = samples.size();
        for (const TReportSample &s : SpeedRun(speeds, 100))
            samples.push_back(s);
        for (size_t i = first + triggerFrom; i < samples.size() - 50; ++i)
            samples[i].Trigger = true;
    };
    std::vector<double> stop(20, 98.0);
    const auto braking = Ramp(98, 0, a * 3.6 / 100, 0, 10);
    stop.insert(stop.end(), braking.begin(), braking.end());
    add(stop, 19);
    add(std::vector<double>(1100, 100.0), 19);
    std::vector<double> standing(20, 0.0);
    const auto away = Ramp(0, 30, 0.2, 0, 0), back = Ramp(30, 0, 0.2, 0, 10);
    standing.insert(standing.end(), away.begin(), away.end());
    standing.insert(standing.end(), back.begin(), back.end());
    add(standing, 19);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i].Time = 36000.0 + static_cast<double>(i) / 100;

    const struct {
        const char *Name;
        bool Auto;
        std::array<const char *, 3> Corrected, Formula;
        const char *Average; // after the average label
    } cases[] = {
        {"corrected to the rounded trigger speed",
         true,
         {"41.65", "", ""},
         {"41.65", "0.00", "0.00"},
         "=41.65"},
        {"no corrected speed set", false, {"", "", ""}, {"0.00", "0.00", "0.00"}, "="},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        rig.SetColumns({ColLabel, ColRun, ColTime, ColSpeed, ColDistance, ColCorrected, 17});
        rig.Engine.Table.Columns[kCorrected].ColAvg = true;
        rig.Engine.Env.Maths[0].Formula = QStringLiteral("Q");
        rig.Engine.Env.LoggerFamily = 1;
        rig.Engine.Env.TimingConstant = 0.01; // with an event time of 0 the start offset is 0
        TTestConditions &c = rig.Conditions;
        c.StartTriggerOn = true;
        c.AutoCorrectedStartSpeed = k.Auto;
        c.EndSpeedOn = true;
        c.EndSpeed = 0;
        c.EndTimeOn = true;
        c.EndTime = 10;
        rig.Scan(samples, 100);

        const QString rows = rig.Rows().join('\n');
        const QString labels[] = {T("IDS_SPEED_END"), T("IDS_TIME_END"), T("IDS_SPEED_END")};
        std::vector<int> ends;
        for (int r = rig.FirstResultRow(); r < rig.Engine.Table.RowCount(); ++r)
            if (rig.Cell(r, 0) == T("IDS_SPEED_END") || rig.Cell(r, 0) == T("IDS_TIME_END"))
                ends.push_back(r);
        ASSERT_EQ(ends.size(), 3u) << rows.toStdString();
        for (size_t t = 0; t < ends.size(); ++t) {
            SCOPED_TRACE(testing::Message() << "test " << t + 1 << '\n' << rows.toStdString());
            EXPECT_EQ(rig.Cell(ends[t], 0), labels[t]);
            EXPECT_EQ(rig.Cell(ends[t], kCorrected).toStdString(), k.Corrected[t]);
            EXPECT_EQ(rig.Cell(ends[t], kFormula).toStdString(), k.Formula[t]);
        }
        EXPECT_EQ(rig.Cell(ends[2] + 1, kCorrected), T("IDS_AVG") + QLatin1String(k.Average))
            << rows.toStdString();
    }
}

// "Speed = 80" with the brake trigger ticked starts on a trigger at 80 km/h or above. Before
// each stop the car coasts down through 80 without the trigger: the speed start that comes to
// nothing, or the one on the trigger's own sample, must not count a run of its own.
TEST(TriggerStart, AtASpeedCountsOneRunPerTest)
{
    const struct {
        const char *Name;
        bool Decreasing;
    } cases[] = {{"either direction", false}, {"decreasing", true}};
    std::vector<double> speeds;
    std::vector<bool> trigger;
    auto add = [&](const std::vector<double> &part, bool on) {
        speeds.insert(speeds.end(), part.begin(), part.end());
        trigger.insert(trigger.end(), part.size(), on);
    };
    for (int stop = 0; stop < 2; ++stop) {
        add(Ramp(0, 100, 3.6, 5, 10), false);
        add(Ramp(100, 60, 1.0, 0, 10), false);
        add(Ramp(60, 100, 3.6, 0, 10), false);
        add(Ramp(100, 0, 3.6, 0, 0), true);
        add(std::vector<double>(30, 0.0), false);
    }
    auto samples = SpeedRun(speeds, 10);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i].Trigger = trigger[i];
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        TTestConditions &c = rig.Conditions;
        c.StartSpeedOn = true;
        c.StartSpeed = 80;
        c.StartDecreasing = k.Decreasing;
        c.StartTriggerOn = true;
        c.EndSpeedOn = true;
        c.EndSpeed = 0;
        rig.Scan(samples, 10);

        const QString rows = rig.Rows().join('\n');
        const auto starts = RowsWith(rig, T("IDS_TRIGGER_START"));
        ASSERT_EQ(starts.size(), 2u) << rows.toStdString();
        EXPECT_TRUE(RowsWith(rig, T("IDS_SPEED_START")).empty()) << rows.toStdString();
        for (size_t t = 0; t < starts.size(); ++t)
            EXPECT_EQ(rig.Cell(starts[t], kRun).toStdString(), std::to_string(t + 1))
                << rows.toStdString();
    }
}

// The sample a test starts on is the test's first, so its speed counts in the test's top speed:
// braking from a trigger at 100.3 km/h, the top speed is 100.3, not the 99.3 of the sample
// after. The and-speed rule and the hidden end line go by the same figure.
TEST(TriggerStart, TheStartSampleCountsInTheTopSpeed)
{
    constexpr int kVMax = 5;
    const struct {
        const char *Name;
        bool AndSpeed;
        bool HideBelow;
    } cases[] = {
        {"top speed column", false, false},
        {"and-speed 100 is reached", true, false},
        {"end line hidden below 100", false, true},
    };
    std::vector<double> speeds(20, 100.3);
    const auto braking = Ramp(100.3, 0, 1, 0, 30);
    speeds.insert(speeds.end(), braking.begin(), braking.end());
    auto samples = SpeedRun(speeds, 10);
    for (size_t i = 19; i < samples.size(); ++i)
        samples[i].Trigger = true;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        rig.SetColumns({ColLabel, ColRun, ColTime, ColSpeed, ColDistance, 27});
        TTestConditions &c = rig.Conditions;
        c.StartTriggerOn = true;
        c.EndSpeedOn = true;
        c.EndSpeed = 0;
        c.StartAndSpeedOn = k.AndSpeed;
        c.StartAndSpeed = 100;
        c.HideEndLine = k.HideBelow;
        c.HideEndLineSpeed = 100;
        rig.Scan(samples, 10);
        EXPECT_TRUE(RowsWith(rig, T("IDS_TEST_RESET")).empty());
        const auto ends = RowsWith(rig, T("IDS_SPEED_END"));
        ASSERT_EQ(ends.size(), 1u) << rig.Rows().join('\n').toStdString();
        EXPECT_EQ(rig.Cell(ends[0], kVMax), QStringLiteral("100.30"));
    }
}

// A speed-to-distance column measures its distance from where the speed was crossed, as it
// does its time. At a steady 5.556 m/s² (+2 km/h a sample at 10 Hz) 51 km/h is crossed half a
// step before the sample at 52, and 100 m further on takes
// (sqrt(v² + 2 a 100) - v) / a = 3.969 s. A test started at the same 51 km/h starts the column
// on its own start sample, in the same step.
TEST(SpeedColumns, SpeedToDistanceFromTheCrossing)
{
    for (double testStart : {0.0, 51.0}) {
        SCOPED_TRACE(testing::Message() << "test started at " << testStart << " km/h");
        TReportRig rig;
        rig.SetColumns({ColLabel, ColRun, 201, 0, 0});
        TTestConditions &c = rig.Conditions;
        SpeedToSpeed(c, testStart, 150);
        c.SpeedColumns[0] = {TSpeedColumn::SpeedToDist,  51,   100,  -1, 0,
                             QStringLiteral("51-100 m"), true, false};
        rig.ScanSpeeds(Ramp(0, 160, 2, 5, 5), 10);
        const double v = 51 / 3.6, a = 20 / 3.6;
        const double expected = (std::sqrt(v * v + 2 * a * 100) - v) / a;
        EXPECT_NEAR(rig.Cell(rig.FirstResultRow(), 2).toDouble(), expected, 0.006)
            << rig.Rows().join('\n').toStdString();
    }
}

// A trigger start's distance begins at the trigger edge less the logger's delay, which lies
// after the trigger's sample whenever the edge came less than the delay (25 ms here) before it:
// at 50 and 100 Hz always. A trigger-to-distance column times from the trigger's sample and
// must measure its distance from there too: 30 m at a steady 10 m/s is 3000 ms at any rate.
TEST(SpeedColumns, TriggerToDistanceMeasuresFromWhereItsTimeStarts)
{
    const struct {
        double Rate;
        double EventTime; // seconds from the trigger edge to the end of its step
        bool Feet;
        const char *Expected;
    } cases[] = {
        {10, 0.02, false, "3000.00"},  // the edge 80 ms before its sample
        {10, 0.09, false, "3000.00"},  // 10 ms before it
        {20, 0.04, false, "3000.00"},  // 10 ms
        {50, 0.005, false, "3000.00"}, // 15 ms
        {100, 0.0, false, "3000.00"},  // a whole step
        {100, 0.0, true, "914.40"},    // 30 ft
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.Rate << " Hz, event time " << k.EventTime << (k.Feet ? ", feet" : ""));
        TUnitsOfMeasurement units;
        units.SetDistanceUnit(k.Feet ? DistanceFeet : DistanceMetres);
        TReportRig rig;
        rig.Engine.Env.Units = &units;
        rig.Engine.Env.LoggerFamily = 1;
        rig.SetColumns({ColLabel, ColRun, 201, ColDistance});
        rig.Engine.Table.Columns[2].Multiplier = 1000;
        TTestConditions &c = rig.Conditions;
        c.StartTriggerOn = true;
        c.EndDistanceOn = true;
        c.EndDistance = 100;
        c.ContinuousTesting = false;
        c.SpeedColumns[0] = {TSpeedColumn::TrigToDist, 0,    30,   -1, 0,
                             QStringLiteral("0-30"),   true, false};
        auto samples =
            SpeedRun(std::vector<double>(static_cast<size_t>(20 * k.Rate), 36.0), k.Rate);
        const auto press = static_cast<size_t>(k.Rate);
        samples[press].Trigger = true;
        samples[press].EventTime = k.EventTime;
        rig.Scan(samples, k.Rate);
        EXPECT_EQ(rig.Cell(rig.FirstResultRow(), 2), QString::fromLatin1(k.Expected))
            << rig.Rows().join('\n').toStdString();
    }
}

TEST(SpeedColumns, ZeroToHundredIntoTheTestsOwnRow)
{
    for (bool hideEnd : {false, true}) {
        TReportRig rig;
        rig.SetColumns({ColLabel, ColRun, 201, 22});
        TTestConditions &c = rig.Conditions;
        SpeedToSpeed(c, 0, 110);
        c.HideEndLine = hideEnd;
        c.SpeedColumns[0] = {TSpeedColumn::SpeedToSpeed, 0,    100,  -1, 0,
                             QStringLiteral("0-100"),    true, false};
        rig.ScanSpeeds(Ramp(0, 120, 3, 5, 5), 10);
        const int row = rig.FirstResultRow();
        EXPECT_EQ(rig.Cell(row, 2), QStringLiteral("3.23")) << hideEnd;
        EXPECT_TRUE(rig.Engine.Table.Rows[static_cast<size_t>(row)].TestEndRow) << hideEnd;
        EXPECT_EQ(rig.Engine.Table.Cell(3, row).Kind, TCellKind::Save) << hideEnd;
        EXPECT_FALSE(rig.Engine.Table.Rows[0].TestEndRow) << "never the header row";
    }
}

// An 80-20 km/h column in a stop from 100: 80 is reached on a sample, 20 a third of a step
// after the one at 22, so 29 steps and two thirds = 2.97 s whichever way the end speed is taken.
// Once ended, the speed staying below 80 is no new crossing of it: the column must not start
// again there and overwrite its time with one measured from a start pushed back by
// extrapolation. Speeding up to 90 within the test, holding it and braking through 80 again is
// one, and the column then shows that second pass: 80 and 20 crossed half a step early, 1.50 s
// apart.
TEST(SpeedColumns, AnEndedColumnStartsAgainOnlyOnANewCrossing)
{
    const auto join = [](std::initializer_list<std::vector<double>> parts) {
        std::vector<double> all;
        for (const auto &p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const auto oneStop = join({Ramp(110, 22, 2, 1, 1), Ramp(19, 0, 1, 1, 20)});
    const auto twoPasses = join({Ramp(110, 22, 2, 1, 1), Ramp(19, 10, 1, 1, 1),
                                 Ramp(10, 90, 4, 0, 12), Ramp(90, 0, 4, 0, 20)});
    const struct {
        const char *Name;
        bool EndIncreasing, EndDecreasing;
        const std::vector<double> &Speeds;
        const char *Time;
    } cases[] = {
        {"end speed either way", false, false, oneStop, "2.97"},
        {"end speed while decreasing", false, true, oneStop, "2.97"},
        {"end speed decreasing or increasing", true, true, oneStop, "2.97"},
        {"80 crossed again, either way", false, false, twoPasses, "1.50"},
        {"80 crossed again, while decreasing", false, true, twoPasses, "1.50"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        rig.SetColumns({ColLabel, ColRun, 201});
        TTestConditions &c = rig.Conditions;
        SpeedToSpeed(c, 100, 0);
        c.EndIncreasing = k.EndIncreasing;
        c.EndDecreasing = k.EndDecreasing;
        c.SpeedColumns[0] = {TSpeedColumn::SpeedToSpeed, 80,   20,   -1, 0,
                             QStringLiteral("80-20"),    true, false};
        rig.ScanSpeeds(k.Speeds, 10);
        EXPECT_EQ(rig.Cell(rig.FirstResultRow(), 2).toStdString(), k.Time)
            << rig.Rows().join('\n').toStdString();
    }
}

// A trigger stop from 110 km/h at 2 km/h a sample, the column timing 80 to 20 km/h (3.00 s).
// A column that starts while decreasing goes by its own start speed having been reached in the
// test, whatever started the test; a test triggered below 80 has no 80 to time from, in either
// direction, and no time pushed back by extrapolation.
TEST(SpeedColumns, AColumnStartingWhileDecreasingStartsInATriggeredTest)
{
    const auto speeds = Ramp(110, 0, 2, 20, 10); // 104 km/h at sample 22, 68 at sample 40
    const struct {
        const char *Name;
        bool Decreasing;
        size_t TriggerFrom;
        const char *Time;
    } cases[] = {
        {"either direction", false, 22, "3.00"},
        {"decreasing", true, 22, "3.00"},
        {"either direction, triggered below 80", false, 40, ""},
        {"decreasing, triggered below 80", true, 40, ""},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        auto samples = SpeedRun(speeds, 10);
        for (size_t i = k.TriggerFrom; i < samples.size(); ++i)
            samples[i].Trigger = true;
        TReportRig rig;
        rig.SetColumns({ColLabel, ColRun, 201});
        TTestConditions &c = rig.Conditions;
        c.StartTriggerOn = true;
        c.StartDecreasing = k.Decreasing;
        c.EndSpeedOn = true;
        c.EndSpeed = 0;
        c.SpeedColumns[0] = {TSpeedColumn::SpeedToSpeed, 80,   20,   -1, 0,
                             QStringLiteral("80-20"),    true, false};
        rig.Scan(samples, 10);
        ASSERT_EQ(RowsWith(rig, T("IDS_SPEED_END")).size(), 1u)
            << rig.Rows().join('\n').toStdString();
        EXPECT_EQ(rig.Cell(rig.FirstResultRow(), 2).toStdString(), k.Time)
            << rig.Rows().join('\n').toStdString();
        EXPECT_TRUE(rig.Messages.isEmpty());
    }
}

// A slow fall through 100 km/h (0.1 km/h a sample from 100.25) is seen as falling only a few
// samples later, and the test started at 100 starts there, with its time placed back at the
// crossing. A column from the test's own start speed starts with it, 100 and 20 km/h crossed
// at samples 21.5 and 70.5: 4.90 s.
TEST(SpeedColumns, AColumnFromTheStartSpeedStartsWithASpeedStartedTest)
{
    std::vector<double> speeds = Ramp(100.25, 99, 0.1, 20, 0);
    const auto braking = Ramp(99, 0, 2, 0, 10);
    speeds.insert(speeds.end(), braking.begin(), braking.end());
    TReportRig rig;
    rig.SetColumns({ColLabel, ColRun, 201});
    SpeedToSpeed(rig.Conditions, 100, 0);
    rig.Conditions.SpeedColumns[0] = {TSpeedColumn::SpeedToSpeed, 100,  20,   -1, 0,
                                      QStringLiteral("100-20"),   true, false};
    rig.ScanSpeeds(speeds, 10);
    EXPECT_EQ(rig.Cell(rig.FirstResultRow(), 2).toStdString(), "4.90")
        << rig.Rows().join('\n').toStdString();
}

// Speeds that creep past a value are told to be falling or rising only from the speed a second
// before, so a start or an end found on that trend can come samples after the speed passed the
// value, with both samples of its own step beyond it. The crossing is projected back along that
// step, but never after the sample that found it nor before the speed really passed the value.
namespace
{
// Held at `from` for 20 samples, a spike to `spike` at sample 20, nine samples at `creep` just
// across `from`'s threshold and `last` at sample 30, where the trend first shows.
std::vector<double> CreepPast(double from, double spike, std::vector<double> creep, double last)
{
    std::vector<double> speeds(20, from);
    speeds.push_back(spike);
    speeds.insert(speeds.end(), creep.begin(), creep.end());
    speeds.push_back(last);
    return speeds;
}

// The scan wrote one speed-end row, with this time and distance.
void ExpectOneSpeedEnd(TReportRig &rig, const char *time, const char *distance)
{
    const std::string rows = rig.Rows().join('\n').toStdString();
    const auto ends = RowsWith(rig, T("IDS_SPEED_END"));
    ASSERT_EQ(ends.size(), 1u) << rows;
    EXPECT_EQ(rig.Cell(ends[0], kTime).toStdString(), time) << rows;
    EXPECT_EQ(rig.Cell(ends[0], kDistance).toStdString(), distance) << rows;
}
} // namespace

// A stop from 100 km/h started while decreasing: 100 is passed a third of the way from 100.6 to
// 99.7 (samples 20 and 21, 9 1/3 steps before sample 30, where the fall shows), and the car then
// brakes at 2 km/h a sample from the start sample's speed.
TEST(SpeedStart, AFallFoundLateIsPlacedBetweenTheCrossingAndItsSample)
{
    const std::vector<double> creep = {99.70, 99.68, 99.66, 99.64, 99.62,
                                       99.60, 99.58, 99.56, 99.55};
    const struct {
        double Last;
        const char *Time;
        const char *Distance;
    } cases[] = {
        // The last step rises against the trend: projected back it would lie 14 steps after
        // the sample; the start is the sample itself, 49.79 steps before the stop.
        {99.58, "5.00", "68.87"},
        // 0.70 km/h short of 100 after a 0.25 km/h step: 2.8 steps back.
        {99.30, "5.28", "76.22"},
        // A 0.01 km/h step would put it 46 steps back, before 100 was passed: it is where 100
        // was passed.
        {99.54, "5.93", "94.64"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << "start sample at " << k.Last << " km/h");
        auto speeds = CreepPast(100, 100.6, creep, k.Last);
        const auto braking = Ramp(k.Last, 0, 2, 0, 10);
        speeds.insert(speeds.end(), braking.begin(), braking.end());
        TReportRig rig;
        SpeedToSpeed(rig.Conditions, 100, 0);
        rig.ScanSpeeds(speeds, 10);
        ExpectOneSpeedEnd(rig, k.Time, k.Distance);
    }
}

// One test from the first sample to 50 km/h passed while decreasing, or while increasing: 50 is
// passed 1/13 of a step after sample 20 and the trend shows at sample 30 (3 s), the end placed
// back along the last step, between that sample and the real crossing (2.09 s).
TEST(EndSpeed, ACrossingFoundLateIsPlacedBetweenTheCrossingAndItsSample)
{
    const struct {
        const char *Name;
        bool Decreasing;
        double Last;
        const char *Time;
        const char *Distance;
    } cases[] = {
        // Two steps back along the last one.
        {"decreasing", true, 49.9, "2.80", "38.95"},
        {"increasing", false, 50.1, "2.80", "38.83"},
        // A last step against the trend: the sample itself, not a point after it.
        {"decreasing, against", true, 49.97, "3.00", "41.72"},
        // A near-flat last step would reach 11 steps back, before 50 was passed.
        {"decreasing, flat", true, 49.945, "2.09", "29.13"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        std::vector<double> speeds =
            k.Decreasing ? CreepPast(50.1, 50.6, std::vector<double>(9, 49.95), k.Last)
                         : CreepPast(49.9, 49.4, std::vector<double>(9, 50.05), k.Last);
        speeds.insert(speeds.end(), 10, speeds.back());
        TReportRig rig;
        OneTestToEndSpeed(rig.Conditions, 50);
        rig.Conditions.EndDecreasing = k.Decreasing;
        rig.Conditions.EndIncreasing = !k.Decreasing;
        rig.ScanSpeeds(speeds, 10);
        ExpectOneSpeedEnd(rig, k.Time, k.Distance);
    }
}

// An 80-20 km/h column in a stop from 100, the speed held just above 80 and then creeping under
// it: 80 is passed 1/13 of a step after the spike to 80.6, 9 1/13 steps before the fall shows at
// the column's start sample, and 20 lies 29.95 steps after that sample.
TEST(SpeedColumns, AFallingStartFoundLateIsPlacedBetweenTheCrossingAndItsSample)
{
    const struct {
        double Last;
        const char *Column;
    } cases[] = {
        {79.9, "3.20"},   // two steps back along the last step
        {79.96, "3.00"},  // a step against the trend: the sample itself
        {79.949, "3.91"}, // a near-flat step: no further back than the real crossing
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << "start sample at " << k.Last << " km/h");
        std::vector<double> speeds = Ramp(101, 81, 2, 20, 0);
        const auto creep = CreepPast(80.1, 80.6, std::vector<double>(9, 79.95), k.Last);
        const auto braking = Ramp(k.Last, 0, 2, 0, 10);
        speeds.insert(speeds.end(), creep.begin(), creep.end());
        speeds.insert(speeds.end(), braking.begin(), braking.end());
        TReportRig rig;
        rig.SetColumns({ColLabel, ColRun, 201});
        SpeedToSpeed(rig.Conditions, 100, 0);
        rig.Conditions.SpeedColumns[0] = {TSpeedColumn::SpeedToSpeed, 80,   20,   -1, 0,
                                          QStringLiteral("80-20"),    true, false};
        rig.ScanSpeeds(speeds, 10);
        EXPECT_EQ(rig.Cell(rig.FirstResultRow(), 2).toStdString(), k.Column)
            << rig.Rows().join('\n').toStdString();
    }
}

TEST(MathsLines, AboveAValueOnceWithoutAllowReset)
{
    for (bool allowReset : {false, true}) {
        TReportRig rig;
        rig.Engine.Env.Maths[0].Formula = QStringLiteral("C");
        TTestConditions &c = rig.Conditions;
        TimedTests(c, 5);
        c.ContinuousTesting = false;
        c.LineMaths1AboveOn = true;
        c.LineMaths1Above = 50;
        c.LineMathsAllowReset = allowReset;
        std::vector<double> speeds;
        for (int i = 0; i < 60; ++i)
            speeds.push_back((i / 10) % 2 ? 60 : 40);
        rig.ScanSpeeds(speeds, 10);
        // 50 km/h is passed upwards at 0.95, 2.95 and 4.95 s, the last in the step that ends
        // the test at 5 s.
        EXPECT_EQ(RowsWith(rig, T("IDS_MATHS_GREATER_LINE1")).size(), allowReset ? 3u : 1u)
            << rig.Rows().join('\n').toStdString();
    }
}

// A test from the first sample, the line checked from the sample after it (0.1 s, 1.39 m at
// 45 then 55 km/h, 0.08 m at a steady 3 km/h). A threshold crossed in that step is placed
// between the start sample's value and the next one's; a channel already past it at the start
// (or one that starts again from 0 there, as a smoothed channel does) crossed nothing in the
// step, and the line lies on the sample that saw it, never before the test began.
TEST(MathsLines, TheFirstLineOfATestIsPlacedFromTheStartSamplesValue)
{
    const struct {
        const char *Name;
        double Start, Next;
        bool Above;
        double Threshold;
        int Smoothing;
        const char *Time, *Distance;
    } cases[] = {
        {"above 50 crossed halfway", 45, 55, true, 50, 0, "0.05", "0.69"},
        {"below 50 crossed halfway", 55, 45, false, 50, 0, "0.05", "0.69"},
        {"above -5 all along", 3, 3, true, -5, 0, "0.10", "0.08"},
        {"smoothed, above -5 all along", 3, 3, true, -5, 2, "0.10", "0.08"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        std::vector<double> speeds(30, k.Next);
        speeds[0] = k.Start;
        TReportRig rig;
        rig.Engine.Env.Maths[0].Formula = QStringLiteral("C");
        rig.Engine.Env.Maths[0].Smoothing = k.Smoothing;
        TTestConditions &c = rig.Conditions;
        TimedTests(c, 2);
        c.ContinuousTesting = false;
        (k.Above ? c.LineMaths1AboveOn : c.LineMaths1BelowOn) = true;
        (k.Above ? c.LineMaths1Above : c.LineMaths1Below) = k.Threshold;
        rig.ScanSpeeds(speeds, 10);
        const QString rows = rig.Rows().join('\n');
        const auto lines =
            RowsWith(rig, T(k.Above ? "IDS_MATHS_GREATER_LINE1" : "IDS_MATHS_LESS_LINE1"));
        ASSERT_EQ(lines.size(), 1u) << rows.toStdString();
        EXPECT_EQ(rig.Cell(lines[0], kTime).toStdString(), k.Time) << rows.toStdString();
        EXPECT_EQ(rig.Cell(lines[0], kDistance).toStdString(), k.Distance) << rows.toStdString();
    }
}

TEST(MathsStart, StartsWhenChannelOneExceedsTheValue)
{
    TReportRig rig;
    rig.Engine.Env.Maths[0].Formula = QStringLiteral("C * 2");
    TTestConditions &c = rig.Conditions;
    c.StartMaths1AboveOn = true;
    c.StartMaths1Above = 100;
    c.EndDistanceOn = true;
    c.EndDistance = 50;
    rig.ScanSpeeds(Ramp(30, 80, 1, 3, 40), 10);
    const auto starts = RowsWith(rig, T("IDS_MATHS_START"));
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(rig.Cell(starts[0], kSpeed), QStringLiteral("51.00"));
}

TEST(Formulas, OneThatDoesNotParseIsToldOnceAndCountsAsZero)
{
    TReportRig rig;
    rig.SetColumns({ColLabel, ColRun, 17});
    rig.Engine.Env.Maths[0].Formula = QStringLiteral("c +* 2");
    TimedTests(rig.Conditions, 1);
    rig.ScanSpeeds(std::vector<double>(50, 30.0), 10);
    EXPECT_EQ(rig.Messages.size(), 1) << rig.Messages.join('\n').toStdString();
    const auto starts = RowsWith(rig, T("IDS_START"));
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(rig.Cell(starts.back(), 2), QStringLiteral("0.00"));
}

TEST(RunTimes, GrowBeyondTwentyOneFilesAndFiveHundredRuns)
{
    TReportRig rig;
    TimedTests(rig.Conditions, 1);
    rig.Source = std::make_unique<TVectorSource>(SpeedRun(std::vector<double>(40, 30.0), 10), 10);
    rig.Feed.Reset();
    rig.Engine.Data.FileRunIndex = 25;
    rig.Engine.Data.RunNumber = 600;
    rig.Feed.Start();
    rig.Feed.ScanFile(*rig.Source);
    EXPECT_TRUE(rig.Engine.RunTimeOf(25, 601).Used);
    EXPECT_TRUE(rig.Engine.RunTimeOf(25, 602).Used);
    EXPECT_FALSE(rig.Engine.RunTimeOf(0, 1).Used) << "nothing written elsewhere";
}

TEST(LapTest, GatesOfTheDataModelStartAndEndLaps)
{
    // A straight track north along the meridian 60'; the start/finish line crosses it at
    // latitude 3000' (point 2 lies behind it on the track). Laps are driven by jumping back.
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables model(setup);
    TMathsFunctions maths(model);
    model.SplitInfo.LongitudeScale = 1.0;
    model.SplitInfo.StartFinish = {60.0, 3000.0, 60.0, 2999.99, QStringLiteral("S/F")};
    auto samples = SpeedRun(std::vector<double>(300, 36.0), 10);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i].Latitude = 2999.97 + 0.0006 * static_cast<double>(i % 100); // ~1 m per sample
        samples[i].Longitude = 60.0;
    }
    TReportRig rig;
    rig.Engine.Env = ReportEnvironmentFor(model, maths);
    rig.Engine.Env.FormulaIdentifiers = TReportRig::Identifiers();
    rig.Conditions.StartCrossStartFinish = true;
    rig.Conditions.EndCrossStartFinish = true;
    rig.Scan(samples, 10);
    const auto ends = RowsWith(rig, T("IDS_LINE_END"));
    ASSERT_EQ(ends.size(), 2u) << rig.Rows().join('\n').toStdString();
    EXPECT_EQ(rig.Cell(ends[0], kTime), QStringLiteral("10.00"));
}

// A lost fix comes as latitude and longitude 0 with no satellites: it is no place. The step
// over it runs from the last good fix to the next one, as lap timing takes it, so a dropout
// next to the line neither hides the crossing nor makes one out of the jump to 0/0. The
// reference point lies away from 0/0, or the gate test would throw the dropout out by chance.
TEST(LapTest, ALostFixNextToTheLineChangesNoLap)
{
    const struct {
        const char *Name;
        bool North;
        int Lost, Count; // the first lost sample and how many follow it
        bool LineAtStartFinish;
    } cases[] = {
        {"south, lost just before the line", false, 149, 1, false},
        {"south, lost just after the line", false, 152, 1, true},
        {"north, lost just before the line", true, 149, 1, false},
        {"north, lost just after the line", true, 152, 1, true},
        {"north, three lost up to the line", true, 147, 3, true},
    };
    // Laps of 100 samples at 36 km/h and 10 Hz (~1 m a sample) through the start/finish line
    // at latitude 3000', driven by jumping back to the lap's start.
    auto runRows = [](bool north, int lost, int lostCount, bool lineAtStartFinish) {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        TGlobalVariables model(setup);
        TMathsFunctions maths(model);
        model.SplitInfo.RefLatitude = 2999.9;
        model.SplitInfo.RefLongitude = 59.9;
        model.SplitInfo.LongitudeScale = 1.0;
        model.SplitInfo.StartFinish = {60.0, 3000.0, 60.0, 3000.01, QStringLiteral("S/F")};
        auto samples = SpeedRun(std::vector<double>(300, 36.0), 10);
        for (size_t i = 0; i < samples.size(); ++i) {
            const double along = 0.0006 * static_cast<double>(i % 100);
            samples[i].Latitude = north ? 2999.97 + along : 3000.03 - along;
            samples[i].Longitude = 60.0;
        }
        for (int k = lost; k < lost + lostCount; ++k) {
            TReportSample &s = samples[static_cast<size_t>(k)];
            s.Latitude = s.Longitude = 0.0;
            s.Satellites = 0;
        }
        TReportRig rig;
        rig.Engine.Env = ReportEnvironmentFor(model, maths);
        rig.Engine.Env.FormulaIdentifiers = TReportRig::Identifiers();
        rig.Conditions.StartCrossStartFinish = true;
        rig.Conditions.EndCrossStartFinish = true;
        rig.Conditions.LineCrossStartFinish = lineAtStartFinish;
        rig.Scan(samples, 10);
        return rig.Rows();
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        const QStringList expected = runRows(k.North, 0, 0, k.LineAtStartFinish);
        const QStringList ends = expected.filter(T("IDS_LINE_END") + QLatin1Char('|'));
        ASSERT_EQ(ends.size(), 2) << expected.join('\n').toStdString();
        EXPECT_EQ(ends[0].section(QLatin1Char('|'), kTime, kTime), QStringLiteral("10.00"));
        EXPECT_EQ(runRows(k.North, k.Lost, k.Count, k.LineAtStartFinish).join('\n').toStdString(),
                  expected.join('\n').toStdString());
    }
}

// The live windows read the gate speeds in knots, as lap timing stores them; the report
// generator's samples are in the chosen unit.
TEST(LapTest, GateCrossingsStoreTheirSpeedInKnots)
{
    const double knots = 100.0 / 1.852; // 100 km/h
    struct TCase {
        uint8_t Unit;
        double Speed;
    } cases[] = {{SpeedKmh, 100.0}, {SpeedMph, 100.0 / 1.609344}, {SpeedKnots, knots}};
    for (const TCase &c : cases) {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        TGlobalVariables model(setup);
        TMathsFunctions maths(model);
        model.UnitsOfMeasurement.SetSpeedUnit(c.Unit);
        model.SplitInfo.LongitudeScale = 1.0;
        model.SplitInfo.StartFinish = {60.0, 3000.0, 60.0, 2999.99, QStringLiteral("S/F")};
        auto samples = SpeedRun(std::vector<double>(100, c.Speed), 10);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i].Latitude = 2999.97 + 0.0006 * static_cast<double>(i);
            samples[i].Longitude = 60.0;
        }
        TReportRig rig;
        rig.Engine.Env = ReportEnvironmentFor(model, maths);
        rig.Engine.Env.FormulaIdentifiers = TReportRig::Identifiers();
        rig.Conditions.StartCrossStartFinish = true;
        rig.Scan(samples, 10);
        EXPECT_NEAR(model.SplitInfo.SpeedAtStartFinish, knots, 1e-9) << "unit " << int(c.Unit);
    }
}

TEST(GridFull, IsToldOnceAndStopsTheScan)
{
    TTestConditions conditions;
    TMemoryStoreSet stores;
    TReportEngine engine(conditions, stores, 12);
    engine.Env.FormulaIdentifiers = TReportRig::Identifiers();
    QStringList messages;
    engine.OnMessage = [&](const QString &m) { messages << m; };
    engine.Table.Columns[0].ColType = ColLabel;
    SpeedToSpeed(conditions, 0, 100);
    conditions.LineSpeedOn = true;
    conditions.LineSpeedStep = 5;
    conditions.ContinuousTesting = true;
    TReportFeed feed(engine);
    bool stopped = false;
    feed.OnStopped = [&] { stopped = true; };
    TVectorSource source(SpeedRun(Ramp(0, 120, 1, 5, 5), 10), 10);
    feed.Reset();
    feed.Start();
    feed.ScanFile(source);
    EXPECT_TRUE(engine.Table.GridFull);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(messages, QStringList({T("IDS_GRIDFULL")}));
    EXPECT_LT(feed.FilePosition(), source.SampleCount());
    EXPECT_EQ(engine.Table.Row, engine.Table.RowCount() - 1);
}
