// The grid commands on a small run: three accelerations 0-100 km/h (4.90 s, 3.23 s, 2.40 s),
// each row with its use box and GRAPH cell, the time column averaged.
#include "ReportFixture.h"

#include "platform/Translations.h"
#include "report/ColumnSetup.h"
#include "report/ResultFiles.h"
#include "report/ResultGrid.h"
#include "report/TimeTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
constexpr int ColUseBox = 24;
constexpr int ColGraph = 23;

std::vector<double> GridAccelerations(const std::vector<double> &perSample)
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

// The speed-column layout keeps one row per run and the summary rows below the last; the line
// layout writes each run's end row (its start row hidden), then its summary rows and a blank row.
enum class TGridLayout { SpeedColumn, Lines };

struct TThreeRuns {
    TReportRig Rig;
    TResultGrid Grid{Rig.Engine};
    std::vector<int> RunRows; // the three result rows

    explicit TThreeRuns(TGridLayout layout = TGridLayout::SpeedColumn)
    {
        TTestConditions &c = Rig.Conditions;
        if (layout == TGridLayout::SpeedColumn) {
            Rig.SetColumns({ColLabel, ColRun, 201, ColUseBox, ColGraph});
            SpeedToSpeed(c, 0, 110);
            c.NoBlankLine = true;
            c.SpeedColumns[0] = {TSpeedColumn::SpeedToSpeed, 0,    100,  -1, 0,
                                 QStringLiteral("0-100"),    true, false};
        } else {
            Rig.SetColumns({ColLabel, ColRun, ColTime, ColUseBox, ColGraph});
            SpeedToSpeed(c, 0, 100);
            c.HideStartLine = true;
        }
        TResultTable &t = Rig.Engine.Table;
        t.Columns[2].ColAvg = true;
        t.Columns[2].StdDev = true;
        const char *headers[] = {"Label", "Run", "0-100", "Use", "Graph"};
        for (int col = 0; col < 5; ++col)
            t.SetText(col, 0, QString::fromLatin1(headers[col]));
        Rig.Engine.Env.DataFileName = QStringLiteral("/data/run.kvo");
        Rig.ScanSpeeds(GridAccelerations({2, 3, 4}), 10);
        for (int r = Rig.FirstResultRow(); r < t.RowCount(); ++r)
            if (t.Cell(ColUseBoxColumn, r).Kind == TCellKind::UseBox)
                RunRows.push_back(r);
    }
    static constexpr int ColUseBoxColumn = 3;
    QString Cell(int row, int column) const { return Rig.Cell(row, column); }
    int AvgRow() const { return RunRows.back() + 1; }
};
} // namespace

TEST(GridUseBoxes, UntickingARunRecomputesItsGroupsSummaryRows)
{
    TThreeRuns g;
    ASSERT_EQ(g.RunRows.size(), 3u);
    ASSERT_EQ(g.Cell(g.AvgRow(), 2), QStringLiteral("Avg=3.51"));
    struct Step {
        int Run; // index into RunRows
        bool Used;
        const char *Average;
        const char *Deviation;
    };
    // The same figures the engine gives when the run is unticked while the scan runs.
    const Step steps[] = {
        {1, false, "Avg=3.65", "StDv=1.768"},
        {0, false, "Avg=2.40", "StDv="}, // one value left: no deviation
        {0, true, "Avg=3.65", "StDv=1.768"},
        {1, true, "Avg=3.51", "StDv=1.273"},
    };
    for (const Step &s : steps) {
        const int row = g.RunRows[static_cast<size_t>(s.Run)];
        g.Grid.SetUseBox(row, s.Used);
        EXPECT_EQ(g.Grid.UseBoxChecked(row), s.Used);
        EXPECT_EQ(g.Cell(g.AvgRow(), 2), QString::fromLatin1(s.Average)) << s.Run << s.Used;
        EXPECT_EQ(g.Cell(g.AvgRow() + 1, 2), QString::fromLatin1(s.Deviation)) << s.Run << s.Used;
    }
}

// Tests of 1 s started one after another, 10 Hz, the speed rising 1 km/h a sample from 10 km/h
// and averaged, a blank row between tests: the file ends on the start row of a third test
// (32 km/h). Each summary row stands for the used rows above it, as written at its test's end,
// never for a row below it; ticking a run again gives back the figures it had.
TEST(GridUseBoxes, EachSummaryRowFollowsTheUseBoxesOfTheRowsAboveIt)
{
    TReportRig rig;
    TimedTests(rig.Conditions, 1.0);
    rig.SetColumns({ColLabel, ColRun, ColTime, ColSpeed, ColUseBox});
    TResultTable &t = rig.Engine.Table;
    t.Columns[3].ColAvg = true;
    t.Columns[3].StdDev = true;
    std::vector<double> speeds;
    for (int i = 0; i < 23; ++i)
        speeds.push_back(10.0 + i);
    rig.ScanSpeeds(speeds, 10);
    TResultGrid grid(rig.Engine);
    std::vector<int> ends;
    std::vector<int> averages;
    for (int r = rig.FirstResultRow(); r < t.RowCount(); ++r) {
        if (t.Cell(4, r).Kind == TCellKind::UseBox)
            ends.push_back(r);
        if (t.Text(3, r).startsWith(QStringLiteral("Avg")))
            averages.push_back(r);
    }
    const std::string rows = rig.Rows().join('\n').toStdString();
    ASSERT_EQ(ends.size(), 2u) << rows;
    ASSERT_EQ(averages.size(), 2u) << rows;
    ASSERT_EQ(rig.RowsLabelled(T("IDS_START")).size(), 3) << rows;
    const auto summaries = [&] {
        QStringList texts;
        for (int r : averages)
            texts << t.Text(3, r) + QLatin1Char(' ') + t.Text(3, r + 1);
        return texts.join(QStringLiteral(" | ")).toStdString();
    };
    const std::string written = "Avg=15.00 StDv=7.071 | Avg=20.50 StDv=8.583";
    EXPECT_EQ(summaries(), written);
    const struct {
        int Run;
        bool Used;
        const char *Summaries;
    } steps[] = {
        {2, false, "Avg=15.00 StDv=7.071 | Avg=15.00 StDv=7.071"},
        {2, true, "Avg=15.00 StDv=7.071 | Avg=20.50 StDv=8.583"},
        {1, false, "Avg= StDv= | Avg=26.00 StDv=7.071"},
        {1, true, "Avg=15.00 StDv=7.071 | Avg=20.50 StDv=8.583"},
    };
    for (const auto &s : steps) {
        grid.SetUseBox(ends[static_cast<size_t>(s.Run - 1)], s.Used);
        EXPECT_EQ(summaries(), s.Summaries)
            << "run " << s.Run << (s.Used ? " ticked" : " unticked");
    }
}

// A second file scanned below the first, its runs numbered from 1 again: 0-100 in 2.40 s and
// 4.90 s. Each row's use box is its own run's, whichever scan wrote it; the summary counts the
// rows of both scans that are ticked.
TEST(GridUseBoxes, ASecondScansRunsHaveUseBoxesOfTheirOwn)
{
    TThreeRuns g;
    const std::vector<int> first = g.RunRows;
    g.Grid.SetUseBox(first[1], false); // 3.23 s
    g.Rig.Feed.Reset();
    g.Rig.Engine.CloseRunRows();
    g.Rig.ScanSpeeds(GridAccelerations({4, 2}), 10);

    const TResultTable &t = g.Rig.Engine.Table;
    std::vector<int> second;
    for (int r = first.back() + 1; r < t.RowCount(); ++r)
        if (t.Cell(TThreeRuns::ColUseBoxColumn, r).Kind == TCellKind::UseBox)
            second.push_back(r);
    const QString rows = g.Rig.Rows().join('\n');
    ASSERT_EQ(second.size(), 2u) << rows.toStdString();
    ASSERT_EQ(g.Cell(second[0], 2), QStringLiteral("2.40")) << rows.toStdString();
    const int avgRow = second.back() + 1;
    std::vector<int> runRows = first;
    runRows.insert(runRows.end(), second.begin(), second.end());
    const auto ticks = [&] {
        std::vector<bool> used;
        for (int r : runRows)
            used.push_back(g.Grid.UseBoxChecked(r));
        return used;
    };
    // (4.90 + 2.40 + 2.40 + 4.90) / 4: the first scan's unticked run stays out.
    EXPECT_EQ(ticks(), (std::vector<bool>{true, false, true, true, true})) << rows.toStdString();
    EXPECT_EQ(g.Cell(avgRow, 2).toStdString(), "Avg=3.65") << rows.toStdString();

    // Unticking the second scan's run 1 leaves the first scan's run 1 counted: (4.90 + 2.40 +
    // 4.90) / 3.
    g.Grid.SetUseBox(second[0], false);
    EXPECT_EQ(ticks(), (std::vector<bool>{true, false, true, false, true}));
    EXPECT_EQ(g.Cell(avgRow, 2).toStdString(), "Avg=4.07");
}

TEST(GridUseBoxes, UntickedRunsAreTheRowsToHide)
{
    TThreeRuns g;
    EXPECT_TRUE(g.Grid.UntickedRows().empty());
    g.Grid.SetUseBox(g.RunRows[1], false);
    EXPECT_EQ(g.Grid.UntickedRows(), std::vector<int>{g.RunRows[1]});
}

// Unticking the last run recomputes the summary rows without it; hiding the unticked rows then
// takes the run out of sight and out of the saved file, but never the summary rows with it.
TEST(GridUseBoxes, HidingTheLastUntickedRunKeepsTheSummaryRows)
{
    struct Case {
        const char *Name;
        TGridLayout Layout;
        QStringList Saved; // the averaged column's texts in the file, empty cells left out
    };
    const Case cases[] = {
        {"speed column",
         TGridLayout::SpeedColumn,
         {"0-100", "4.90", "3.23", "Avg=4.07", "StDv=1.181"}},
        // Each test keeps its own summary rows, each recomputed over the ticked runs.
        {"lines",
         TGridLayout::Lines,
         {"0-100", "4.90", "Avg=4.90", "StDv=", "3.23", "Avg=4.07", "StDv=1.181", "Avg=4.07",
          "StDv=1.181"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        TThreeRuns g(k.Layout);
        ASSERT_EQ(g.RunRows.size(), 3u) << g.Rig.Rows().join('\n').toStdString();
        g.Grid.SetUseBox(g.RunRows.back(), false);
        ASSERT_EQ(g.Cell(g.AvgRow(), 2), QStringLiteral("Avg=4.07"))
            << g.Rig.Rows().join('\n').toStdString();
        ASSERT_EQ(g.Cell(g.AvgRow() + 1, 2), QStringLiteral("StDv=1.181"));

        const std::vector<int> hidden = g.Grid.UntickedRows();
        EXPECT_NE(std::find(hidden.begin(), hidden.end(), g.RunRows.back()), hidden.end());
        for (const int r : {g.AvgRow(), g.AvgRow() + 1})
            EXPECT_EQ(std::find(hidden.begin(), hidden.end(), r), hidden.end()) << r;

        const TResultSheet sheet = ResultSheetOf(g.Grid, TSheetRows::Written, hidden);
        QStringList saved;
        for (int r = 0; r < sheet.Rows; ++r)
            saved << sheet.At(r, 2).Text;
        saved.removeAll(QString());
        EXPECT_EQ(saved, k.Saved) << saved.join('\n').toStdString();
    }
}

// The summary rows keep the language they were written in when the interface language changes
// afterwards; unticking a run still recomputes them, and hiding the unticked run keeps them in
// sight and in the saved file although they carry its run number.
TEST(GridUseBoxes, SummaryRowsWrittenInAnotherLanguageAreRecomputedAndKept)
{
    struct Case {
        TLanguage Written;
        TLanguage Shown;
        const char *Average; // both rewritten in the language shown
        const char *Deviation;
    };
    const Case cases[] = {
        {LanguageEnglish, LanguageFrench, "Moy=4.07", "EcTy=1.181"},
        {LanguageEnglish, LanguageGerman, "Mittel=4.07", "StAbw=1.181"},
        {LanguageEnglish, LanguageItalian, "Media=4.07", "DevSt=1.181"},
        {LanguageFrench, LanguageEnglish, "Avg=4.07", "StDv=1.181"},
        {LanguageGerman, LanguageItalian, "Media=4.07", "DevSt=1.181"},
        {LanguageItalian, LanguageGerman, "Mittel=4.07", "StAbw=1.181"},
    };
    struct TEnglishAtTheEnd {
        ~TEnglishAtTheEnd() { SetLanguage(LanguageEnglish); }
    } restore;
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "written " << k.Written << ", shown " << k.Shown);
        SetLanguage(k.Written);
        TThreeRuns g;
        ASSERT_EQ(g.RunRows.size(), 3u) << g.Rig.Rows().join('\n').toStdString();
        SetLanguage(k.Shown);
        g.Grid.SetUseBox(g.RunRows.back(), false);
        EXPECT_EQ(g.Cell(g.AvgRow(), 2).toStdString(), k.Average);
        EXPECT_EQ(g.Cell(g.AvgRow() + 1, 2).toStdString(), k.Deviation);

        const std::vector<int> hidden = g.Grid.UntickedRows();
        EXPECT_EQ(hidden, std::vector<int>{g.RunRows.back()});
        const TResultSheet sheet = ResultSheetOf(g.Grid, TSheetRows::Written, hidden);
        QStringList saved;
        for (int r = 0; r < sheet.Rows; ++r)
            saved << sheet.At(r, 2).Text;
        saved.removeAll(QString());
        EXPECT_EQ(saved.join('|').toStdString(),
                  std::string("0-100|4.90|3.23|") + k.Average + "|" + k.Deviation);
    }
}

TEST(GridUseBoxes, AGroupClosedByASeparatorIsComputedOnItsOwn)
{
    TThreeRuns g;
    TResultTable &t = g.Rig.Engine.Table;
    // A separator row with its own average after the first run: the first run alone forms the
    // first group, the two later runs the second.
    const int first = g.RunRows[0];
    for (int r = g.AvgRow() + 1; r > first; --r) {
        t.MoveRow(r, r + 1);
        t.Rows[static_cast<size_t>(r + 1)] = t.Rows[static_cast<size_t>(r)];
    }
    t.Rows[static_cast<size_t>(first + 1)] = TRowData{};
    t.SetText(2, first + 1, QStringLiteral("Avg="));
    t.SetRowColour(first + 1, CellButtonFaceColour);
    t.Row += 1;
    // A store bound to the column's average takes the last group's, the test just finished,
    // never an earlier group's.
    TMemoryStore &store = g.Rig.Stores.Store(1);
    store.Value = -1;
    store.CapturedColumn = 2;
    store.CaptureFlags = TMemoryStore::ColumnAverage;
    g.Grid.RefreshSummaryRows(false);
    EXPECT_EQ(g.Cell(first + 1, 2), QStringLiteral("Avg=4.90"));
    // From the texts shown: (3.23 + 2.40) / 2.
    EXPECT_EQ(g.Cell(g.AvgRow() + 1, 2).toStdString(), "Avg=2.81");
    EXPECT_EQ(g.Cell(g.AvgRow() + 2, 2), QStringLiteral("StDv=0.587"));
    EXPECT_NEAR(store.Value, 2.815, 1e-9);
    g.Grid.SetUseBox(g.RunRows[1] + 1, false);
    EXPECT_NEAR(store.Value, 2.40, 1e-9);
    // With nothing left to average in the last group its row has no figure, and the store keeps
    // what it had.
    g.Grid.SetUseBox(g.RunRows[2] + 1, false);
    EXPECT_EQ(g.Cell(g.AvgRow() + 1, 2), QStringLiteral("Avg="));
    EXPECT_EQ(g.Cell(first + 1, 2), QStringLiteral("Avg=4.90"));
    EXPECT_NEAR(store.Value, 2.40, 1e-9);
}

TEST(GridUseBoxes, ASeparatorRepeatingAnAvgHeaderKeepsItsTextAndTheGroupsOwnAverageRow)
{
    // A batch of two tests: the name row above each repeats the column headers on the
    // button face, so a header that happens to read like a summary or a figure is still a header.
    const char *headers[] = {"Avg longacc (g)", "Speed (km/h) (Avg-b)", "StDv of lap", "100"};
    for (const char *header : headers) {
        TThreeRuns g;
        TResultTable &t = g.Rig.Engine.Table;
        t.SetText(2, 0, QString::fromLatin1(header));
        const int first = g.RunRows[0];
        const int sdRow = g.AvgRow() + 1;
        for (int r = sdRow; r >= first; --r) {
            t.MoveRow(r, r + 1);
            t.Rows[static_cast<size_t>(r + 1)] = t.Rows[static_cast<size_t>(r)];
        }
        const int avgRow = g.AvgRow() + 1;
        const int secondName = sdRow + 2;
        for (int nameRow : {first, secondName}) {
            t.Rows[static_cast<size_t>(nameRow)] = TRowData{};
            for (int c = 0; c < 5; ++c) {
                t.SetText(c, nameRow, t.Text(c, 0));
                t.SetColour(c, nameRow, CellButtonFaceColour);
            }
        }
        t.Row = secondName + 1;

        g.Grid.SetUseBox(g.RunRows[1] + 1, false);
        EXPECT_EQ(g.Cell(first, 2).toStdString(), header);
        EXPECT_EQ(g.Cell(secondName, 2).toStdString(), header);
        EXPECT_EQ(g.Cell(avgRow, 2).toStdString(), "Avg=3.65") << header;
        EXPECT_EQ(g.Cell(avgRow + 1, 2).toStdString(), "StDv=1.768") << header;
    }
}

TEST(GridUseBoxes, AnEarlierBatchTestsSummaryRowsFollowItsUseBoxesWhateverTheLastTestsColumns)
{
    // Test A averaged its Time column and gave its deviation; test B, loaded after it, set up
    // the same column with or without them. Test A's rows keep their own summary either way.
    struct TCase {
        const char *Name;
        bool ColAvg; // test B's column flags, the grid's now
        bool StdDev;
        double Store; // the store bound to the column's average: only test B's figure
    };
    const TCase cases[] = {
        {"neither", false, false, -1.0},
        {"average only", true, false, 12.5},
        {"deviation only", false, true, -1.0},
    };
    for (const TCase &k : cases) {
        TReportRig rig;
        TResultGrid grid{rig.Engine};
        rig.Conditions.CommentRows = 0;
        rig.SetColumns({ColLabel, ColRun, ColTime, ColUseBox});
        TResultTable &t = rig.Engine.Table;
        auto nameRow = [&](int row, const char *name) {
            for (int c = 0; c < 4; ++c) {
                t.SetText(c, row, c == 0 ? QString::fromLatin1(name) : t.Text(c, 0));
                t.SetColour(c, row, CellButtonFaceColour);
            }
        };
        auto run = [&](int row, int number, const char *time) {
            t.SetText(0, row, QStringLiteral("Speed End"));
            t.SetText(2, row, QString::fromLatin1(time));
            t.SetCell(3, row, {QString(), TCellKind::UseBox, 0, 0});
            t.Rows[static_cast<size_t>(row)].RunNumber = number;
            rig.Engine.SetRunUsed(0, number, true);
        };
        nameRow(1, "TestA");
        run(2, 1, "4.00");
        run(3, 2, "6.00");
        t.SetText(2, 4, QStringLiteral("Avg=5.00"));
        t.SetText(2, 5, QStringLiteral("StDv=1.414"));
        nameRow(6, "TestB");
        run(7, 3, "12.50");
        int row = 8;
        if (k.ColAvg)
            t.SetText(2, row++, QStringLiteral("Avg=12.50"));
        if (k.StdDev)
            t.SetText(2, row++, QStringLiteral("StDv="));
        t.Row = t.RowsWritten = row;
        t.Columns[2].ColAvg = k.ColAvg;
        t.Columns[2].StdDev = k.StdDev;
        TMemoryStore &store = rig.Stores.Store(1);
        store.Value = -1;
        store.CapturedColumn = 2;
        store.CaptureFlags = TMemoryStore::ColumnAverage;

        grid.SetUseBox(3, false);
        EXPECT_EQ(rig.Cell(4, 2).toStdString(), "Avg=4.00") << k.Name;
        EXPECT_EQ(rig.Cell(5, 2).toStdString(), "StDv=") << k.Name;
        grid.SetUseBox(3, true);
        EXPECT_EQ(rig.Cell(4, 2).toStdString(), "Avg=5.00") << k.Name;
        EXPECT_EQ(rig.Cell(5, 2).toStdString(), "StDv=1.414") << k.Name;
        // Test B's group gets no summary row its column does not have.
        EXPECT_EQ(rig.Cell(row, 2).toStdString(), "") << k.Name;
        if (!k.ColAvg && k.StdDev)
            EXPECT_EQ(rig.Cell(8, 2).toStdString(), "StDv=") << k.Name;
        EXPECT_EQ(store.Value, k.Store) << k.Name;
    }
}

TEST(GridRows, DeletingARowMovesTheLaterRowsUpWithTheirRunsAndKeepsWriting)
{
    TThreeRuns g;
    TResultTable &t = g.Rig.Engine.Table;
    const int first = g.RunRows[0];
    const QString second = g.Cell(g.RunRows[1], 2);
    const int rowBefore = t.Row;
    g.Grid.SetUseBox(g.RunRows[2], false);
    g.Grid.DeleteRow(first);
    EXPECT_EQ(g.Cell(first, 2), second);
    EXPECT_EQ(t.Rows[static_cast<size_t>(first)].RunNumber, 2);
    EXPECT_FALSE(g.Grid.UseBoxChecked(first + 1)) << "the unticked third run moved with its row";
    EXPECT_EQ(t.Row, rowBefore) << "the next row to write stays";

    // Continue: a further acceleration is written below, nothing above is overwritten.
    const QStringList before = g.Rig.Rows();
    g.Rig.Feed.Reset();
    g.Rig.Feed.Start();
    TVectorSource more(SpeedRun(GridAccelerations({5}), 10), 10);
    g.Rig.Feed.ScanFile(more);
    const QStringList after = g.Rig.Rows();
    ASSERT_GT(after.size(), before.size());
    for (int i = 0; i + 2 < before.size(); ++i) // the old summary rows make way
        EXPECT_EQ(after[i], before[i]) << i;
}

// A deleted run's figures leave its column's summary rows, and the memory store capturing the
// column average, at once: they stood at 3.51 over the three runs and stayed so beside the two
// runs left, in the grid and in a saved file, until some use box was clicked.
TEST(GridRows, DeletingARunsRowTakesItOutOfTheSummaryRowsAndTheCapturedAverage)
{
    const struct {
        const char *Name;
        TGridLayout Layout;
        const char *Shown; // column 2 from the header down, empty cells left out
    } cases[] = {
        {"speed columns", TGridLayout::SpeedColumn, "0-100 4.90 2.40 Avg=3.65 StDv=1.768"},
        // The deleted run's own summary rows now stand for the first run alone.
        {"lines", TGridLayout::Lines,
         "0-100 4.90 Avg=4.90 StDv= Avg=4.90 StDv= 2.40 Avg=3.65 StDv=1.768"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TThreeRuns g(k.Layout);
        TMemoryStore &store = g.Rig.Stores.Store(1);
        store.CapturedColumn = 2;
        store.CaptureFlags = TMemoryStore::ColumnAverage;
        g.Grid.RefreshSummaryRows(false);
        ASSERT_DOUBLE_EQ(store.Value, (4.90 + 3.23 + 2.40) / 3);

        ASSERT_TRUE(g.Grid.DeleteRow(g.RunRows[1]));
        const TResultSheet sheet = ResultSheetOf(g.Grid, TSheetRows::Written, {});
        QStringList shown;
        for (int r = 0; r < sheet.Rows; ++r)
            shown << sheet.At(r, 2).Text;
        shown.removeAll(QString());
        EXPECT_EQ(shown.join(' ').toStdString(), k.Shown);
        EXPECT_DOUBLE_EQ(store.Value, (4.90 + 2.40) / 2);
    }
}

// A row deleted while a live run is paused inside a test, then that test withdrawn with its rows
// hidden: the withdrawal takes exactly the test's rows wherever the delete moved them, and the
// next test reuses its run number. The rows end as those of the same run left alone, less the
// row deleted; a deleted blank row above a trigger-started test is written again by the next.
TEST(GridRows, ATestWithdrawnAfterARowAboveItWasDeletedTakesExactlyItsRows)
{
    // Speed starts: two accelerations 0-100 km/h, a third that stops at 60, a fourth.
    std::vector<double> speeds(20, 0.0);
    size_t thirdAt40 = 0;
    for (double top : {110, 110, 60, 110}) {
        if (top < 100)
            thirdAt40 = speeds.size() + 8;
        for (auto part : {Ramp(0, top, 5, 0, 3), Ramp(top, 0, 10, 0, 8)})
            speeds.insert(speeds.end(), part.begin(), part.end());
    }
    const auto accelerations = SpeedRun(speeds, 10);
    // Trigger starts at a steady 80 km/h, each to 100 m (4.5 s): the second is triggered again
    // 4 s in, which withdraws it and starts the next.
    auto triggered = SpeedRun(std::vector<double>(200, 80.0), 10);
    for (size_t i : {30, 31, 90, 91, 130, 131})
        triggered[i].Trigger = true;
    enum class TDeleted { FirstResultRow, RowAboveTheTest };
    const struct {
        const char *Name;
        bool Trigger;
        TDeleted Deleted;
        bool WrittenAgain; // the row deleted is one the next test writes again
        int NextRun;       // the run number of the test after the withdrawn one
    } cases[] = {
        {"speed start, a row of the first test", false, TDeleted::FirstResultRow, false, 3},
        {"speed start, the blank row above the test", false, TDeleted::RowAboveTheTest, false, 3},
        {"trigger start, a row of the first test", true, TDeleted::FirstResultRow, false, 2},
        {"trigger start, its own blank row above it", true, TDeleted::RowAboveTheTest, true, 2},
    };
    constexpr int runColumn = 1;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        const auto &samples = k.Trigger ? triggered : accelerations;
        const size_t pauseAt = k.Trigger ? 115 : thirdAt40;
        auto run = [&](TReportRig &rig, const std::function<void()> &whilePaused) {
            TTestConditions &c = rig.Conditions;
            if (k.Trigger) {
                c.StartTriggerOn = true;
                c.EndDistanceOn = true;
                c.EndDistance = 100;
            } else {
                SpeedToSpeed(c, 0, 100);
                c.LineSpeedOn = true;
                c.LineSpeedStep = 20;
            }
            c.HideResets = true;
            rig.Feed.Reset();
            rig.Feed.Start();
            for (size_t i = 0; i < samples.size(); ++i) {
                if (i == pauseAt) {
                    rig.Feed.Pause();
                    whilePaused();
                    rig.Feed.Start();
                }
                rig.Feed.LiveSample(samples[i], 10);
            }
        };
        TReportRig alone;
        int deleted = -1;
        run(alone, [&] {
            deleted = k.Deleted == TDeleted::FirstResultRow ? alone.FirstResultRow()
                                                            : alone.Engine.Table.TestFirstRow - 1;
        });
        QStringList expected = alone.Rows();
        if (!k.WrittenAgain)
            expected.removeAt(deleted - alone.FirstResultRow());

        TReportRig rig;
        TResultGrid grid{rig.Engine};
        run(rig, [&] { ASSERT_TRUE(grid.DeleteRow(deleted)); });
        const QStringList rows = rig.Rows();
        EXPECT_EQ(rows.join('\n').toStdString(), expected.join('\n').toStdString());
        // Each run number starts once: no start row of the withdrawn test is left for the next
        // to number again.
        QStringList startRuns;
        for (int r : RowsWith(rig, k.Trigger ? T("IDS_TRIGGER_START") : T("IDS_SPEED_START")))
            startRuns << rig.Cell(r, runColumn);
        ASSERT_FALSE(startRuns.isEmpty());
        EXPECT_EQ(startRuns.back(), QString::number(k.NextRun)) << rows.join('\n').toStdString();
        EXPECT_EQ(startRuns.removeDuplicates(), 0) << rows.join('\n').toStdString();
    }
}

// A batch's next test may ask for another row count while the report holds earlier results.
TEST(GridRows, AResizedGridKeepsTheRunsTheirSummariesAndBoxesAndWritesOnBelow)
{
    for (const auto &[name, layout] : {std::pair{"speed columns", TGridLayout::SpeedColumn},
                                       std::pair{"lines", TGridLayout::Lines}}) {
        TThreeRuns g(layout);
        TResultTable &t = g.Rig.Engine.Table;
        g.Grid.SetUseBox(g.RunRows[1], false);
        const QStringList before = g.Rig.Rows();
        const int row = t.Row;

        // Down to what is written: the speed-column summary rows below the next row stay too.
        t.Resize(std::max(t.Row, t.LastRowInUse() + 1));
        EXPECT_EQ(g.Rig.Rows(), before) << name;
        EXPECT_EQ(t.GridFull, t.Row >= t.RowCount() - 1) << name;

        t.Resize(1500);
        EXPECT_EQ(t.RowCount(), 1500);
        EXPECT_EQ(g.Rig.Rows(), before) << name;
        EXPECT_EQ(t.Row, row) << name;
        EXPECT_FALSE(t.GridFull) << name;
        for (size_t i = 0; i < g.RunRows.size(); ++i) {
            EXPECT_EQ(t.Cell(TThreeRuns::ColUseBoxColumn, g.RunRows[i]).Kind, TCellKind::UseBox);
            EXPECT_EQ(g.Grid.UseBoxChecked(g.RunRows[i]), i != 1) << name << " run " << i;
        }

        g.Rig.Feed.Reset();
        g.Rig.Feed.Start();
        TVectorSource more(SpeedRun(GridAccelerations({5}), 10), 10);
        g.Rig.Feed.ScanFile(more);
        const QStringList after = g.Rig.Rows();
        ASSERT_GT(after.size(), before.size()) << name;
        for (int i = 0; i < int(g.RunRows.size()); ++i)
            EXPECT_EQ(after[g.RunRows[size_t(i)] - g.Rig.FirstResultRow()],
                      before[g.RunRows[size_t(i)] - g.Rig.FirstResultRow()])
                << name << " run " << i;
    }
}

TEST(GridRows, RowsCutByAResizeDoNotComeBackWhenTheGridGrowsAgain)
{
    TResultTable t(1000);
    for (int r : {69, 70, 100, 700}) {
        t.SetText(0, r, QString::number(r));
        t.SetColour(1, r, CellButtonFaceColour);
        t.Rows[size_t(r)].RunNumber = r;
    }
    t.Row = t.RowsWritten = 71;
    t.Resize(70);
    EXPECT_EQ(t.LastRowInUse(), 69);
    EXPECT_EQ(t.Row, 70);
    EXPECT_TRUE(t.GridFull) << "no row left to write";
    t.Resize(1000);
    EXPECT_EQ(t.LastRowInUse(), 69);
    EXPECT_EQ(t.Text(0, 69), QStringLiteral("69"));
    EXPECT_EQ(t.Colour(1, 69), CellButtonFaceColour);
    EXPECT_EQ(t.Rows[69].RunNumber, 69);
    for (int r : {70, 100, 700}) {
        EXPECT_TRUE(t.Text(0, r).isEmpty()) << r;
        EXPECT_EQ(t.Colour(1, r), CellWindowColour) << r;
        EXPECT_EQ(t.Rows[size_t(r)].RunNumber, 0) << r;
    }
    EXPECT_FALSE(t.GridFull);
}

TEST(GridColumns, InsertDeleteAndClearMoveEverythingOfAColumn)
{
    struct Case {
        const char *Name;
        void (TResultGrid::*Command)(int);
        int Column;
        std::vector<std::pair<int, int>> Moves;
        int GraphColumnAfter; // where the GRAPH cells are, -1 gone
        int StoreColumnAfter; // the store bound to column 4 (the GRAPH column)
        int LastStoreAfter;   // the store bound to column 36
        int EmptiedColumn;
    };
    const Case cases[] = {
        {"insert before the graph column",
         &TResultGrid::InsertColumn,
         2,
         {{36, -1}, {35, 36}, {34, 35}, {33, 34}, {32, 33}, {31, 32}, {30, 31}, {29, 30}, {28, 29},
          {27, 28}, {26, 27}, {25, 26}, {24, 25}, {23, 24}, {22, 23}, {21, 22}, {20, 21}, {19, 20},
          {18, 19}, {17, 18}, {16, 17}, {15, 16}, {14, 15}, {13, 14}, {12, 13}, {11, 12}, {10, 11},
          {9, 10},  {8, 9},   {7, 8},   {6, 7},   {5, 6},   {4, 5},   {3, 4},   {2, 3}},
         5,
         5,
         -1,
         2},
        {"insert at the last column", &TResultGrid::InsertColumn, 36, {{36, -1}}, 4, 4, -1, 36},
        {"delete before the graph column",
         &TResultGrid::DeleteColumn,
         3,
         {{3, -1},  {4, 3},   {5, 4},   {6, 5},   {7, 6},   {8, 7},   {9, 8},   {10, 9},  {11, 10},
          {12, 11}, {13, 12}, {14, 13}, {15, 14}, {16, 15}, {17, 16}, {18, 17}, {19, 18}, {20, 19},
          {21, 20}, {22, 21}, {23, 22}, {24, 23}, {25, 24}, {26, 25}, {27, 26}, {28, 27}, {29, 28},
          {30, 29}, {31, 30}, {32, 31}, {33, 32}, {34, 33}, {35, 34}, {36, 35}},
         3,
         3,
         35,
         36},
        {"delete the last column", &TResultGrid::DeleteColumn, 36, {{36, -1}}, 4, 4, -1, 36},
        {"delete the graph column",
         &TResultGrid::DeleteColumn,
         4,
         {{4, -1},  {5, 4},   {6, 5},   {7, 6},   {8, 7},   {9, 8},   {10, 9},  {11, 10}, {12, 11},
          {13, 12}, {14, 13}, {15, 14}, {16, 15}, {17, 16}, {18, 17}, {19, 18}, {20, 19}, {21, 20},
          {22, 21}, {23, 22}, {24, 23}, {25, 24}, {26, 25}, {27, 26}, {28, 27}, {29, 28}, {30, 29},
          {31, 30}, {32, 31}, {33, 32}, {34, 33}, {35, 34}, {36, 35}},
         -1,
         -1,
         35,
         36},
        {"clear the graph column", &TResultGrid::ClearColumn, 4, {}, -1, -1, 36, 4},
    };
    for (const Case &k : cases) {
        TThreeRuns g;
        TResultTable &t = g.Rig.Engine.Table;
        t.Columns[36].ColType = 7;
        t.SetText(36, 0, QStringLiteral("Last"));
        g.Rig.Stores.Store(2).CapturedColumn = 4;
        g.Rig.Stores.Store(3).CapturedColumn = 36;
        const TGridCell graph = t.Cell(4, g.RunRows[1]);
        ASSERT_EQ(graph.Kind, TCellKind::Graph);
        std::vector<std::pair<int, int>> moves;
        g.Grid.OnColumnMoved = [&](int from, int to) { moves.emplace_back(from, to); };

        (g.Grid.*k.Command)(k.Column);

        EXPECT_EQ(moves, k.Moves) << k.Name;
        EXPECT_EQ(g.Rig.Stores.Store(2).CapturedColumn, k.StoreColumnAfter) << k.Name;
        EXPECT_EQ(g.Rig.Stores.Store(3).CapturedColumn, k.LastStoreAfter) << k.Name;
        if (k.GraphColumnAfter >= 0) {
            const TGridCell moved = t.Cell(k.GraphColumnAfter, g.RunRows[1]);
            EXPECT_EQ(moved.Kind, TCellKind::Graph) << k.Name;
            EXPECT_EQ(moved.SectionStartSample, graph.SectionStartSample) << k.Name;
            EXPECT_EQ(t.Columns[static_cast<size_t>(k.GraphColumnAfter)].ColType, ColGraph);
        }
        const TColumnData &emptied = t.Columns[static_cast<size_t>(k.EmptiedColumn)];
        EXPECT_EQ(emptied.ColType, 0) << k.Name;
        EXPECT_TRUE(t.Text(k.EmptiedColumn, 0).isEmpty()) << k.Name;
        EXPECT_EQ(t.Cell(k.EmptiedColumn, g.RunRows[1]).Kind, TCellKind::Text) << k.Name;
        EXPECT_EQ(g.Grid.Widths[static_cast<size_t>(k.EmptiedColumn)], 72) << k.Name;
        EXPECT_FALSE(t.Rows[static_cast<size_t>(g.RunRows[1])].RowFileName.isEmpty())
            << k.Name << ": the other SAVE and GRAPH cells keep their file";
    }
}

TEST(GridColumns, AVeryColumnValueFollowsItsColumn)
{
    // Live windows read a result column's last value by column number.
    TThreeRuns g;
    TResultTable &t = g.Rig.Engine.Table;
    t.Columns[2].LastValue = 12.5;
    g.Grid.InsertColumn(1);
    EXPECT_EQ(t.Columns[3].LastValue, 12.5);
    g.Grid.DeleteColumn(0);
    EXPECT_EQ(t.Columns[2].LastValue, 12.5);
}

TEST(GridColumns, ClearingAllColumnsEmptiesTheGridAndFreesTheStores)
{
    TThreeRuns g;
    g.Rig.Stores.Store(1).CapturedColumn = 2;
    g.Grid.ClearAllColumns();
    const TResultTable &t = g.Rig.Engine.Table;
    for (int c = 0; c < ResultColumnCount; ++c)
        EXPECT_EQ(t.Columns[static_cast<size_t>(c)].ColType, 0);
    EXPECT_TRUE(g.Rig.Rows().isEmpty());
    EXPECT_EQ(g.Rig.Stores.Store(1).CapturedColumn, -1);
    EXPECT_EQ(t.Row, g.Rig.FirstResultRow());
}

TEST(GridColumns, TypingIntoAnUntypedColumnMakesItUserText)
{
    TThreeRuns g;
    g.Grid.TypeIntoColumn(2); // typed: stays
    g.Grid.TypeIntoColumn(9);
    const TResultTable &t = g.Rig.Engine.Table;
    EXPECT_EQ(t.Columns[2].ColType, 201);
    EXPECT_EQ(t.Columns[9].ColType, 31);
    EXPECT_EQ(t.Text(9, 0), QStringLiteral("User Text"));
}

TEST(GridCopy, SelectedCellsAsTabSeparatedLines)
{
    TThreeRuns g;
    g.Grid.SetUseBox(g.RunRows[1], false);
    const QString text = g.Grid.CopyText(0, 1, g.RunRows[1], 3);
    const QStringList lines = text.split('\n');
    ASSERT_EQ(lines.size(), g.RunRows[1] + 1);
    EXPECT_EQ(lines[0], QStringLiteral("Run\t0-100\tUse"));
    EXPECT_EQ(lines[static_cast<size_t>(g.RunRows[1])], QStringLiteral("2\t3.23\t[ ]"));
    EXPECT_EQ(lines[static_cast<size_t>(g.RunRows[0])], QStringLiteral("1\t4.90\t[x]"));
}

TEST(GridBestTime, TheFastestLineEndIsHighlightedAndTheEarlierOfTwoEqualWins)
{
    TReportRig rig;
    TResultGrid grid(rig.Engine);
    TResultTable &t = rig.Engine.Table;
    rig.SetColumns({ColLabel, ColTime});
    t.SetText(0, 0, QStringLiteral("Label"));
    t.SetText(1, 0, QStringLiteral("Time"));
    const QString end = T("IDS_LINE_END");
    const std::vector<std::pair<QString, QString>> rows = {
        {end, QStringLiteral("01:05.20")}, {T("IDS_SPLIT_LINE"), QStringLiteral("00:30.00")},
        {end, QStringLiteral("01:04.90")}, {end, QStringLiteral("64.10")},
        {end, QStringLiteral("01:04.90")},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        t.SetText(0, static_cast<int>(i) + 1, rows[i].first);
        t.SetText(1, static_cast<int>(i) + 1, rows[i].second);
    }
    EXPECT_EQ(grid.HighlightBestTime(), 3) << "split lines and plain seconds do not count";
    EXPECT_EQ(t.Colour(1, 3), HighlightColour);
    EXPECT_EQ(t.Colour(2, 3), CellWindowColour) << "columns without a header stay";
    t.SetText(1, 1, QStringLiteral("01:00.00"));
    EXPECT_EQ(grid.HighlightBestTime(), 1);
    EXPECT_EQ(t.Colour(0, 3), CellWindowColour) << "the previous highlight goes";
}

TEST(GridQuickTest, PresetsTheStartAndTheEndOnly)
{
    TTestConditions c;
    c.EndOfAcceleration = true;
    c.EndSpeedOn = false;
    TResultGrid::SetQuickTest(c, false, 10, 100);
    EXPECT_FALSE(c.EndOfAcceleration);
    EXPECT_EQ(c.StartSpeed, 10);
    EXPECT_TRUE(c.EndSpeedOn);
    EXPECT_EQ(c.EndSpeed, 100);
    EXPECT_FALSE(c.EndDistanceOn);
    TResultGrid::SetQuickTest(c, true, 0, 402);
    EXPECT_TRUE(c.EndDistanceOn);
    EXPECT_EQ(c.EndDistance, 402);
}

TEST(GridSections, AGraphCellFindsItsOwnTestWhenTheTimesOfDayRepeat)
{
    // Two identical halves: the times of day of the second run are those of the first (a file
    // over midnight, or two days appended), so only the recorded samples tell them apart.
    TThreeRuns g;
    std::vector<TReportSample> half = SpeedRun(GridAccelerations({3}), 10);
    std::vector<TReportSample> samples = half;
    samples.insert(samples.end(), half.begin(), half.end());
    TReportRig rig;
    TResultGrid grid(rig.Engine);
    rig.SetColumns({ColLabel, ColRun, ColGraph});
    SpeedToSpeed(rig.Conditions, 0, 100);
    rig.Scan(samples, 10);
    std::vector<int> graphRows;
    for (int r = 1; r < rig.Engine.Table.RowCount(); ++r)
        if (rig.Engine.Table.Cell(2, r).Kind == TCellKind::Graph)
            graphRows.push_back(r);
    ASSERT_EQ(graphRows.size(), 2u);
    const TSectionLookup first = grid.FindSection(2, graphRows[0], *rig.Source, "run.kvo");
    const TSectionLookup second = grid.FindSection(2, graphRows[1], *rig.Source, "run.kvo");
    ASSERT_TRUE(first.Found()) << first.Error.toStdString();
    ASSERT_TRUE(second.Found()) << second.Error.toStdString();
    const int n = static_cast<int>(half.size());
    EXPECT_EQ(second.StartSample, first.StartSample + n);
    EXPECT_EQ(second.EndSample, first.EndSample + n);
    // The end sample is the first at or past 100 km/h.
    EXPECT_GE(samples[static_cast<size_t>(first.EndSample)].Velocity, 100.0);
    EXPECT_LT(samples[static_cast<size_t>(first.EndSample) - 1].Velocity, 100.0);
}

TEST(GridSections, ATestMissingFromTheLoadedFileIsNamedInTheMessage)
{
    TReportRig rig;
    TResultGrid grid(rig.Engine);
    rig.SetColumns({ColLabel, ColRun, ColGraph});
    SpeedToSpeed(rig.Conditions, 0, 100);
    rig.ScanSpeeds(GridAccelerations({3}), 10);
    int row = -1;
    for (int r = 1; r < rig.Engine.Table.RowCount() && row < 0; ++r)
        if (rig.Engine.Table.Cell(2, r).Kind == TCellKind::Graph)
            row = r;
    ASSERT_GT(row, 0);
    const TGridCell cell = rig.Engine.Table.Cell(2, row);
    // Another file loaded since: its times are an hour later, except where the case keeps one.
    struct Case {
        const char *Name;
        bool KeepStart;
        bool KeepEnd;
        QString Expected;
    };
    const QString start = QString::number(cell.SectionStart, 'g', 17);
    const QString endTime = QString::number(cell.SectionEnd, 'g', 17);
    const Case cases[] = {
        {"neither", false, false,
         "Start and end of test not found - FileName = other.kvo Start time = " + start +
             " End time = " + endTime},
        {"end only", false, true,
         "Start of test not found - FileName = other.kvo Start time = " + start},
        {"start only", true, false,
         "End of test not found - FileName = other.kvo End time = " + endTime},
    };
    for (const Case &k : cases) {
        std::vector<TReportSample> other = rig.Source->Samples;
        for (size_t i = 0; i < other.size(); ++i) {
            const bool keep = (k.KeepStart && static_cast<int>(i) == cell.SectionStartSample) ||
                              (k.KeepEnd && static_cast<int>(i) == cell.SectionEndSample);
            if (!keep)
                other[i].Time += 3600.0;
        }
        TVectorSource file(other, 10);
        const TSectionLookup found = grid.FindSection(2, row, file, "other.kvo");
        EXPECT_EQ(found.Error, k.Expected) << k.Name;
    }
}

// A loaded run's times of day reach the message as the logger wrote them, not as a round trip
// through seconds leaves them (235959.67 must not read 235959.66999999998).
TEST(GridSections, AMissingTestIsNamedByTheLoggedTimesOfDay)
{
    const std::vector<double> speeds = GridAccelerations({3});
    const int n = static_cast<int>(speeds.size());
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables model(setup);
    TStandardChannel &ch = model.StandardChannel;
    for (int id : {int(ChSpeed), int(ChTime), int(ChSatellites)})
        ch.SetSampleCount(id, 0, n);
    model.FileData.SetLogRate(0, 10);
    std::vector<double> clock(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        clock[static_cast<size_t>(i)] = (23595117 + 10 * i) / 100.0; // 23:59:51.17 onwards
        ch.SetValue(ChSpeed, 0, i, speeds[static_cast<size_t>(i)]);
        ch.SetValue(ChTime, 0, i, clock[static_cast<size_t>(i)]);
        ch.SetValue(ChSatellites, 0, i, 8);
    }
    TReportRig rig;
    TResultGrid grid(rig.Engine);
    rig.SetColumns({ColLabel, ColRun, ColGraph});
    SpeedToSpeed(rig.Conditions, 0, 100);
    TModelSampleSource source(model);
    rig.Feed.Reset();
    rig.Feed.Start();
    rig.Feed.ScanFile(source);
    int row = -1;
    for (int r = 1; r < rig.Engine.Table.RowCount() && row < 0; ++r)
        if (rig.Engine.Table.Cell(2, r).Kind == TCellKind::Graph)
            row = r;
    ASSERT_GT(row, 0) << rig.Rows().join('\n').toStdString();
    const TGridCell cell = rig.Engine.Table.Cell(2, row);
    ASSERT_TRUE(grid.FindSection(2, row, source, "run.kvo").Found());

    const QString message = grid.FindSection(2, row, TVectorSource({}, 10), "other.kvo").Error;
    auto logged = [&](int sample) {
        return QString::number(clock[static_cast<size_t>(sample)], 'g',
                               QLocale::FloatingPointShortest);
    };
    const QString expected =
        "Start and end of test not found - FileName = other.kvo Start time = " +
        logged(cell.SectionStartSample) + " End time = " + logged(cell.SectionEndSample);
    EXPECT_EQ(message.toStdString(), expected.toStdString());
}

TEST(GridUnits, UnitSuffixesOfTheUnitColumnsFollowAChangeOfUnits)
{
    TReportRig rig;
    TResultGrid grid(rig.Engine);
    TResultTable &t = rig.Engine.Table;
    const QStringList headers = {"Speed(km/h)", "Dist(m)", "Longacc(g)", "Run num", "Note (km/h)"};
    for (int c = 0; c < headers.size(); ++c)
        t.SetText(c, 0, headers[c]);
    t.Columns[1].ColAvg = true;
    TResultGrid::TUnitChange change;
    change.Distance = "f";
    change.OldDistances = {"m"};
    change.Speed = "mph";
    change.OldSpeeds = {"km/h", "knots"};
    change.Accel = "m/s²";
    change.OldAccel = {"g", "ft/s²"};
    grid.RewriteUnitSuffixes(change, [](const QString &text) { return 6 * int(text.size()); });
    EXPECT_EQ(t.Text(0, 0), QStringLiteral("Speed(mph)"));
    EXPECT_EQ(t.Text(1, 0), QStringLiteral("Dist(f)"));
    EXPECT_EQ(t.Text(2, 0), QStringLiteral("Longacc(m/s²)"));
    EXPECT_EQ(t.Text(3, 0), QStringLiteral("Run num")) << "not a unit column";
    EXPECT_EQ(t.Text(4, 0), QStringLiteral("Note (km/h)")) << "not a unit column";
    EXPECT_EQ(grid.Widths[0], 6 * 10 + 12);
    EXPECT_EQ(grid.Widths[1], 78) << "an averaged column stays wide enough for its summary";
    EXPECT_EQ(grid.Widths[3], 64) << "untouched";
}

namespace
{
// The heading of a one-column grid, column type `type`, once the units are `units`, rewritten
// with the interface in `shown` (the grid takes that language's unit texts). The interface is
// English again afterwards.
std::string HeadingAfterUnitChange(const char *header, const TUnitsOfMeasurement &units,
                                   TLanguage shown = LanguageEnglish, int accelUnits = 0,
                                   int type = 0)
{
    SetLanguage(shown);
    TReportRig rig;
    TResultGrid grid(rig.Engine);
    rig.Engine.Table.Columns[0].ColType = type;
    rig.Engine.Table.SetText(0, 0, QString::fromUtf8(header));
    grid.RewriteUnitSuffixes(TResultGrid::UnitChangeFor(units, accelUnits, int(shown) - 1),
                             [](const QString &text) { return 6 * int(text.size()); });
    SetLanguage(LanguageEnglish);
    return rig.Engine.Table.Text(0, 0).toStdString();
}

TUnitsOfMeasurement Units(TSpeedUnit speed, TDistanceUnit distance = DistanceMetres)
{
    TUnitsOfMeasurement units;
    units.SetSpeedUnit(speed);
    units.SetDistanceUnit(distance);
    return units;
}
} // namespace

// A loaded test or template carries whatever speed unit it was saved with, and the units may
// have changed more than once since: the header must name the unit the values are in now.
TEST(GridUnits, EverySpeedSuffixBecomesTheCurrentUnitWhateverTheUnitBeforeIt)
{
    struct TCase {
        const char *Header;
        TSpeedUnit Previous;
        TSpeedUnit Current;
        const char *Expected;
    };
    const TCase cases[] = {
        {"Speed(knots)", SpeedKnots, SpeedMph, "Speed(mph)"},  // the unit just left
        {"Speed(km/h)", SpeedMph, SpeedKnots, "Speed(knots)"}, // km/h -> mph -> knots
        {"Speed (mph)", SpeedKmh, SpeedKmh, "Speed (km/h)"},   // units never changed
        {"Speed(km/h)", SpeedMph, SpeedKmh, "Speed(km/h)"},    // already right
        {"Dist(m)", SpeedMph, SpeedKnots, "Dist(m)"},
    };
    for (const TCase &k : cases) {
        TUnitsOfMeasurement units;
        units.SetSpeedUnit(k.Previous);
        units.SetSpeedUnit(k.Current);
        EXPECT_EQ(HeadingAfterUnitChange(k.Header, units), k.Expected)
            << k.Header << " from unit " << int(k.Previous) << " to " << int(k.Current);
    }
}

// A header keeps the language it was written in: a test saved under another language, or the
// language changed since. Its unit must still follow the values.
TEST(GridUnits, AHeaderInAnotherLanguageFollowsAChangeOfUnits)
{
    struct TCase {
        TLanguage Shown;
        const char *Header;
        int AccelUnits;
        const char *Expected;
    };
    const TCase cases[] = {
        {LanguageEnglish, "Vitesse(km/h)", 0, "Vitesse(mph)"},
        {LanguageEnglish, "Geschw.(Knoten)", 0, "Geschw.(mph)"},
        {LanguageFrench, "Speed(knots)", 0, "Speed(mil/h)"},
        {LanguageGerman, "Acclong(g)", 1, "Acclong(m/s²)"},
        {LanguageEnglish, "Notiz(km/h)", 0, "Notiz(km/h)"}, // no unit column in any language
    };
    for (const TCase &k : cases)
        EXPECT_EQ(HeadingAfterUnitChange(k.Header, Units(SpeedMph), k.Shown, k.AccelUnits),
                  k.Expected)
            << k.Header << " shown in language " << int(k.Shown);
}

// Feet are "(p)" in French and Italian: going back to metres must find that letter too, or
// metres are written under "(p)", and a test saved in feet carries the letter to any language.
TEST(GridUnits, ADistanceHeaderFollowsTheUnitWhicheverLetterItWasWrittenWith)
{
    struct TCase {
        TLanguage Shown;
        TDistanceUnit Unit;
        const char *Header;
        const char *Expected;
    };
    const TCase cases[] = {
        {LanguageFrench, DistanceMetres, "Dist(p)", "Dist(m)"},
        {LanguageItalian, DistanceMetres, "Altezza(p)", "Altezza(m)"},
        {LanguageEnglish, DistanceMetres, "Dist corr(p)", "Dist corr(m)"}, // a French test file
        {LanguageGerman, DistanceMetres, "Höhe(f)", "Höhe(m)"},
        {LanguageFrench, DistanceFeet, "Dist(m)", "Dist(p)"},
        {LanguageEnglish, DistanceFeet, "Dist(m)", "Dist(f)"},
        {LanguageItalian, DistanceFeet, "Dist(p)", "Dist(p)"}, // already right
    };
    for (const TCase &k : cases)
        EXPECT_EQ(HeadingAfterUnitChange(k.Header, Units(SpeedKmh, k.Unit), k.Shown), k.Expected)
            << k.Header << " shown in language " << int(k.Shown);
}

// Vertical velocity is written in km/h whatever the speed unit; its German heading holds the
// German word for speed, which must not give it the speed unit.
TEST(GridUnits, TheVerticalVelocityHeadingKeepsItsKmh)
{
    struct TCase {
        TLanguage Shown;
        int Type;
        const char *Header;
        const char *Expected;
    };
    const TCase cases[] = {
        {LanguageGerman, 8, "Vert.Geschw.(km/h)", "Vert.Geschw.(km/h)"},
        {LanguageEnglish, 8, "Vert.Geschw.(km/h)", "Vert.Geschw.(km/h)"}, // a German test file
        {LanguageEnglish, 8, "Vert.vel(km/h)", "Vert.vel(km/h)"},
        {LanguageGerman, 4, "Geschw.(km/h)", "Geschw.(Meilen/h)"},
    };
    for (const TCase &k : cases)
        EXPECT_EQ(HeadingAfterUnitChange(k.Header, Units(SpeedMph), k.Shown, 0, k.Type), k.Expected)
            << k.Header << " shown in language " << int(k.Shown);
}

// A channel, a maths channel or a memory store keeps the unit it was written in, whatever its
// name holds; a channel column's heading is also how it finds its channel again.
TEST(GridUnits, ColumnsWithAUnitOfTheirOwnKeepTheirHeading)
{
    struct TCase {
        int Type;
        const char *Header;
    };
    const TCase cases[] = {
        {17, "Speed diff(km/h)"},       // maths channel 1
        {21, "Dist left(m)"},           // maths channel 5
        {60, "Wheel Speed FL (km/h)"},  // a logger's CAN channel
        {45, "YC - Height sensor (m)"}, // a file's channel
        {112, "Analog 1 Speed (km/h)"}, // an internal input
        {1001, "MS:01 - Speed(km/h)"},  // a memory store
    };
    for (const TCase &k : cases)
        EXPECT_EQ(HeadingAfterUnitChange(k.Header, Units(SpeedMph, DistanceFeet), LanguageEnglish,
                                         0, k.Type),
                  k.Header)
            << "type " << k.Type;
    // Found again after the change: the list still names it in km/h.
    TReportRig rig;
    TResultGrid grid(rig.Engine);
    rig.Engine.Table.Columns[0].ColType = LiveChannelColumnType(32);
    rig.Engine.Table.SetText(0, 0, QStringLiteral("Wheel Speed FL (km/h)"));
    TUnitsOfMeasurement units;
    units.SetSpeedUnit(SpeedMph);
    grid.RewriteUnitSuffixes(TResultGrid::UnitChangeFor(units, 0, 0),
                             [](const QString &text) { return 6 * int(text.size()); });
    grid.RematchChannelColumns({{QStringLiteral("Oil"), QStringLiteral("degC"), 32},
                                {QStringLiteral("Wheel Speed FL"), QStringLiteral("km/h"), 33}});
    EXPECT_EQ(rig.Engine.Table.Columns[0].ColType, LiveChannelColumnType(33));
}

namespace
{
// The logger's list after a change: a channel went in before Oil, and the slot between them is
// logged but not streamed; then a family-1 logger's own input and the yaw sensor.
std::vector<TResultGrid::TLiveChannel> ChangedLiveList()
{
    return {{QStringLiteral("Water"), QStringLiteral("degC"), 32},
            {QStringLiteral("Oil"), QStringLiteral("degC"), 34},
            {QStringLiteral("Analog 1"), QStringLiteral("V"), 12},
            {QStringLiteral("Yaw Rate"), QString(), 18},
            {QStringLiteral("LatAcc from Yaw Sensor"), QString(), 19}};
}
} // namespace

TEST(GridChannels, ChannelColumnsFindTheirChannelAgainByTheirHeader)
{
    TReportRig rig;
    TResultGrid grid(rig.Engine);
    TResultTable &t = rig.Engine.Table;
    struct Column {
        int Type;
        const char *Header;
        int Expected;
    };
    const Column columns[] = {
        {43, "Oil (degC)", 45},                 // moved: reads its own stream slot, the third
        {100, "Water (degC)", 43},              // back again
        {50, "Boost (bar)", 100},               // gone: shows nothing
        {113, "Analog 2 (V)", 113},             // an analogue input keeps its slot
        {4, "Oil (degC)", 4},                   // not a channel column
        {45, "Yaw Rate ()", 118},               // not the slip angle (29)
        {46, "LatAcc from Yaw Sensor ()", 119}, // not the yaw rate (30)
        {43, "Oil (degC)(Max)", 45},            // a statistic's suffix is no other channel
        {44, "YB - Oil (degC)", 44},            // a loaded file's channel stays the file's
    };
    const int count = static_cast<int>(std::size(columns));
    for (int c = 0; c < count; ++c) {
        t.Columns[static_cast<size_t>(c)].ColType = columns[c].Type;
        t.SetText(c, 0, QString::fromLatin1(columns[c].Header));
    }
    grid.RematchChannelColumns(ChangedLiveList());
    for (int c = 0; c < count; ++c)
        EXPECT_EQ(t.Columns[static_cast<size_t>(c)].ColType, columns[c].Expected)
            << columns[c].Header;
}

// A column set up on a live channel and found again in the same list keeps the type the column
// set-up gave it.
TEST(GridChannels, AChannelFoundAgainKeepsTheTypeTheColumnSetUpGaveIt)
{
    TReportRig rig;
    TResultGrid grid(rig.Engine);
    TResultTable &t = rig.Engine.Table;
    TColumnTypeSource source;
    source.Live = true;
    for (const TResultGrid::TLiveChannel &ch : ChangedLiveList())
        source.LiveChannels.push_back({ch.Name, ch.Units, static_cast<uint8_t>(ch.Code)});
    std::vector<TColumnTypeEntry> entries;
    for (const TColumnTypeEntry &e : ColumnTypeList(source, rig.Conditions, rig.Stores))
        if (e.Kind == TColumnTypeEntry::TKind::Channel)
            entries.push_back(e);
    ASSERT_EQ(entries.size(), source.LiveChannels.size());
    for (size_t c = 0; c < entries.size(); ++c) {
        t.Columns[c].ColType = entries[c].Code;
        t.SetText(static_cast<int>(c), 0, entries[c].Text);
    }
    grid.RematchChannelColumns(ChangedLiveList());
    for (size_t c = 0; c < entries.size(); ++c)
        EXPECT_EQ(t.Columns[c].ColType, entries[c].Code) << entries[c].Text.toStdString();
}

// A column set up on a loaded file's extra channel goes on reading it after the logger's
// channel list changed (a set-up read, a stream start, a module scan).
TEST(GridChannels, AFileChannelColumnReadsItsChannelAfterTheLiveListChanged)
{
    TReportRig rig;
    TResultGrid grid(rig.Engine);
    OneTestToEndSpeed(rig.Conditions, 50);
    rig.SetColumns({ColLabel, ColRun, 43});
    rig.Engine.Table.SetText(2, 0, QStringLiteral("YA - Brake (bar)"));
    grid.RematchChannelColumns(ChangedLiveList());
    auto samples = SpeedRun(Ramp(0, 60, 5, 5, 5), 10.0);
    for (TReportSample &s : samples)
        s.Channels[0] = 12.5;
    rig.Scan(samples, 10.0);
    const QStringList ends = rig.RowsLabelled(T("IDS_SPEED_END"));
    ASSERT_EQ(ends.size(), 1) << rig.Rows().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ends[0].section(QLatin1Char('|'), 2, 2).toStdString(), "12.50");
}

TEST(GridTable, RowsNeverWrittenReadEmptyAndTakeWritesMovesAndColoursAnywhere)
{
    TResultTable t(3000);
    EXPECT_TRUE(t.Text(ResultColumnCount - 1, 2999).isEmpty());
    EXPECT_EQ(t.Cell(0, 2000).SectionStartSample, -1);
    EXPECT_EQ(t.Colour(0, 2999), CellWindowColour);

    t.SetText(ResultColumnCount - 1, 2999, QStringLiteral("last"));
    t.SetText(0, 1, QStringLiteral("first"));
    t.SetText(0, 3000, QStringLiteral("beyond the grid"));
    EXPECT_EQ(t.Text(ResultColumnCount - 1, 2999), QStringLiteral("last"));
    EXPECT_EQ(t.Text(0, 1), QStringLiteral("first"));
    EXPECT_TRUE(t.Text(0, 3000).isEmpty());

    TResultTable m(5000);
    m.SetText(2, 3, QStringLiteral("a"));
    m.SetColour(2, 3, CellButtonFaceColour);
    m.MoveRow(3, 4000);
    EXPECT_EQ(m.Text(2, 4000), QStringLiteral("a"));
    EXPECT_EQ(m.Colour(2, 4000), CellButtonFaceColour);
    EXPECT_TRUE(m.Text(2, 3).isEmpty());
    EXPECT_EQ(m.Colour(2, 3), CellWindowColour);

    // An empty row moved onto a written one empties it.
    m.SetText(1, 10, QStringLiteral("b"));
    m.MoveRow(4999, 10);
    EXPECT_TRUE(m.Text(1, 10).isEmpty());

    const TCellColour grey = TCellColour::FromRgb(1, 2, 3);
    m.SetRowColour(4800, grey);
    EXPECT_EQ(m.Colour(5, 4800), grey);
    m.ClearRowsFrom(1);
    EXPECT_TRUE(m.Text(2, 4000).isEmpty());
    EXPECT_EQ(m.Colour(5, 4800), CellWindowColour);
}

TEST(GridTable, ACellRightOfTheColumnsInUseKeepsWhatItsRowsHeld)
{
    // Rows are stored only as wide as the columns in use when first written; a cell further
    // right, a colour there or a wider row moved in must not lose or shift anything.
    TResultTable t(300);
    t.Columns[0].ColType = 1;
    t.Columns[1].ColType = 3;
    t.SetText(0, 5, QStringLiteral("a"));
    t.SetColour(1, 6, CellButtonFaceColour);
    t.SetText(ResultColumnCount - 1, 7, QStringLiteral("far"));
    EXPECT_EQ(t.Text(0, 5), QStringLiteral("a"));
    EXPECT_EQ(t.Colour(1, 6), CellButtonFaceColour);
    EXPECT_EQ(t.Text(ResultColumnCount - 1, 7), QStringLiteral("far"));
    EXPECT_TRUE(t.Text(ResultColumnCount - 1, 5).isEmpty());

    t.SetText(1, 200, QStringLiteral("narrow"));
    t.MoveRow(7, 201); // a full-width row into a block made two columns wide
    EXPECT_EQ(t.Text(ResultColumnCount - 1, 201), QStringLiteral("far"));
    EXPECT_EQ(t.Text(1, 200), QStringLiteral("narrow"));
    EXPECT_TRUE(t.Text(ResultColumnCount - 1, 7).isEmpty());
    t.MoveRow(200, 5); // a narrow row over a wide one empties the rest of it
    EXPECT_EQ(t.Text(1, 5), QStringLiteral("narrow"));
    EXPECT_TRUE(t.Text(0, 5).isEmpty());
    EXPECT_EQ(t.Colour(1, 6), CellButtonFaceColour);
}
