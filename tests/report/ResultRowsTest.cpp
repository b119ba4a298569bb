// Summary rows, memory-store capture, autosave and the test definition as a section.
#include "ReportFixture.h"

#include "config/ConfigFormat.h"
#include "platform/SettingsStore.h"
#include "report/ReportTexts.h"
#include "report/ResultFiles.h"
#include "report/ResultGrid.h"
#include "report/testfile/ReportTestFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Standing start to 110 km/h at 10 Hz, repeated `tests` times: each 0-100 km/h takes
// (100 / perSample - 1) / 10 s after its start.
std::vector<double> RowsAccelerations(const std::vector<double> &perSample)
{
    std::vector<double> speeds(5, 0.0);
    for (double step : perSample) {
        const auto up = Ramp(0, 110, step, 0, 3);
        const auto down = Ramp(110, 0, 10, 0, 8);
        speeds.insert(speeds.end(), up.begin(), up.end());
        speeds.insert(speeds.end(), down.begin(), down.end());
    }
    return speeds;
}

void ZeroToHundred(TReportRig &rig)
{
    rig.SetColumns({ColLabel, ColRun, 201});
    TTestConditions &c = rig.Conditions;
    SpeedToSpeed(c, 0, 110);
    c.NoBlankLine = true;
    c.SpeedColumns[0] = {TSpeedColumn::SpeedToSpeed, 0,    100,  -1, 0,
                         QStringLiteral("0-100"),    true, false};
}
} // namespace

TEST(SummaryRows, AverageAndDeviationOfTheUsedRunsOnly)
{
    // Three runs: 0-100 in 4.90 s, 3.23 s and 2.40 s (2, 3 and 4 km/h per sample).
    struct Case {
        const char *Name;
        int UnusedRun; // 0: every run used
        const char *Average;
        const char *Deviation;
    };
    const Case cases[] = {
        {"all runs", 0, "Avg=3.51", "StDv=1.273"},
        {"second run not used", 2, "Avg=3.65", "StDv=1.768"},
    };
    for (const Case &k : cases) {
        TReportRig rig;
        ZeroToHundred(rig);
        rig.Engine.Table.Columns[2].ColAvg = true;
        rig.Engine.Table.Columns[2].StdDev = true;
        rig.Conditions.Beep = TTestConditions::BeepAtStart;
        int started = 0;
        rig.Engine.OnBeep = [&](int) {
            // The use box of a run is cleared while the next one runs.
            if (++started == 3 && k.UnusedRun)
                rig.Engine.SetRunUsed(0, k.UnusedRun, false);
        };
        rig.ScanSpeeds(RowsAccelerations({2, 3, 4}), 10);
        const QStringList rows = rig.Rows();
        ASSERT_GE(rows.size(), 5) << rows.join('\n').toStdString();
        EXPECT_EQ(rows[0].section('|', 2, 2), QStringLiteral("4.90")) << k.Name;
        EXPECT_EQ(rows[1].section('|', 2, 2), QStringLiteral("3.23")) << k.Name;
        EXPECT_EQ(rows[2].section('|', 2, 2), QStringLiteral("2.40")) << k.Name;
        EXPECT_EQ(rows[3].section('|', 2, 2), QString::fromLatin1(k.Average)) << k.Name;
        EXPECT_EQ(rows[4].section('|', 2, 2), QString::fromLatin1(k.Deviation)) << k.Name;
        EXPECT_EQ(rows.size(), 5) << "the previous summary rows make way for the next test";
    }
}

TEST(SummaryRows, MinutesAndSecondsAverageInTheSameFormat)
{
    TReportRig rig;
    rig.SetColumns({ColLabel, ColRun, ColTime});
    rig.Engine.Table.Columns[2].ColAvg = true;
    rig.Conditions.TimeFormat = 1;
    TimedTests(rig.Conditions, 3);
    rig.Conditions.ContinuousTesting = false;
    rig.ScanSpeeds(std::vector<double>(50, 30.0), 10);
    const QStringList rows = rig.Rows();
    ASSERT_GE(rows.size(), 3) << rows.join('\n').toStdString();
    EXPECT_EQ(rows[1].section('|', 2, 2), QStringLiteral("00:03.00"));
    EXPECT_EQ(rows[2].section('|', 2, 2), QStringLiteral("Avg=00:01.50"));
}

// Tests from standstill to standstill with a 0-40 km/h column, with or without a blank row
// between them: the third never reaches 40 km/h, so its cell stays empty, and the summary rows
// below the last test are saved with it.
TEST(SpeedColumns, NoBlankLineSummaryNeverLeaksIntoATestRow)
{
    std::vector<double> speeds;
    for (double top : {50.0, 50.0, 30.0, 50.0}) {
        const auto up = Ramp(0, top, 2, 5, 20);
        const auto down = Ramp(top, 0, 4, 0, 20);
        speeds.insert(speeds.end(), up.begin(), up.end());
        speeds.insert(speeds.end(), down.begin(), down.end());
    }
    for (bool noBlank : {true, false}) {
        SCOPED_TRACE(noBlank ? "no blank line" : "blank lines");
        TReportRig rig;
        rig.SetColumns({ColLabel, ColRun, 201, ColSpeed});
        TTestConditions &c = rig.Conditions;
        SpeedToSpeed(c, 0, 0);
        c.StartIncreasing = true;
        c.StartDecreasing = false;
        c.NoBlankLine = noBlank;
        c.SpeedColumns[0] = {TSpeedColumn::SpeedToSpeed, 0,    40,   -1, 0,
                             QStringLiteral("0-40"),     true, false};
        rig.Engine.Table.Columns[2].ColAvg = true;
        rig.Engine.Table.Columns[2].StdDev = true;
        rig.ScanSpeeds(speeds, 10);
        const QString all = rig.Rows().join('\n');

        const TResultGrid grid{rig.Engine};
        const TResultSheet sheet = ResultSheetOf(grid);
        int lastTest = -1;
        std::vector<int> tests;
        for (int r = 0; r < sheet.Rows; ++r) {
            if (sheet.At(r, 1).Text.toInt() > 0) {
                tests.push_back(r);
                lastTest = r;
            }
        }
        ASSERT_EQ(tests.size(), 4u) << all.toStdString();
        EXPECT_EQ(sheet.At(tests[2], 2).Text, QString()) << all.toStdString();
        for (int r : {tests[0], tests[1], tests[3]})
            EXPECT_FALSE(sheet.At(r, 2).Text.isEmpty()) << r << "\n" << all.toStdString();
        QStringList below;
        for (int r = lastTest + 1; r < sheet.Rows; ++r)
            below << sheet.At(r, 2).Text.section('=', 0, 0);
        below.removeAll(QString());
        EXPECT_EQ(below, QStringList({"Avg", "StDv"})) << all.toStdString();
    }
}

TEST(SummaryRows, AButtonFaceCellClosesAGroupAndOnlyTheLastGroupIsSummarised)
{
    // Rows of column 2 from the first result row on; the summary goes below them.
    struct Line {
        const char *Text;
        int Run; // 0: no run number
        bool Used;
        bool ButtonFace;
    };
    struct Case {
        const char *Name;
        bool ColAvg;
        std::vector<Line> Lines;
        std::vector<const char *> Summary;
    };
    const Case cases[] = {
        {"one group",
         true,
         {{"4.90", 1, true, false}, {"3.20", 2, true, false}, {"2.40", 3, true, false}},
         {"Avg=3.50", "StDv=1.277"}},
        {"two groups split by a separator row",
         true,
         {{"10.00", 1, true, false},
          {"12.00", 2, true, false},
          {"Time (s)", 0, true, true},
          {"4.00", 1, true, false},
          {"6.00", 2, true, false}},
         {"Avg=5.00", "StDv=1.414"}},
        // The previous test's summary row carries its last run, here unticked: it still closes
        // the group, and the unticked run inside the last group stays out.
        {"boundary on a row of an unused run",
         true,
         {{"10.00", 1, true, false},
          {"12.00", 2, false, false},
          {"Avg=10.00", 2, false, true},
          {"4.00", 3, true, false},
          {"9.00", 4, false, false},
          {"6.00", 5, true, false}},
         {"Avg=5.00", "StDv=1.414"}},
        {"deviation around the group's own mean, in the first summary row",
         false,
         {{"100.00", 1, true, false},
          {"StDv=0.000", 1, true, true},
          {"50.00", 2, true, false},
          {"70.00", 3, true, false},
          {"StDv=14.142", 3, true, true},
          {"20.00", 4, true, false},
          {"22.00", 5, true, false},
          {"24.00", 6, true, false}},
         {"StDv=2.000"}},
    };
    for (const Case &k : cases) {
        TReportRig rig;
        TResultTable &table = rig.Engine.Table;
        table.Columns[2].ColAvg = k.ColAvg;
        table.Columns[2].StdDev = true;
        int r = rig.FirstResultRow();
        for (const Line &line : k.Lines) {
            table.SetText(2, r, QString::fromLatin1(line.Text));
            table.Rows[static_cast<size_t>(r)].RunNumber = line.Run;
            if (line.Run != 0)
                rig.Engine.SetRunUsed(0, line.Run, line.Used);
            if (line.ButtonFace)
                table.SetRowColour(r, CellButtonFaceColour);
            ++r;
        }
        table.Row = table.RowsWritten = r;
        rig.Engine.PutLine.Label = T("IDS_SPEED_END");
        rig.Engine.WriteSummaryRows();
        for (size_t i = 0; i < k.Summary.size(); ++i)
            EXPECT_EQ(table.Text(2, r + static_cast<int>(i)).toStdString(), k.Summary[i]) << k.Name;
        EXPECT_EQ(table.Row, r + static_cast<int>(k.Summary.size())) << k.Name;
    }
}

// Nothing to average gives an empty average, and one value no deviation: what the grid writes
// when it recomputes the rows, so ticking a use box never turns a figure into a blank. A store
// bound to the empty average keeps its value.
TEST(SummaryRows, NoValuesGiveNoAverageAndOneGivesNoDeviation)
{
    TReportRig rig;
    // The acceleration from start to end (26) fills the end row only, 0 at a steady speed; a
    // trigger event time no row of a timed test.
    rig.SetColumns({ColLabel, ColRun, ColTime, 26, 16});
    for (int c : {3, 4}) {
        rig.Engine.Table.Columns[static_cast<size_t>(c)].ColAvg = true;
        rig.Engine.Table.Columns[static_cast<size_t>(c)].StdDev = true;
    }
    rig.Engine.Table.Columns[3].Offset = 5.0; // a figure no empty average could give
    TMemoryStore &store = rig.Stores.Store(1);
    store.CapturedColumn = 4;
    store.CaptureFlags = TMemoryStore::ColumnAverage;
    store.Value = 7.0;
    TimedTests(rig.Conditions, 1.0);
    rig.Conditions.ContinuousTesting = false;
    rig.ScanSpeeds(std::vector<double>(30, 36.0), 10);
    const QString all = rig.Rows().join('\n');
    const auto ends = RowsWith(rig, T("IDS_TIME_END"));
    ASSERT_EQ(ends.size(), 1u) << all.toStdString();
    const int avgRow = ends[0] + 1;
    ASSERT_EQ(rig.Cell(ends[0], 3), QStringLiteral("5.00")) << all.toStdString();
    const auto summary = [&] {
        return QStringList({rig.Cell(avgRow, 3), rig.Cell(avgRow + 1, 3), rig.Cell(avgRow, 4),
                            rig.Cell(avgRow + 1, 4)})
            .join(' ')
            .toStdString();
    };
    const std::string engine = summary();
    EXPECT_EQ(engine, "Avg=5.00 StDv= Avg= StDv=") << all.toStdString();
    EXPECT_EQ(store.Value, 7.0);
    TResultGrid grid(rig.Engine);
    grid.RefreshSummaryRows(false);
    EXPECT_EQ(summary(), engine) << "the grid's recompute";
}

TEST(SummaryRows, ASeparatorRowKeepsEarlierResultsOutOfTheNextAverages)
{
    TReportRig rig;
    ZeroToHundred(rig);
    rig.Conditions.NoBlankLine = false;
    TResultTable &table = rig.Engine.Table;
    table.Columns[2].ColAvg = true;
    table.Columns[2].StdDev = true;
    rig.ScanSpeeds(RowsAccelerations({3}), 10);
    // Between two files the window puts a separator row in the button-face colour.
    table.SetText(2, table.Row, QStringLiteral("0-100 (s)"));
    table.SetRowColour(table.Row, CellButtonFaceColour);
    ++table.Row;
    ++table.RowsWritten;
    rig.ScanSpeeds(RowsAccelerations({2, 4}), 10);
    const QStringList rows = rig.Rows();
    ASSERT_GE(rows.size(), 2) << rows.join('\n').toStdString();
    EXPECT_EQ(rows[rows.size() - 2].section('|', 2, 2).toStdString(), "Avg=3.65")
        << rows.join('\n').toStdString();
    EXPECT_EQ(rows.last().section('|', 2, 2).toStdString(), "StDv=1.768");
}

TEST(SummaryRows, RemovedSummaryRowsTakeTheirGroupBoundaryWithThem)
{
    // Without a blank line the next test's start line replaces the summary rows, so the tests
    // are summarised together even when the window has coloured those rows.
    TReportRig rig;
    rig.SetColumns({ColLabel, ColRun, ColTime, 0, 0});
    TResultTable &table = rig.Engine.Table;
    table.Columns[2].ColAvg = true;
    TTestConditions &c = rig.Conditions;
    c.StartImmediately = true;
    c.ContinuousTesting = false;
    c.RepeatCount = 3;
    c.EndTimeOn = true;
    c.EndTime = 3;
    c.NoBlankLine = true;
    c.Beep = TTestConditions::BeepAtEnd;
    int tests = 0;
    rig.Engine.OnBeep = [&](int) {
        ++tests;
        table.SetRowColour(table.Row - 1, CellButtonFaceColour);
    };
    rig.ScanSpeeds(std::vector<double>(100, 30.0), 10);
    const QStringList rows = rig.Rows();
    ASSERT_EQ(tests, 3);
    ASSERT_EQ(rows.size(), 2 * tests + 1) << rows.join('\n').toStdString();
    EXPECT_EQ(rows.last().section('|', 2, 2).toStdString(), "Avg=1.50")
        << rows.join('\n').toStdString();
}

// Columns that summarise differently put their deviations on different rows: a column with a
// deviation only writes it on the first summary row, one with an average too on the second.
// The next test's start takes every summary row away, whichever column comes first, or a column
// the next lines leave empty goes on showing the old figure among them.
TEST(SummaryRows, EverySummaryRowGoesWhenColumnsSummariseDifferently)
{
    constexpr int ColAvgLongAcc = 26; // written on end lines only
    struct Case {
        const char *Name;
        bool SpeedAvg, SpeedStdDev, AccAvg, AccStdDev;
        int SummaryRows; // below the last test
    };
    const Case cases[] = {
        {"deviation-only column first", false, true, true, true, 2},
        {"deviation-only column last", true, true, false, true, 2},
        // The average and the deviation share the first row; the second is left empty.
        {"average-only and deviation-only columns", true, false, false, true, 1},
    };
    std::vector<double> speeds;
    for (int i = 0; i < 120; ++i)
        speeds.push_back(30.0 + 0.5 * i);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        rig.SetColumns({ColLabel, ColRun, ColSpeed, ColAvgLongAcc, ColDistance});
        TResultTable &table = rig.Engine.Table;
        table.Columns[2].ColAvg = k.SpeedAvg;
        table.Columns[2].StdDev = k.SpeedStdDev;
        table.Columns[3].ColAvg = k.AccAvg;
        table.Columns[3].StdDev = k.AccStdDev;
        TTestConditions &c = rig.Conditions;
        TimedTests(c, 3);
        c.ContinuousTesting = false;
        c.RepeatCount = 3;
        c.LineTimeOn = true;
        c.LineTimeStep = 1;
        c.NoBlankLine = true;
        rig.ScanSpeeds(speeds, 10);

        // Three tests of a start, two time lines and an end, then the last test's summary.
        const QStringList rows = rig.Rows();
        const std::string all = rows.join('\n').toStdString();
        ASSERT_EQ(rows.size(), 3 * 4 + k.SummaryRows) << all;
        for (int r = 0; r < rows.size(); ++r) {
            const bool summary = rows[r].contains(QStringLiteral("Avg=")) ||
                                 rows[r].contains(QStringLiteral("StDv="));
            EXPECT_EQ(summary, r >= 3 * 4) << "row " << r << "\n" << all;
        }
    }
}

// The engine's own removal of the previous run's summary rows, called as a start line does.
struct TReportEngineAccess {
    static void RemoveSummaryRows(TReportEngine &engine) { engine.RemoveSummaryRows(); }
};

TEST(SummaryRows, ANameRowAboveAShortTestIsNotTakenForItsSummaryRow)
{
    // The second run of a batch's test whose first run left only its average row: the test's
    // name row, repeating the headers, lies within reach of the removal.
    const char *headers[] = {"Avg longacc (g)", "Speed (km/h) (Avg-b)", "StDv of lap"};
    for (const char *header : headers) {
        TReportRig rig;
        rig.SetColumns({ColLabel, ColRun, ColTime});
        TResultTable &t = rig.Engine.Table;
        t.Columns[2].ColAvg = true;
        t.Columns[2].StdDev = true;
        rig.Conditions.NoBlankLine = true;
        rig.Conditions.BatchTest.Active = true;
        rig.Engine.Data.RunNumber = 2;
        const char *columnHeaders[] = {"Label", "Run", header};
        const int name = rig.FirstResultRow();
        for (int c = 0; c < 3; ++c) {
            t.SetText(c, 0, QString::fromLatin1(columnHeaders[c]));
            t.SetText(c, name, QString::fromLatin1(columnHeaders[c]));
            t.SetColour(c, name, CellButtonFaceColour);
        }
        t.SetText(2, name + 1, QStringLiteral("Avg=3.00"));
        t.SetText(0, name + 2, QStringLiteral("Start"));
        t.SetText(1, name + 2, QStringLiteral("2"));
        t.Row = t.RowsWritten = name + 3;

        TReportEngineAccess::RemoveSummaryRows(rig.Engine);
        EXPECT_EQ(rig.Rows().join(QLatin1Char('\n')).toStdString(),
                  std::string("Label|Run|") + header + "\nStart|2");
        EXPECT_EQ(t.Row, name + 2) << header;
    }
}

TEST(MemoryStores, CaptureTheChosenLineOfTheBoundColumn)
{
    // Standing start, speed lines every 10 km/h at s / 30 - 0.1 s (see the speed-line cases),
    // the time column bound.
    const auto acceleration = [](TReportRig &rig) {
        rig.SetColumns({ColLabel, ColRun, ColTime, ColSpeed, 1001});
        TTestConditions &c = rig.Conditions;
        SpeedToSpeed(c, 0, 100);
        c.ContinuousTesting = false;
        c.LineSpeedOn = true;
        c.LineSpeedStep = 10;
        rig.ScanSpeeds(Ramp(0, 120, 3, 5, 5), 10);
    };
    // Tests that start on the very sample the previous one ended on, lines every 2 s, the run
    // column bound: the chosen line is counted within each test, so the store ends on the last
    // test's. Three laps of a start/finish line crossed every 10 s, the third cut short at 5 s;
    // three 3 s tests of a maths channel that stays above its start value.
    const auto laps = [](TReportRig &rig) {
        auto samples = SpeedRun(std::vector<double>(300, 50.0), 10);
        for (int i = 0; i < 300; ++i)
            samples[size_t(i)].Latitude = (i == 50 || i == 150 || i == 250) ? 1 : -1000;
        rig.SetColumns({ColLabel, ColRun, ColTime});
        rig.Engine.Env.GateCrossed = [](int gate, const TGateSegment &s) {
            return gate == 0 && s.PrevLatitude < 0 && s.Latitude >= 0;
        };
        TTestConditions &c = rig.Conditions;
        c.StartCrossStartFinish = true;
        c.EndCrossStartFinish = true;
        c.LineTimeOn = true;
        c.LineTimeStep = 2;
        rig.Scan(samples, 10);
    };
    const auto mathsStarts = [](TReportRig &rig) {
        rig.SetColumns({ColLabel, ColRun, ColTime});
        rig.Engine.Env.Maths[0].Formula = QStringLiteral("C");
        TTestConditions &c = rig.Conditions;
        c.StartMaths1AboveOn = true;
        c.StartMaths1Above = 40;
        c.EndTimeOn = true;
        c.EndTime = 3;
        c.LineTimeOn = true;
        c.LineTimeStep = 1;
        rig.ScanSpeeds(std::vector<double>(100, 50.0), 10);
    };
    struct Case {
        const char *Name;
        void (*Scan)(TReportRig &);
        int Column;
        uint8_t Capture;
        int LineNumber;
        double Expected;
    };
    const Case cases[] = {
        {"second line", acceleration, 2, TMemoryStore::AtLine, 2, 20.0 / 30 - 0.1},
        {"every line, the last remains", acceleration, 2, TMemoryStore::AtLine, 0, 90.0 / 30 - 0.1},
        {"end of test", acceleration, 2, TMemoryStore::AtEnd, 0, 100.0 / 30 - 0.1},
        {"start of test", acceleration, 2, TMemoryStore::AtStart, 0, 0.0},
        {"second line of the last lap", laps, 1, TMemoryStore::AtLine, 2, 3.0},
        {"second line of the last maths-started test", mathsStarts, 1, TMemoryStore::AtLine, 2,
         3.0},
    };
    for (const Case &k : cases) {
        TReportRig rig;
        TMemoryStore &store = rig.Stores.Store(1);
        store.Value = -1;
        store.CapturedColumn = k.Column;
        store.CaptureFlags = k.Capture;
        store.LineNumber = k.LineNumber;
        k.Scan(rig);
        EXPECT_NEAR(store.Value, k.Expected, 1e-9) << k.Name << '\n'
                                                   << rig.Rows().join('\n').toStdString();
        EXPECT_EQ(static_cast<double>(rig.Engine.MathsVariables[61]), store.Value) << k.Name;
        // The store's own column, where the scan has one, holds it as its last value too.
        if (rig.Engine.Table.Columns[4].ColType == 1001) {
            EXPECT_EQ(rig.Engine.Table.Columns[4].LastValue, store.Value) << k.Name;
        }
    }
}

// A hidden line still sets the store but writes nothing into the grid: after a hidden end line,
// or a hidden start line the run ends in, no later row would cover a store's figure there. Timed
// tests of 1 s at 50, 30 and 60 km/h, starts hidden, the end hidden below 40 km/h, the store
// taking the end speed and its column averaged; a fourth test is cut by the end of the file.
TEST(MemoryStores, AHiddenLineLeavesNoStoreFigureInTheGrid)
{
    const struct {
        bool NoBlankLine;
        const char *Unlabelled; // the store column of the rows without a label
    } cases[] = {
        {false, "Avg=50.00 Avg=50.00 Avg=55.00"},
        {true, ""},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.NoBlankLine);
        TReportRig rig;
        TTestConditions &c = rig.Conditions;
        TimedTests(c, 1);
        c.HideStartLine = true;
        c.HideEndLine = true;
        c.HideEndLineSpeed = 40;
        c.NoBlankLine = k.NoBlankLine;
        rig.SetColumns({ColLabel, ColRun, ColTime, ColSpeed, 1001});
        rig.Engine.Table.Columns[4].ColAvg = true;
        TMemoryStore &store = rig.Stores.Store(1);
        store.CapturedColumn = 3;
        store.CaptureFlags = TMemoryStore::AtEnd;
        std::vector<double> speeds(11, 50.0);
        speeds.insert(speeds.end(), 11, 30.0);
        speeds.insert(speeds.end(), 14, 60.0);
        rig.ScanSpeeds(speeds, 10);
        QStringList unlabelled;
        for (int r = rig.FirstResultRow(); r < rig.Engine.Table.RowCount(); ++r)
            if (rig.Cell(r, 0).isEmpty() && !rig.Cell(r, 4).isEmpty())
                unlabelled << rig.Cell(r, 4);
        EXPECT_EQ(unlabelled.join(' ').toStdString(), k.Unlabelled)
            << rig.Rows().join('\n').toStdString();
        // The hidden test's end still reached the store.
        EXPECT_EQ(store.Value, 60.0);
    }
}

TEST(MemoryStores, AColumnAverageIsTakenFromTheAverageRow)
{
    TReportRig rig;
    ZeroToHundred(rig);
    rig.Engine.Table.Columns[2].ColAvg = true;
    TMemoryStore &store = rig.Stores.Store(3);
    store.CapturedColumn = 2;
    store.CaptureFlags = TMemoryStore::ColumnAverage;
    rig.ScanSpeeds(RowsAccelerations({2, 4}), 10);
    EXPECT_NEAR(store.Value, 3.65, 1e-9);
}

TEST(MemoryStores, NamesAndValuesSurviveInTheSettings)
{
    TMemoryStoreSet stores;
    stores.Load();
    EXPECT_EQ(stores.Store(3).Name, QStringLiteral("M3"));
    stores.Store(3).Name = QStringLiteral("Brake 80");
    stores.Store(3).Value = -1.5;
    stores.Store(3).CapturedColumn = 4;
    stores.Save();
    TMemoryStoreSet again;
    again.Load();
    EXPECT_EQ(again.Store(3).Name, QStringLiteral("Brake 80"));
    EXPECT_EQ(again.Store(3).Value, -1.5);
    EXPECT_EQ(again.Store(3).CapturedColumn, -1) << "the binding is not kept";
    EXPECT_TRUE(SettingsStore::SectionExists(u"\\Memory Stores\\10"));
}

TEST(MemoryStores, FollowColumnInsertionAndDeletion)
{
    TMemoryStoreSet stores;
    stores.Store(1).CapturedColumn = 3;
    stores.Store(2).CapturedColumn = 5;
    stores.ColumnInserted(4);
    EXPECT_EQ(stores.Store(1).CapturedColumn, 3);
    EXPECT_EQ(stores.Store(2).CapturedColumn, 6);
    stores.ColumnDeleted(3);
    EXPECT_EQ(stores.Store(1).CapturedColumn, -1);
    EXPECT_EQ(stores.Store(2).CapturedColumn, 5);

    // The grid's last column falls off on an insert: a store bound to it loses its column
    // instead of pointing past the grid.
    const struct {
        int Bound;
        int InsertAt;
        int After;
    } edges[] = {{36, 4, -1}, {36, 36, -1}, {35, 4, 36}, {35, 36, 35}, {-1, 0, -1}};
    for (const auto &k : edges) {
        TMemoryStoreSet set;
        set.Store(3).CapturedColumn = k.Bound;
        set.ColumnInserted(k.InsertAt);
        EXPECT_EQ(set.Store(3).CapturedColumn, k.After) << k.Bound << " insert at " << k.InsertAt;
    }
}

namespace
{
// Autosave on, a new file per test from "<folder>/Brake-3.csv".
TAutoSave &AutoSaveEachTest(TReportRig &rig, const QString &folder)
{
    TAutoSave &save = rig.Conditions.AutoSave;
    save.Enabled = true;
    save.BaseName = folder + QStringLiteral("/Brake");
    save.FileIndex = 3;
    save.Extension = QStringLiteral(".csv");
    rig.Conditions.NewFilePerTest = true;
    return save;
}
} // namespace

TEST(AutoSave, NewFilePerTestCountsTheIndexAndEmptiesTheGridAtTheNextStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TReportRig rig;
    ZeroToHundred(rig);
    TAutoSave &save = AutoSaveEachTest(rig, dir.path());
    QStringList saved;
    QList<int> firstRowsAtSave;
    rig.Engine.OnAutoSave = [&](const QString &name, int format, bool replace) {
        saved << name;
        firstRowsAtSave << rig.Engine.Table.Text(2, 1).isEmpty();
        EXPECT_EQ(format, 0);
        EXPECT_FALSE(replace);
        return TAutoSaveResult{true, name, {}};
    };
    rig.ScanSpeeds(RowsAccelerations({2, 4}), 10);
    EXPECT_EQ(saved, QStringList({dir.path() + QStringLiteral("/Brake-3.csv"),
                                  dir.path() + QStringLiteral("/Brake-4.csv")}));
    EXPECT_EQ(save.FileIndex, 5);
    const QStringList rows = rig.Rows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0].section('|', 2, 2), QStringLiteral("2.40")) << "only the last test remains";
}

// The autosave runs while a test with speed columns still writes into its own row: the file
// holds that test, and the average rows below it, as well as the tests before it.
TEST(AutoSave, TheFileHoldsTheTestJustEndedAndItsAverageRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char *Name;
        bool Averages;
        QStringList Expected; // column 2 of the second autosave, below the header
    };
    const Case cases[] = {
        {"no average rows", false, {"4.90", "2.40"}},
        {"average and deviation rows", true, {"4.90", "2.40", "Avg=3.65", "StDv=1.768"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        ZeroToHundred(rig);
        rig.Engine.Table.Columns[2].ColAvg = k.Averages;
        rig.Engine.Table.Columns[2].StdDev = k.Averages;
        TAutoSave &save = rig.Conditions.AutoSave;
        save.Enabled = true;
        save.BaseName = dir.path() + QStringLiteral("/Brake");
        QList<QStringList> saved;
        rig.Engine.OnAutoSave = [&](const QString &, int, bool) {
            const TResultGrid grid{rig.Engine};
            const TResultSheet sheet = ResultSheetOf(grid, TSheetRows::WithText);
            QStringList column;
            for (int r = 1; r < sheet.Rows; ++r)
                if (!sheet.At(r, 2).Text.isEmpty())
                    column << sheet.At(r, 2).Text;
            saved << column;
            return TAutoSaveResult{true, {}, {}};
        };
        rig.ScanSpeeds(RowsAccelerations({2, 4}), 10);
        ASSERT_EQ(saved.size(), 2);
        EXPECT_TRUE(saved[0].contains(QStringLiteral("4.90"))) << saved[0].join(' ').toStdString();
        EXPECT_EQ(saved[1], k.Expected);
    }
}

TEST(AutoSave, AMissingFolderIsToldAndSavesNothing)
{
    TReportRig rig;
    ZeroToHundred(rig);
    TAutoSave &save = rig.Conditions.AutoSave;
    save.Enabled = true;
    save.BaseName = QStringLiteral("/nonexistent-folder-of-the-report/Brake");
    save.FileIndex = 3;
    rig.Conditions.NewFilePerTest = true;
    bool called = false;
    rig.Engine.OnAutoSave = [&](const QString &, int, bool) {
        called = true;
        return TAutoSaveResult{true, {}, {}};
    };
    rig.ScanSpeeds(RowsAccelerations({2}), 10);
    EXPECT_FALSE(called);
    EXPECT_EQ(save.FileIndex, 3);
    ASSERT_EQ(rig.Messages.size(), 1);
    EXPECT_TRUE(rig.Messages[0].startsWith(T("IDS_AUTOSAVEDIR_ERR")));
}

// A write that fails must not cost the test its results: the rows stay for a manual save and
// the next autosave, to the same name, holds them too. The user is told, as an error, of the
// file the save really tried (it moves past another session's file) and why it failed.
TEST(AutoSave, AFailedWriteKeepsTheRowsAndTheIndexAndSaysWhatFailed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString brake3 = dir.path() + QStringLiteral("/Brake-3.csv");
    const QString brake4 = dir.path() + QStringLiteral("/Brake-4.csv");
    const struct {
        const char *Name;
        QString Tried; // as the hook reports it
        QString Reason;
        QString Error;
    } cases[] = {
        {"the name asked for, with the system's reason", brake3, QStringLiteral("Disk full"),
         T("IDS_CANTCREATE") + QLatin1Char(' ') + brake3 + QStringLiteral("\nDisk full")},
        {"moved on to a free name", brake4, QStringLiteral("Input/output error"),
         T("IDS_CANTCREATE") + QLatin1Char(' ') + brake4 + QStringLiteral("\nInput/output error")},
        {"no reason given, no name reported", QString(), QString(),
         T("IDS_CANTCREATE") + QLatin1Char(' ') + brake3},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TReportRig rig;
        ZeroToHundred(rig);
        TAutoSave &save = AutoSaveEachTest(rig, dir.path());
        QStringList names;
        QList<QStringList> held; // column 2 of the grid at each attempt
        rig.Engine.OnAutoSave = [&](const QString &name, int, bool) {
            names << name;
            QStringList column;
            for (const QString &row : rig.Rows())
                column << row.section('|', 2, 2);
            held << column;
            if (names.size() > 1)
                return TAutoSaveResult{true, name, {}};
            return TAutoSaveResult{false, k.Tried, k.Reason};
        };
        rig.ScanSpeeds(RowsAccelerations({2, 4}), 10);
        EXPECT_EQ(names, QStringList({brake3, brake3}));
        ASSERT_EQ(held.size(), 2);
        EXPECT_EQ(held[1], QStringList({QStringLiteral("4.90"), QStringLiteral("2.40")}));
        EXPECT_EQ(save.FileIndex, 4);
        EXPECT_EQ(rig.Errors, QStringList{k.Error});
        EXPECT_TRUE(rig.Messages.isEmpty()) << rig.Messages.join('\n').toStdString();
    }
}

TEST(TestDefinition, RoundTripsThroughItsSection)
{
    TTestConditions c;
    c.Beep = 5;
    c.StartSpeedOn = true;
    c.StartSpeed = 100.25;
    c.StartDecreasing = true;
    c.EndSpeedOn = true;
    c.MFDDStartPercent = 80;
    c.MFDDEndPercent = 10;
    c.LineSpeeds = {10, 20.5, 0, 40};
    c.LineDistanceStep = 25;
    c.AccelSmoothing = 0;
    c.CommentRows = 3;
    c.AutoSave = {true, 1, 7, QStringLiteral("/data/Brake test"), QStringLiteral(".csv")};
    c.SpeedColumns[6] = {TSpeedColumn::DistToDist,  0,    400,  -1, 0,
                         QStringLiteral("0-400 m"), true, false};
    c.RepeatCount = 4;
    const QStringList section = WriteTestConditionsSection(c);
    QStringList warnings;
    const TTestConditions back = ReadTestConditionsSection(section, &warnings);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_EQ(WriteTestConditionsSection(back), section);
    EXPECT_EQ(back.StartSpeed, 100.25);
    EXPECT_EQ(back.SpeedColumns[6].Name, QStringLiteral("0-400 m"));
    EXPECT_EQ(back.AutoSave.BaseName, QStringLiteral("/data/Brake test"));
}

TEST(TestDefinition, UnknownAndUnreadableSettingsAreReportedAndSkipped)
{
    QStringList warnings;
    const TTestConditions c =
        ReadTestConditionsSection({QStringLiteral("StartSpeed=abc"), QStringLiteral("Colour=red"),
                                   QStringLiteral("EndSpeed=60"), QStringLiteral("StartSpeedOn=2")},
                                  &warnings);
    EXPECT_EQ(warnings.size(), 3);
    EXPECT_EQ(c.StartSpeed, 0.0);
    EXPECT_EQ(c.EndSpeed, 60.0);
    EXPECT_FALSE(c.StartSpeedOn);
}

TEST(TestDefinition, CommentRowsBeyondTheGridsTenAreHeldToThem)
{
    const struct {
        const char *Line;
        int Read;
    } cases[] = {{"CommentRows=-3", 0}, {"CommentRows=25", 10}, {"CommentRows=10", 10}};
    for (const auto &k : cases) {
        QStringList warnings;
        const TTestConditions c = ReadTestConditionsSection({QLatin1String(k.Line)}, &warnings);
        EXPECT_EQ(c.CommentRows, k.Read) << k.Line;
        EXPECT_TRUE(warnings.isEmpty()) << k.Line;
    }
}

TEST(TestDefinition, SmoothingZeroBecomesTwoAtTheStartAndIsSavedSo)
{
    TReportRig rig;
    rig.Conditions.AccelSmoothing = 0;
    rig.Engine.StartTest();
    EXPECT_EQ(rig.Conditions.AccelSmoothing, 2);
    EXPECT_TRUE(
        WriteTestConditionsSection(rig.Conditions).contains(QStringLiteral("AccelSmoothing=2")));
}

TEST(ResultRows, ClearingStartsAfterTheCommentRowsAndKeepsThem)
{
    TReportRig rig;
    rig.Conditions.CommentRows = 2;
    rig.Engine.Table.SetText(0, 1, QStringLiteral("Driver: A"));
    rig.Engine.ClearResults();
    TimedTests(rig.Conditions, 1);
    rig.Conditions.ContinuousTesting = false;
    rig.ScanSpeeds(std::vector<double>(20, 30.0), 10);
    EXPECT_EQ(rig.Cell(1, 0), QStringLiteral("Driver: A"));
    EXPECT_TRUE(rig.Cell(2, 0).isEmpty());
    EXPECT_EQ(rig.Cell(3, 0), T("IDS_START"));
    EXPECT_EQ(rig.Cell(4, 0), T("IDS_TIME_END"));
    rig.Engine.ClearResults();
    EXPECT_TRUE(rig.Rows().isEmpty());
    EXPECT_EQ(rig.Cell(1, 0), QStringLiteral("Driver: A"));
    EXPECT_EQ(rig.Engine.Table.Row, 3);
}

// A test file asking for more comment rows than the grid keeps: the results start below the
// ten, and the summaries are computed over them, with the blank rows between the tests.
TEST(ResultRows, ATestFilesCommentRowsBeyondTheTenStillGiveAverages)
{
    TReportTestDefinition written;
    TTestConditions &c = written.Conditions;
    TimedTests(c, 3);
    c.ContinuousTesting = false;
    c.RepeatCount = 2;
    c.CommentRows = 25;
    QStringList file{ConfigHeaderLine(), QStringLiteral("[Sections Saved]"),
                     QStringLiteral("Report Generator Settings"), QString(),
                     QStringLiteral("[Report Generator]")};
    WriteReportGeneratorRecords(written, file, false);
    TReportTestDefinition read;
    QString message;
    ASSERT_EQ(ReadReportGeneratorRecords(file, WrittenConfigVersions, false, read, message),
              TReportReadResult::Read)
        << message.toStdString();

    // Loaded as the window loads a test file: other comment rows empty the grid.
    TReportRig rig;
    rig.Conditions = read.Conditions;
    rig.Engine.ClearResults();
    rig.SetColumns({ColLabel, ColRun, ColTime});
    rig.Engine.Table.Columns[2].ColAvg = true;
    rig.ScanSpeeds(std::vector<double>(80, 30.0), 10);
    // The grid's rows below the ten comment rows, as the grid shows them.
    QStringList rows;
    for (int r = 11; r <= 18; ++r)
        rows << QStringList({rig.Cell(r, 0), rig.Cell(r, 1), rig.Cell(r, 2)}).join('|');
    EXPECT_EQ(rows, QStringList({T("IDS_START") + "|1|0", T("IDS_TIME_END") + "|1|3.00",
                                 "||Avg=1.50", "||", "||", T("IDS_START") + "|2|0",
                                 T("IDS_TIME_END") + "|2|3.00", "||Avg=1.50"}))
        << rows.join('\n').toStdString();
}

// An end line hidden because the test stayed slow writes no row, so the SAVE cell and the
// test's sample range have no row of their own: they must not land on the row above, which is
// the previous test's end (its SAVE would then save the hidden test's samples) or a blank row.
// One-second tests at 10 Hz: 12 samples at 70 km/h, then 50 km/h. Test 2 (samples 11 to 21)
// reached 70 and is shown; tests 3 and 4 stayed at 50 and are hidden.
TEST(ResultRows, AHiddenEndLineLeavesTheRowsAboveAlone)
{
    std::vector<double> speeds(12, 70.0);
    speeds.resize(45, 50.0);
    for (bool blankRows : {false, true}) {
        SCOPED_TRACE(blankRows ? "blank rows between tests" : "no blank rows");
        TReportRig rig;
        rig.SetColumns({ColLabel, ColRun, ColSpeed, 27, 22});
        TTestConditions &c = rig.Conditions;
        TimedTests(c, 1);
        c.HideStartLine = true;
        c.HideEndLine = true;
        c.HideEndLineSpeed = 60;
        c.NoBlankLine = !blankRows;
        rig.ScanSpeeds(speeds, 10);
        const std::string rows = rig.Rows().join('\n').toStdString();

        const auto ends = RowsWith(rig, T("IDS_TIME_END"));
        ASSERT_EQ(ends.size(), 2u) << rows;
        const int second = ends[1];
        EXPECT_EQ(rig.Cell(second, 1), QStringLiteral("2")) << rows;
        const TGridCell save = rig.Engine.Table.Cell(4, second);
        EXPECT_EQ(save.Kind, TCellKind::Save);
        EXPECT_EQ(save.SectionStartSample, 11);
        EXPECT_EQ(save.SectionEndSample, 21);
        const TRowData &data = rig.Engine.Table.Rows[static_cast<size_t>(second)];
        EXPECT_TRUE(data.TestEndRow);
        EXPECT_EQ(data.RunNumber, 2);
        EXPECT_EQ(data.RowRunNumber, 2);
        EXPECT_EQ(data.StartSample, 11);
        EXPECT_EQ(data.EndSample, 21);

        for (int r = rig.FirstResultRow(); r < rig.Engine.Table.RowCount(); ++r) {
            if (!rig.Cell(r, 0).isEmpty())
                continue;
            EXPECT_NE(rig.Engine.Table.Cell(4, r).Kind, TCellKind::Save) << "row " << r;
            EXPECT_FALSE(rig.Engine.Table.Rows[static_cast<size_t>(r)].TestEndRow) << "row " << r;
        }
    }
}
