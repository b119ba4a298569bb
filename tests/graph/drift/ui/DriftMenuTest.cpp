// The drift tools on the graph module's navigator: where they sit in each edition, the sector
// keys and items, lap timing through the report generator, the custom test dialog and the
// commands' refusals.
#include "DriftUnderTest.h"

#include "core/numeric/MathsFunctions.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "core/ui/MainTexts.h"
#include "graph/drift/QuickTests.h"
#include "graph/drift/SectorFile.h"
#include "graph/drift/ui/CustomTestSetup.h"
#include "graph/model/GateCommands.h"
#include "graph/ui/GraphCircuit.h"
#include "platform/MessageHub.h"
#include "platform/Translations.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/NumericalEdit.h"
#include "report/ResultGrid.h"
#include "report/testfile/ReportTestFile.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace
{
QStringList NavigatorEntries(QMenu *navigator)
{
    QStringList entries;
    for (QAction *a : navigator->actions()) {
        if (a->isSeparator())
            entries << "-";
        else if (a->menu())
            entries << a->menu()->objectName();
        else if (a->isVisible())
            entries << a->objectName();
    }
    return entries;
}

// A sector's cells as the results window shows them: peak angle, G, speed, score.
std::string SectorCells(int sector, const TDriftResults &results)
{
    QStringList cells;
    for (int row : {1, 2, 3, 5})
        cells << results.Cell(sector, row);
    return cells.join(QStringLiteral(" / ")).toStdString();
}

// The report's test definition as its test file holds it: conditions, columns and rows.
std::string DefinitionLines(TRepGen &report)
{
    TReportTestDefinition definition;
    definition.Conditions = report.Conditions();
    definition.Columns = report.Engine().Table.Columns;
    definition.RowCount = report.DefinitionRowCount();
    QStringList lines;
    WriteReportGeneratorRecords(definition, lines, false);
    return lines.join('\n').toStdString();
}
} // namespace

class VeloranUnderTest : public DriftUnderTest
{
protected:
    void SetUp() override { Start(QStringLiteral("Veloran Tools")); }
};

class DaxoUnderTest : public DriftUnderTest
{
protected:
    void SetUp() override { Start(QStringLiteral("DAXO Tools")); }
};

TEST_F(DaxoUnderTest, TheFullProgramShowsNoDriftTools)
{
    OpenGraph();
    ASSERT_EQ(GlobalVariables->Constants.Edition, 0);
    EXPECT_EQ(Menu().findChild<TDriftTools *>(), nullptr);
    const QStringList entries = NavigatorEntries(Menu().NavigatorMenu());
    EXPECT_TRUE(entries.contains("Close_Item"));
    EXPECT_EQ(entries.mid(entries.size() - 3), (QStringList{"-", "Close_Item", "TBItem1"}))
        << "the picture item ends the navigator";
    EXPECT_FALSE(entries.contains("Accel_SubMenu"));
    EXPECT_EQ(Menu().Extension(), nullptr);
}

TEST_F(DriftUnderTest, TheTarvikNavigatorEndsWithTheDriftToolsInOrder)
{
    OpenGraph();
    ASSERT_EQ(GlobalVariables->Constants.Edition, 1);
    const QStringList entries = NavigatorEntries(Menu().NavigatorMenu());
    const QStringList tail = entries.mid(entries.indexOf("SetStartShort_Item"));
    EXPECT_EQ(tail,
              (QStringList{"SetStartShort_Item", "Sectors_SubMenu", "TBItem1", "DriftMode_Item",
                           "LapTiming_SubMenu", "Accel_SubMenu", "Decel_SubMenu", "-",
                           "Replay_SubMenu", "ClearResults_Item", "ExportResults_Item"}));
    EXPECT_FALSE(entries.contains("Close_Item"));
    EXPECT_FALSE(entries.contains("StraightLineMeasure_Item"));
    EXPECT_EQ(Tools().ReplayMenu()->actions().at(1)->isChecked(), true) << "1x ticked";
    // Opened again, the module builds its items afresh, once.
    Menu().Close();
    OpenGraph();
    EXPECT_EQ(NavigatorEntries(Menu().NavigatorMenu()).count("DriftMode_Item"), 1);
}

TEST_F(VeloranUnderTest, TheVeloranNavigatorHasNoSectorsDriftModeOrReplay)
{
    OpenGraph();
    ASSERT_EQ(GlobalVariables->Constants.Edition, 2);
    const QStringList entries = NavigatorEntries(Menu().NavigatorMenu());
    const QStringList tail = entries.mid(entries.indexOf("SetStartShort_Item"));
    EXPECT_EQ(tail,
              (QStringList{"SetStartShort_Item", "TBItem1", "LapTiming_SubMenu", "Accel_SubMenu",
                           "Decel_SubMenu", "-", "ClearResults_Item", "ExportResults_Item"}));
}

// The picture item is a picture in every edition: no text, no command, and its image shown as
// it is, not greyed like a disabled command.
TEST_F(DriftUnderTest, ThePictureItemShowsTheEditionsPictureWithoutACommand)
{
    OpenGraph();
    QAction *picture = Menu().Item("TBItem1");
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->isEnabled());
    EXPECT_TRUE(picture->text().isEmpty());
    ASSERT_FALSE(picture->icon().isNull());
    const QImage normal = picture->icon().pixmap(QSize(48, 24), QIcon::Normal).toImage();
    const QImage disabled = picture->icon().pixmap(QSize(48, 24), QIcon::Disabled).toImage();
    EXPECT_EQ(normal, disabled);
    EXPECT_EQ(normal.size(), GraphPictureIcon(1).pixmap(QSize(48, 24)).size());
}

TEST_F(DriftUnderTest, NumberKeysSetSectorStartsAndShiftedOnesTheirEnds)
{
    OpenGraph();
    LoadMainRun(Write("drift.kvo", DriftCircle(140, 140)));
    const struct {
        int Key;
        Qt::KeyboardModifiers Mods;
        int Sector;
        bool End;
    } cases[] = {
        {Qt::Key_1, Qt::NoModifier, 1, false},
        {Qt::Key_6, Qt::NoModifier, 6, false},
        {Qt::Key_3, Qt::ShiftModifier, 3, true},
        {Qt::Key_6, Qt::ShiftModifier, 6, true},
        // What a keyboard sends for Shift+1 and Shift+4.
        {Qt::Key_Exclam, Qt::ShiftModifier, 1, true},
        {Qt::Key_Dollar, Qt::ShiftModifier, 4, true},
    };
    int sample = 20;
    for (const auto &c : cases) {
        sample += 15;
        CursorTo(sample);
        Key(c.Key, c.Mods);
        const TSector &s = GlobalVariables->SectorTable[size_t(c.Sector - 1)];
        const TSectorGate &gate = c.End ? s.EndGate : s.StartGate;
        const TSplitRecord line = *GateCommands::LineAt(*GlobalVariables, sample);
        EXPECT_DOUBLE_EQ(gate.Lat1, line.Lat1) << c.Key;
        EXPECT_DOUBLE_EQ(gate.Long2, line.Long2) << c.Key;
        EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Info).last(),
                  QStringLiteral("Sector %1 %2 has been set")
                      .arg(c.Sector)
                      .arg(c.End ? "finish" : "start"))
            << c.Key;
    }
    // Sector 2 was never keyed.
    EXPECT_FALSE(GlobalVariables->SectorTable[1].StartGate.IsSet());
}

// The sector keys are the digit row's, whatever the layout prints on them: the key event carries
// the layout's character and the key's place on the keyboard (10 to 15 for the digits 1 to 6).
TEST_F(DriftUnderTest, DigitRowKeysSetSectorsOnEveryKeyboardLayout)
{
    OpenGraph();
    LoadMainRun(Write("drift.kvo", DriftCircle(140, 140)));
    const struct {
        const char *Keyboard;
        int Key;
        Qt::KeyboardModifiers Mods;
        quint32 ScanCode;
        int Sector;
        bool End;
    } cases[] = {
        {"German Shift+2", Qt::Key_QuoteDbl, Qt::ShiftModifier, 11, 2, true},
        {"German Shift+3", Qt::Key_section, Qt::ShiftModifier, 12, 3, true},
        {"Italian Shift+6", Qt::Key_Ampersand, Qt::ShiftModifier, 15, 6, true},
        {"French 1", Qt::Key_Ampersand, Qt::NoModifier, 10, 1, false},
        {"French 2", Qt::Key_Eacute, Qt::NoModifier, 11, 2, false},
        {"French Shift+5", Qt::Key_5, Qt::ShiftModifier, 14, 5, true},
        {"US Shift+4", Qt::Key_Dollar, Qt::ShiftModifier, 13, 4, true},
    };
    int sample = 20;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Keyboard);
        sample += 15;
        CursorTo(sample);
        QKeyEvent press(QEvent::KeyPress, c.Key, c.Mods, c.ScanCode, 0, 0);
        QCoreApplication::sendEvent(Menu().Chart()->Plot(), &press);
        const TSector &s = GlobalVariables->SectorTable[size_t(c.Sector - 1)];
        const TSectorGate &gate = c.End ? s.EndGate : s.StartGate;
        const TSplitRecord line = *GateCommands::LineAt(*GlobalVariables, sample);
        EXPECT_DOUBLE_EQ(gate.Lat1, line.Lat1);
        EXPECT_DOUBLE_EQ(gate.Long2, line.Long2);
    }
    // The same character from a key outside the digit row (Shift+' on a US keyboard) is no
    // sector key.
    const TSector before = GlobalVariables->SectorTable[1];
    CursorTo(sample + 15);
    QKeyEvent quote(QEvent::KeyPress, Qt::Key_QuoteDbl, Qt::ShiftModifier, 48, 0, 0);
    QCoreApplication::sendEvent(Menu().Chart()->Plot(), &quote);
    EXPECT_DOUBLE_EQ(GlobalVariables->SectorTable[1].EndGate.Lat1, before.EndGate.Lat1);
    EXPECT_DOUBLE_EQ(GlobalVariables->SectorTable[1].StartGate.Lat1, before.StartGate.Lat1);
}

TEST_F(DriftUnderTest, ClearingSectorsAsksFirstAndLeavesTheScores)
{
    OpenGraph();
    // Without a reference point there is nothing to clear and nothing is asked.
    GlobalVariables->SectorTable[0].StartGate = {1, 2, 3, 4};
    Key(Qt::Key_C, Qt::ShiftModifier);
    EXPECT_TRUE(FNotices.Notices.isEmpty());

    LoadMainRun(Write("drift.kvo", DriftCircle(140, 140)));
    CursorTo(50);
    Key(Qt::Key_1);
    FDrift->Scoring.Results[0].Score = 7.5;
    FNotices.Answers = {TAnswer::No};
    Key(Qt::Key_C, Qt::ShiftModifier);
    EXPECT_TRUE(GlobalVariables->SectorTable[0].StartGate.IsSet());
    FNotices.Answers = {TAnswer::Yes};
    Item("ClearSectors_Item")->trigger();
    EXPECT_FALSE(GlobalVariables->SectorTable[0].StartGate.IsSet());
    EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Question),
              (QStringList{"Clear all sector information?", "Clear all sector information?"}));
    EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Info).last(),
              "Sector information has been cleared");
    EXPECT_DOUBLE_EQ(FDrift->Scoring.Results[0].Score, 7.5);
}

TEST_F(DriftUnderTest, CommandsSayWhatTheyNeedAndChangeNothing)
{
    OpenGraph();
    Item("DriftMode_Item")->trigger();
    Item("LapTiming_Item")->trigger();
    Tools().AccelMenu()->actions().at(1)->trigger();
    EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Info),
              (QStringList{"No file loaded", "No file loaded", "No file loaded"}));
    EXPECT_EQ(Report(), nullptr);

    LoadMainRun(Write("drift.kvo", DriftCircle(140, 140)));
    FNotices.Notices.clear();
    // Only sector 1 counts: the others set do not let Drift Mode run.
    GlobalVariables->SectorTable[1].StartGate = {1, 2, 3, 4};
    Item("DriftMode_Item")->trigger();
    Item("LapTiming_Item")->trigger();
    EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Info),
              (QStringList{"Please set a sector start/end point",
                           "No Start/finish line set.\r\nEither move the cursor in the graph "
                           "window to the desired point and press the spacebar, or load in a "
                           "split file."}));
    EXPECT_EQ(Tools().Results(), nullptr);
    EXPECT_EQ(Report(), nullptr);
}

TEST_F(DriftUnderTest, LapTimingWritesTheLapsAndMarksTheFastest)
{
    OpenGraph();
    // Three whole laps, the second the fastest, and a part lap.
    LoadMainRun(Write("laps.kvo", CircuitLaps({60, 75, 66, 60})));
    CursorTo(40);
    Item("SetStartShort_Item")->trigger();
    ASSERT_TRUE(GlobalVariables->SplitInfo.StartFinish.IsSet());
    CursorTo(100);
    Key(Qt::Key_S);

    for (const int tag : {0, 1}) {
        Item(tag == 0 ? "LapTiming_Item" : "LapTimingSplits_Item")->trigger();
        TRepGen *report = Report();
        ASSERT_NE(report, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return !report->FileScanRunning(); }));
        const TResultTable &table = report->Engine().Table;
        EXPECT_EQ(table.Text(SplitNamesColumn, 0), tag == 1 ? "Split Names" : "") << tag;
        EXPECT_EQ(table.Columns[SplitNamesColumn].ColType, tag == 1 ? 5 : 0) << tag;
        EXPECT_EQ(report->Conditions().TimeFormat, 1);
        QStringList highlighted;
        QStringList laps;
        for (int row = 1; row < table.RowCount(); ++row) {
            if (table.Text(1, row).isEmpty())
                continue;
            const QString line = table.Text(1, row) + "|" + table.Text(SplitNamesColumn, row);
            laps << line;
            if (table.Colour(0, row) == HighlightColour)
                highlighted << line;
        }
        ASSERT_FALSE(laps.isEmpty()) << tag;
        // The line is 108 degrees round: the fastest timed lap turns 252 degrees at 75 km/h
        // (7.47 s) and 108 at 66 km/h (3.64 s).
        ASSERT_EQ(highlighted.size(), 1) << laps.join('\n').toStdString();
        EXPECT_TRUE(highlighted[0].startsWith("00:11.10")) << laps.join('\n').toStdString();
        if (tag == 1)
            EXPECT_TRUE(laps.join('\n').contains("Split")) << laps.join('\n').toStdString();
        FNotices.Answers = {TAnswer::No};
        Item("ClearResults_Item")->trigger();
        ASSERT_TRUE(WaitUntil([&] {
            return report->Engine().ResultRowTexts().filter(QRegularExpression("^.")).isEmpty();
        }));
    }
}

TEST_F(DriftUnderTest, TheCustomTestIsKeptBetweenRunsAndRunsAsTyped)
{
    OpenGraph();
    LoadMainRun(Write("starts.kvo", TwoStandingStarts()));
    QStringList messages;
    FDrift->RunCustomTestDialog = [&](TTKCustomTestSetup &dialog) {
        EXPECT_EQ(dialog.StartSpeedEdit->text(), "0.00");
        EXPECT_EQ(dialog.EndSpeedEdit->text(), "100.00");
        EXPECT_TRUE(dialog.AccelPanel->isVisibleTo(&dialog));
        // Nothing typed: both speeds refused in one box, the dialog stays.
        dialog.StartSpeedEdit->clear();
        dialog.EndSpeedEdit->clear();
        dialog.ScanButton->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        dialog.StartSpeedEdit->setText("10");
        dialog.EndSpeedEdit->setText("90");
        dialog.ScanButton->click();
        return dialog.result();
    };
    QMenu *accel = Tools().AccelMenu();
    accel->actions().last()->trigger();
    EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Info).first(),
              "Start speed is not a valid number\r\nEnd speed is not a valid number");
    TRepGen *report = Report();
    ASSERT_NE(report, nullptr);
    EXPECT_DOUBLE_EQ(report->Conditions().StartSpeed, 10);
    EXPECT_DOUBLE_EQ(report->Conditions().EndSpeed, 90);

    // The next program run reads it back: the caption shows it.
    FDrift->CustomAccelTest = TCustomQuickTest::Default(true);
    Tools().AccelMenuClick();
    EXPECT_EQ(accel->actions().last()->text(), "Custom (10.00-90.00 km/h)");
    TCustomQuickTest read;
    QString message;
    ASSERT_TRUE(LoadCustomTest(true, read, message));
    EXPECT_EQ(read, (TCustomQuickTest{10, 90, 0, false}));
}

// The dialog shows the stored test to two decimals; a field left as shown must stand for the
// stored value, or a quarter mile of 402.336 m runs, and is saved, as 402.34.
TEST_F(DriftUnderTest, TheCustomTestAcceptedUntouchedKeepsItsValues)
{
    OpenGraph();
    LoadMainRun(Write("starts.kvo", TwoStandingStarts()));
    const struct {
        const char *Name;
        bool Accel;
        QByteArray File;
        const char *Edit; // the field typed into, if any
        const char *Typed;
        QByteArray Saved; // empty: the file as it was
        double Start, End;
        bool ByDistance;
    } cases[] = {
        {"accel by distance", true,
         "Start speed:0\r\nEnd speed:100\r\nEnd distance:402.336\r\nUse end distance\r\n", nullptr,
         nullptr, "", 0, 402.336, true},
        {"accel by speed", true, "Start speed:0\r\nEnd speed:62.137\r\nEnd distance:0\r\n", nullptr,
         nullptr, "", 0, 62.137, false},
        {"decel", false, "Start speed:62.137\r\nEnd speed:0\r\n", nullptr, nullptr, "", 62.137, 0,
         false},
        {"typed start, end kept", true,
         "Start speed:0.125\r\nEnd speed:62.137\r\nEnd distance:0\r\n", "StartSpeedEdit", "10",
         "Start speed:10\r\nEnd speed:62.137\r\nEnd distance:0\r\n", 10, 62.137, false},
        {"typed decel end", false, "Start speed:62.137\r\nEnd speed:0\r\n", "EndSpeedEdit", "5.5",
         "Start speed:62.137\r\nEnd speed:5.5\r\n", 62.137, 5.5, false},
    };
    ASSERT_TRUE(QDir().mkpath(SavedTestsFolder()));
    for (const auto &c : cases) {
        {
            QFile file(CustomTestFile(c.Accel));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.Name;
            file.write(c.File);
        }
        FDrift->RunCustomTestDialog = [&](TTKCustomTestSetup &dialog) {
            if (c.Edit)
                dialog.findChild<TNumericalEdit *>(QLatin1String(c.Edit))->setText(c.Typed);
            dialog.ScanButton->click();
            return dialog.result();
        };
        // Opening the menu reads the file, as the user's click does.
        if (c.Accel)
            Tools().AccelMenuClick();
        else
            Tools().DecelMenuClick();
        (c.Accel ? Tools().AccelMenu() : Tools().DecelMenu())->actions().last()->trigger();

        TRepGen *report = Report();
        ASSERT_NE(report, nullptr) << c.Name;
        ASSERT_TRUE(WaitUntil([&] { return !report->FileScanRunning(); })) << c.Name;
        const TTestConditions &conditions = report->Conditions();
        EXPECT_EQ(conditions.StartSpeed, c.Start) << c.Name;
        EXPECT_EQ(c.ByDistance ? conditions.EndDistance : conditions.EndSpeed, c.End) << c.Name;
        QFile file(CustomTestFile(c.Accel));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.Name;
        EXPECT_EQ(file.readAll().toStdString(),
                  (c.Saved.isEmpty() ? c.File : c.Saved).toStdString())
            << c.Name;
    }
}

// An acceleration from a rolling start is timed from the rising crossing of its start speed:
// a slow-down through that speed, or a lift back below it after the start, is no part of the
// run. Each run is timed by hand from its own samples. The preset's test file keeps its own
// definition.
TEST_F(DriftUnderTest, RollingAccelerationTestsTimeOnlyTheRunUpFromTheStartSpeed)
{
    OpenGraph();
    const auto ramp = [](std::vector<double> &v, double from, double to) {
        const double step = from < to ? 1 : -1;
        for (double s = from; step * (to - s) >= 0; s += step)
            v.push_back(s);
    };
    // Cruise at 80, brake to a stop, stand 2 s, then 1 km/h a sample to 120 and hold: from the
    // rising 50 km/h, 165 m to reach 120 in 7 s, then 235 m at 120 km/h.
    std::vector<double> brakeThenRun(10, 80.0);
    ramp(brakeThenRun, 78, 0);
    brakeThenRun.insert(brakeThenRun.end(), 19, 0.0);
    ramp(brakeThenRun, 1, 120);
    brakeThenRun.insert(brakeThenRun.end(), 300, 120.0);
    // Past 100 to 110, a lift back to 70 for 5 s, then 70 to 210 at 1 km/h a sample.
    std::vector<double> liftThenRun(10, 90.0);
    ramp(liftThenRun, 91, 110);
    ramp(liftThenRun, 109, 70);
    liftThenRun.insert(liftThenRun.end(), 49, 70.0);
    ramp(liftThenRun, 71, 210);
    liftThenRun.insert(liftThenRun.end(), 30, 210.0);
    const struct {
        const char *Name;
        const std::vector<double> &Kmh;
        const char *Item; // nullptr: the custom item, 50 km/h over 400 m
        const char *End;
        double Seconds;
    } cases[] = {
        {"custom by distance", brakeThenRun, nullptr, "Distance End", 14.04},
        {"100-200 km/h", liftThenRun, "AccelTest_Item4", "Speed End", 10.00},
    };
    FDrift->RunCustomTestDialog = [](TTKCustomTestSetup &dialog) {
        dialog.StartSpeedEdit->setText("50");
        dialog.endDistanceEdit->setText("400");
        dialog.UseEndDistance->setChecked(true);
        dialog.ScanButton->click();
        return dialog.result();
    };
    const QString presetFile = SavedTestsFolder() + QStringLiteral("/Accel Test.hcf");
    QByteArray preset;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TDriftLine> lines(c.Kmh.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            lines[i].Kmh = c.Kmh[i];
            lines[i].Heading = 90.0;
        }
        LoadMainRun(Write("run.kvo", lines));
        if (c.Item)
            Item(c.Item)->trigger();
        else
            Tools().AccelMenu()->actions().last()->trigger();
        TRepGen *report = Report();
        ASSERT_NE(report, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return !report->FileScanRunning(); }));
        if (preset.isEmpty()) {
            QFile file(presetFile);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            preset = file.readAll();
        }
        // Run | Speed | Time | Dist | Graph | Description
        QStringList ends;
        for (const QString &row : Rows())
            if (row.section('|', 5, 5) == QLatin1String(c.End))
                ends << row;
        ASSERT_EQ(ends.size(), 1) << Rows().join('\n').toStdString();
        EXPECT_NEAR(ends[0].section('|', 2, 2).toDouble(), c.Seconds, 0.05)
            << Rows().join('\n').toStdString();
        report->Feed().Pause();
        report->close();
        QCoreApplication::processEvents();
    }
    QFile file(presetFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), preset.toStdString());
}

// Quick tests picked one after another leave their rows in the report, one test under the
// other. The brake test averages its distance column: the average must be that of its own
// stops, whatever the acceleration tests above it wrote in the same column. The two standing
// starts brake from 110 at 50 km/h a second: 50 to rest in 1.00 s over 6.94 m, each time.
TEST_F(DriftUnderTest, AQuickTestsAverageCountsOnlyItsOwnRows)
{
    OpenGraph();
    LoadMainRun(Write("starts.kvo", TwoStandingStarts()));
    for (const char *item : {"AccelTest_Item1", "AccelTest_Item7", "DecelTest_Item1"}) {
        Item(item)->trigger();
        ASSERT_TRUE(WaitUntil([&] { return !Report()->FileScanRunning(); })) << item;
    }
    TRepGen *report = Report();
    const QStringList rows = Rows();
    const std::string all = rows.join('\n').toStdString();
    // Use | Run | Time | Dist (averaged) | Graph
    const QStringList stops = rows.filter(QRegularExpression(QStringLiteral("^\\|\\d\\|")));
    ASSERT_EQ(stops.size(), 2) << all;
    for (const QString &stop : stops)
        EXPECT_EQ(stop.section('|', 2, 3), "1.00|6.94") << all;
    ASSERT_TRUE(rows.last().endsWith(QLatin1String("|Avg=6.94"))) << all;
    // The acceleration tests' rows are all still there, above a row naming the brake test.
    EXPECT_EQ(rows.filter(QLatin1String("Speed End")).size(), 2) << all;
    EXPECT_EQ(rows.filter(QLatin1String("Distance End")).size(), 2) << all;
    EXPECT_EQ(rows.filter(QLatin1String("Brake Test")).size(), 1) << all;
    // Worked out again (as after a use box changes), the average stays the brake test's own.
    report->Grid().RefreshSummaryRows(true);
    EXPECT_TRUE(Rows().last().endsWith(QLatin1String("|Avg=6.94")))
        << Rows().join('\n').toStdString();
}

// The report generator's scan reads its test definition at every sample, and its start key
// resumes a paused scan where it stopped. A quick test picked while a scan replays would score
// the rest of the file under the running test's rows with the quick test's speeds; one picked
// while it is paused would resume at the pause and miss every run before it. Each is refused,
// with the report's own reason, and leaves the test and the scan as they were.
TEST_F(DriftUnderTest, QuickTestsLeaveAReportScanUnderWayAlone)
{
    OpenGraph();
    LoadMainRun(Write("starts.kvo", TwoStandingStarts()));
    // With a start line lap timing, from the same navigator, could run too.
    GlobalVariables->SplitInfo.StartFinish = {1, 2, 3, 4, {}};
    FMain->ppRepGen_ItemClick();
    QCoreApplication::processEvents();
    TRepGen *report = Report();
    ASSERT_NE(report, nullptr);
    bool customDialogShown = false;
    FDrift->RunCustomTestDialog = [&](TTKCustomTestSetup &) {
        customDialogShown = true;
        return int(QDialog::Rejected);
    };
    const QList<QAction *> items = {Item("AccelTest_Item1"), Item("DecelTest_Item0"),
                                    Tools().AccelMenu()->actions().last(), Item("LapTiming_Item")};
    ASSERT_FALSE(items.contains(nullptr));
    const QString busy = "A test is running: stop it before loading report generator settings";

    for (const bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "paused" : "replaying");
        report->findChild<QAction *>(QStringLiteral("Reset_Item"))->trigger();
        ASSERT_TRUE(WaitUntil([&] { return report->Feed().FilePosition() == 0; }));
        report->PresetClick(static_cast<int>(TReportPreset::Brake));
        report->findChild<QAction *>(QStringLiteral("TBItem5"))->trigger(); // 1 x Replay
        ASSERT_TRUE(WaitUntil([&] { return report->Feed().Running(); }));
        // Past the first standing start, ticked by hand rather than at the log rate.
        while (report->Feed().Running() && report->Feed().FilePosition() < 100)
            report->Feed().ReplayTick();
        ASSERT_TRUE(report->Feed().Running());
        if (paused) {
            report->findChild<QAction *>(QStringLiteral("Stop_Item"))->trigger();
            ASSERT_TRUE(WaitUntil([&] { return report->Paused(); }));
            ASSERT_FALSE(report->Feed().Running());
        }
        const std::string definition = DefinitionLines(*report);
        const int position = report->Feed().FilePosition();
        FNotices.Notices.clear();

        for (QAction *item : items) {
            item->trigger();
            // The keys a start posts, and the ones those post in turn.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(DefinitionLines(*report), definition) << item->objectName().toStdString();
        }
        EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Info), QStringList(items.size(), busy));
        EXPECT_FALSE(customDialogShown);
        EXPECT_EQ(report->Paused(), paused);
        EXPECT_EQ(report->Feed().Running(), !paused);
        if (paused) {
            EXPECT_EQ(report->Feed().FilePosition(), position);
        }
    }
}

// A preset bound to a file that has gone since the window opened does not load. The quick
// test or lap timing must end with that error: scanning on would write rows of whichever test
// the report held, or of the loaded one half set, as the quick test's results.
TEST_F(DriftUnderTest, AQuickTestWhosePresetDoesNotLoadScansNothing)
{
    OpenGraph();
    LoadMainRun(Write("starts.kvo", TwoStandingStarts()));
    GlobalVariables->SplitInfo.StartFinish = {1, 2, 3, 4, {}};
    FMain->ppRepGen_ItemClick();
    QCoreApplication::processEvents();
    TRepGen *report = Report();
    ASSERT_NE(report, nullptr);
    const QString gone = FDir.filePath(QStringLiteral("gone.hcf"));
    const struct {
        const char *Item;
        TReportPreset Held;   // the test the report holds before
        TReportPreset Broken; // the preset bound to the missing file
    } cases[] = {
        {"AccelTest_Item1", TReportPreset::Brake, TReportPreset::Accel},
        {"DecelTest_Item0", TReportPreset::Accel, TReportPreset::Brake},
        // The accel preset loads; the zero-to-zero one after it does not.
        {"AccelTest_Item3", TReportPreset::Accel, TReportPreset::ZeroZero},
        {"LapTiming_Item", TReportPreset::Brake, TReportPreset::Circuit},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Item);
        report->PresetClick(static_cast<int>(c.Held));
        QCoreApplication::processEvents();
        const std::string held = DefinitionLines(*report);
        const std::string rows = Rows().join('\n').toStdString();
        const QString section =
            QStringLiteral("\\Report Generator\\Default Tests\\%1").arg(static_cast<int>(c.Broken));
        QString file = gone;
        TRegistryRoutines::ReadWriteString(section, u"Filename", true, RegWrite, file);
        FNotices.Notices.clear();
        Item(c.Item)->trigger();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(WaitUntil([&] { return !report->FileScanRunning(); }));
        EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Error).join('\n').toStdString(),
                  ("File not found - " + gone).toStdString());
        EXPECT_EQ(Rows().join('\n').toStdString(), rows);
        EXPECT_EQ(DefinitionLines(*report), held);
        file.clear();
        TRegistryRoutines::ReadWriteString(section, u"Filename", true, RegWrite, file);
    }
}

TEST_F(DriftUnderTest, SectorFilesSaveAndLoadThroughTheSectorsItems)
{
    OpenGraph();
    LoadMainRun(Write("drift.kvo", DriftCircle(140, 140)));
    CursorTo(60);
    Key(Qt::Key_2);
    const TSectorGate set = GlobalVariables->SectorTable[1].StartGate;
    QString chosen = FDir.filePath("track");
    FDrift->ChooseSectorFile = [&](bool) { return chosen; };
    Item("SaveSectors_Item")->trigger();
    ASSERT_TRUE(QFile::exists(FDir.filePath("track.sct")));
    // Saving over it asks; No keeps the file as it was.
    const QByteArray first = [&] {
        QFile f(FDir.filePath("track.sct"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    GlobalVariables->SectorTable[1].StartGate = {};
    FNotices.Answers = {TAnswer::No};
    Item("SaveSectors_Item")->trigger();
    EXPECT_TRUE(FNotices.Texts(TRecordingNotifier::TKind::Question)
                    .last()
                    .endsWith("track.sct already exists\r\nDo you want to replace it?"));

    Item("LoadSectors_Item")->trigger();
    EXPECT_NEAR(GlobalVariables->SectorTable[1].StartGate.Lat1, set.Lat1, 0.000005);
    EXPECT_FALSE(Menu().Circuit()->MarkerColours().isEmpty());

    // A damaged file: the message, and the gates stay as they are.
    chosen = FDir.filePath("bad.sct");
    QFile bad(chosen);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(first.left(first.indexOf("[Sector 4]")));
    bad.close();
    Item("LoadSectors_Item")->trigger();
    EXPECT_TRUE(
        FNotices.Texts(TRecordingNotifier::TKind::Info).last().contains("no section [Sector 4]"));
    EXPECT_NEAR(GlobalVariables->SectorTable[1].StartGate.Lat1, set.Lat1, 0.000005);
}

TEST_F(DriftUnderTest, CaptionsFollowTheInterfaceLanguage)
{
    OpenGraph();
    const struct {
        int Language;
        const char *Accel, *Splits, *Clear;
    } cases[] = {
        {LanguageGerman, "Beschl.-Test", "Rundenzeitmessung Zwischenzeitlinie", "Ergebn. löschen"},
        {LanguageEnglish, "Accel results", "Lap Timing - Split Line", "Clear Results"},
    };
    for (const auto &c : cases) {
        SetLanguage(c.Language);
        emit TMessageHub::Instance().LanguageChanged(c.Language);
        EXPECT_EQ(Tools().AccelMenu()->title(), QString::fromUtf8(c.Accel));
        EXPECT_EQ(Item("LapTimingSplits_Item")->text(), QString::fromUtf8(c.Splits));
        EXPECT_EQ(Item("ClearResults_Item")->text(), QString::fromUtf8(c.Clear));
    }
}

TEST_F(DriftUnderTest, TheReplaySpeedSetsTheClockAndALoadEndsTheReplay)
{
    OpenGraph();
    LoadMainRun(Write("drift.kvo", DriftCircle(140, 140)));
    TDriftTools &tools = Tools();
    // Idle, a speed item is only ticked.
    Item("Replay2x")->trigger();
    EXPECT_FALSE(tools.Timer().isActive());
    EXPECT_TRUE(Item("Replay2x")->isChecked());
    EXPECT_FALSE(Item("Replay1x")->isChecked());
    Item("Replay_Item")->trigger();
    ASSERT_TRUE(tools.Timer().isActive());
    EXPECT_EQ(tools.Timer().interval(), 50); // 10 Hz at twice the speed
    Item("Replay5x")->trigger();
    EXPECT_TRUE(tools.Timer().isActive());
    EXPECT_EQ(tools.Timer().interval(), 20);
    EXPECT_NE(tools.Results(), nullptr);
    // Loading a run ends the replay.
    LoadMainRun(Write("again.kvo", DriftCircle(60, 60)));
    EXPECT_FALSE(tools.Replaying());
    EXPECT_FALSE(tools.Timer().isActive());
    EXPECT_EQ(tools.ReplayMenu()->title(), "Replay");
}

TEST_F(DriftUnderTest, AnUnknownSpeedUnitRunsNoQuickTest)
{
    OpenGraph();
    LoadMainRun(Write("starts.kvo", TwoStandingStarts()));
    GlobalVariables->UnitsOfMeasurement.SpeedUnit = 7;
    Tools().AccelMenu()->actions().at(1)->trigger();
    Tools().DecelMenu()->actions().at(0)->trigger();
    EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Info),
              (QStringList{" TGraphMenu.TKAccelTest - Unknown Velocity Units",
                           " TGraphMenu.TKDecelMenu_Click - Unknown Velocity Units"}));
    EXPECT_EQ(Report(), nullptr);
    GlobalVariables->UnitsOfMeasurement.SpeedUnit = SpeedKmh;
}

// Drift Mode over a run that never crosses a set sector's gates says so, in the sector's
// column and in a message, rather than leaving the column blank as if it had not looked.
TEST_F(DriftUnderTest, DriftModeSaysWhichSetSectorsTheRunNeverCrossed)
{
    OpenGraph();
    LoadMainRun(Write("drift.kvo", DriftCircle(140, 140)));
    // Sector 1 keyed on the circle, sector 2 set far from it, sector 3 left unset.
    KeySectorOne(30, 60);
    GlobalVariables->SectorTable[1].StartGate = {10, 10, 10.001, 10};
    GlobalVariables->SectorTable[1].EndGate = {11, 11, 11.001, 11};
    FNotices.Notices.clear();
    Item("DriftMode_Item")->trigger();
    TDriftResults *results = Tools().Results();
    ASSERT_NE(results, nullptr);
    EXPECT_NE(results->Cell(1, 5), "") << "sector 1 was scored";
    EXPECT_EQ(results->Cell(2, 1), "No crossing");
    EXPECT_EQ(results->Cell(3, 1), "") << "an unset sector stays blank";
    EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Info),
              QStringList{"No crossing of the start and end gates was found for sector 2"});
}

// A run logged without a drift angle (a logger other than the drift logger) read an angle of 0
// at every sample: Drift Mode scored sector 1 at 1.07 with an average angle of 0, as if the car
// had been driven straight.
TEST_F(DriftUnderTest, ARunWithoutADriftAngleIsNotScored)
{
    OpenGraph();
    QList<QByteArray> lines = DriftKvoText(DriftCircle(140, 140)).split('\n');
    bool data = false;
    for (QByteArray &line : lines) {
        if (data && line.contains(' '))
            line = line.left(line.lastIndexOf(' ')) + '\r';
        data = data || line.startsWith("[data]");
    }
    const QString path = FDir.filePath(QStringLiteral("no-drift-angle.kvo"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join('\n').replace("slip angle\r\n", ""));
    }
    LoadMainRun(path);
    ASSERT_GT(GlobalVariables->FileData.GetSampleCount(1), 100);
    KeySectorOne(30, 60);
    FNotices.Notices.clear();
    Item("DriftMode_Item")->trigger();
    EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Info),
              QStringList{"The run holds no drift angle: its sectors cannot be scored"});
    EXPECT_EQ(FDrift->Scoring.Results[0].State, 0);
    EXPECT_EQ(Tools().Results(), nullptr);
}

// Each Drift Mode pass starts its grid as empty as its results. Sector 2 shares sector 1's
// keyed gates on the first pass; on the second it is out of the run's way, entered and never
// left, or unset (as a sector file with that sector at zero leaves it). A column the second
// pass did not score showed the first pass's G, speed and score under "No crossing" (or under
// no label at all), its header still green from an arming the pass never ended.
TEST_F(DriftUnderTest, DriftModeShowsNoNumbersOfAnEarlierPassInAColumnItDidNotScore)
{
    OpenGraph();
    LoadMainRun(Write("drift.kvo", DriftCircle(140, 140)));
    KeySectorOne(30, 60);
    const TSector keyed = GlobalVariables->SectorTable[0];
    const TSectorGate away = {10, 10, 10.001, 10};
    const TSectorGate further = {11, 11, 11.001, 11};
    const std::string scored = "30 @ 60km/h / 0.80 / 60.00 / 7.90";
    const struct {
        const char *Case;
        TSectorGate FirstStart, FirstEnd, SecondStart, SecondEnd;
        std::string Cells; // rows 1, 2, 3 and 5 after the second pass
        const char *Tip;   // row 1's
    } cases[] = {
        {"never crossed", keyed.StartGate, keyed.EndGate, away, further, "No crossing /  /  / ",
         "No crossing"},
        {"entered, never left", keyed.StartGate, keyed.EndGate, keyed.StartGate, further,
         "No crossing /  /  / ", "No crossing"},
        {"unset since", keyed.StartGate, keyed.EndGate, {}, {}, " /  /  / ", ""},
        {"reached this time", away, further, keyed.StartGate, keyed.EndGate, scored, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TSector &sector = GlobalVariables->SectorTable[1];
        sector.StartGate = c.FirstStart;
        sector.EndGate = c.FirstEnd;
        Item("DriftMode_Item")->trigger();
        sector.StartGate = c.SecondStart;
        sector.EndGate = c.SecondEnd;
        Item("DriftMode_Item")->trigger();
        TDriftResults *results = Tools().Results();
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(SectorCells(2, *results), c.Cells);
        EXPECT_FALSE(results->Armed(2)) << "header still green";
        EXPECT_EQ(results->Grid()->item(1, 2)->toolTip().toStdString(), c.Tip);
        EXPECT_EQ(SectorCells(1, *results), scored) << "sector 1 scored in both passes";
    }
}

// The results window kept a run's scores when another main run was loaded or the run was cut:
// "30 @ 60km/h" and a score of 7.90 stood beside a run of standing starts.
TEST_F(DriftUnderTest, TheResultsEmptyWhenTheMainRunIsNoLongerTheOneScored)
{
    const struct {
        const char *Case;
        std::function<void()> Change;
    } cases[] = {
        {"another main run", [this] { LoadMainRun(Write("starts.kvo", TwoStandingStarts())); }},
        {"a cut before the cursor",
         [this] {
             CursorTo(20);
             FNotices.Answers = {TAnswer::Yes};
             Key(Qt::Key_X, Qt::ShiftModifier);
             ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(0), 120) << "the cut was made";
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        OpenGraph();
        LoadMainRun(Write("drift.kvo", DriftCircle(140, 140)));
        KeySectorOne(30, 60);
        Item("DriftMode_Item")->trigger();
        TDriftResults *results = Tools().Results();
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(SectorCells(1, *results), "30 @ 60km/h / 0.80 / 60.00 / 7.90");

        c.Change();

        ASSERT_EQ(Tools().Results(), results);
        EXPECT_EQ(SectorCells(1, *results), " /  /  / ");
        Menu().Close();
        CloseFileRoutines();
    }
}

// The drift edition's source panel is only its group box wide: "Current File: 1h_100hz.kvo"
// was shortened beside toolbars that left a third of a 1,024-pixel window empty. A name takes
// the room the toolbars leave free; one longer than all of it is shortened, and no toolbar
// item goes behind ">>" for it.
TEST_F(DriftUnderTest, TheSourcePanelShowsTheFileNameWholeWhereTheWindowHasRoom)
{
    for (int language : {LanguageEnglish, LanguageFrench}) {
        SCOPED_TRACE(language);
        TRegistryRoutines::ReadWriteInteger(Sections::Options, u"Language", true, RegWrite,
                                            language);
        TearDown();
        Start(QStringLiteral("Tarvik Tools"));
        FMain->resize(1024, FMain->height());
        QCoreApplication::processEvents();
        auto *label =
            qobject_cast<TElidedLabel *>(FMain->findChild<QLabel *>(QStringLiteral("Source_Label")));
        ASSERT_NE(label, nullptr);
        const QString current = MainText("IDS_CURRENTFILE") + QLatin1Char(' ');

        FMain->ShowSourceFile(current + QStringLiteral("1h_100hz.kvo"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(label->Elided()) << label->ShownText().toStdString();

        FMain->ShowSourceFile(current + QString(80, QLatin1Char('x')) + QStringLiteral(".kvo"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(label->Elided());
        for (const char *bar : {"TBToolbar2", "TBToolbar4"}) {
            auto *more = FMain->findChild<QToolBar *>(QLatin1String(bar))
                             ->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
            EXPECT_TRUE(more == nullptr || !more->isVisible()) << bar;
        }
    }
    TRegistryRoutines::DeleteValue(Sections::Options, u"Language");
    SetLanguage(LanguageEnglish);
}

// On a 1,600-pixel main window every drift tool has its button on the toolbar, "Export
// Results" last, none behind the ">>" overflow; "Sectors" has no command of its own, so
// clicking the button opens its menu, as its arrow does.
TEST_F(DriftUnderTest, EveryToolFitsTheToolbarAndTheSectorsButtonOpensItsMenu)
{
    OpenGraph();
    LoadMainRun(Write("drift.kvo", DriftCircle(140, 140)));
    // As wide as the drift tools need (every item on the toolbar, none behind ">>").
    FMain->resize(1600, FMain->height());
    FMain->LinkNavigatorMenu(Menu().NavigatorMenu());
    QCoreApplication::processEvents();
    QMenu *sectors = Menu().NavigatorMenu()->findChild<QMenu *>(QStringLiteral("Sectors_SubMenu"));
    ASSERT_NE(sectors, nullptr);
    QToolButton *button = nullptr;
    for (QToolButton *b : FMain->findChildren<QToolButton *>())
        if (b->defaultAction() == sectors->menuAction() && b->isVisible())
            button = b;
    ASSERT_NE(button, nullptr);
    for (QAction *a : Menu().NavigatorMenu()->actions()) {
        if (!a->isVisible())
            continue;
        bool shown = false;
        for (QObject *o : a->associatedObjects())
            if (auto *w = qobject_cast<QToolButton *>(o); w && w->isVisible())
                shown = true;
        EXPECT_TRUE(shown || a->isSeparator()) << a->text().toStdString() << " behind >>";
    }
    bool opened = false;
    // The menu runs its own event loop while it is open; this looks and closes it.
    QTimer look;
    look.setSingleShot(true);
    QObject::connect(&look, &QTimer::timeout, sectors, [&] {
        opened = sectors->isVisible();
        sectors->close();
    });
    look.start(50);
    button->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened);
}

// Clear Results takes the report generator's run band off the chart with the results it marked.
TEST_F(DriftUnderTest, ClearResultsTakesTheRunBandOffTheChart)
{
    OpenGraph();
    LoadMainRun(Write("drift.kvo", DriftCircle(140, 140)));
    Menu().Chart()->SetRunBand(2.0, 5.0);
    ASSERT_TRUE(Menu().Chart()->RunBandVisible());
    Item("ClearResults_Item")->trigger();
    EXPECT_FALSE(Menu().Chart()->RunBandVisible());
}

// The replay goes by the time that has passed: a tick that comes late goes to the sample due,
// the samples passed on the way still count for the sectors, and the end of the run ends it.
TEST_F(DriftUnderTest, TheReplayKeepsItsPaceByTheTimePassed)
{
    OpenGraph();
    LoadMainRun(Write("drift.kvo", DriftCircle(140, 140)));
    TDriftTools &tools = Tools();
    int64_t now = 1000;
    tools.Clock = [&now] { return now; };
    Item("Replay5x")->trigger();
    Item("Replay_Item")->trigger();
    ASSERT_TRUE(tools.Replaying());
    now += 400; // 0.4 s at 10 Hz x 5: sample 20 is due
    tools.ReplayTick();
    EXPECT_EQ(tools.ReplaySample(), 21);
    EXPECT_NEAR(Menu().Chart()->CursorX(), Menu().Graph().TraceXAt(1, 20), 1e-9);
    tools.ReplayTick(); // early for the next sample: nothing moves
    EXPECT_EQ(tools.ReplaySample(), 21);
    // Twice as fast from here on: the sample reached, then 0.1 s is 2 more samples.
    Item("Replay2x")->trigger();
    now += 100;
    tools.ReplayTick();
    EXPECT_EQ(tools.ReplaySample(), 23);
    now += 60000;
    tools.ReplayTick();
    EXPECT_EQ(tools.ReplaySample(), 140) << "the last sample, not beyond";
    tools.ReplayTick();
    EXPECT_FALSE(tools.Replaying());
}

// A report section graphed as the main run numbers its samples from the section's start, while
// the replay walks the whole working copy: the samples a fast replay passes without drawing
// must be scored at the same main-run samples as those it draws, or the sector scores what
// lies a section's start further on (at 5x: "0 @ 60km/h", G 0.00, score 0.00).
TEST_F(DriftUnderTest, ReplayOfASectionMainRunScoresAsDriftModeDoes)
{
    OpenGraph();
    LoadMainRun(Write("drift.kvo", DriftCircle(400, 1000)));
    Menu().OpenAs = [] { return 1; };
    FMain->ShowGraphRun(100, 300, 1);
    QCoreApplication::processEvents();
    CloseFileRoutines();
    ASSERT_EQ(Menu().Graph().Run(1)->SampleCount, 201);
    // Sector 1 over main-run samples 60..80, working-copy samples 160..180.
    KeySectorOne(160, 180);
    ASSERT_TRUE(GlobalVariables->SectorTable[0].EndGate.IsSet());
    Item("DriftMode_Item")->trigger();
    ASSERT_NE(Tools().Results(), nullptr);
    const std::string driftMode = SectorCells(1, *Tools().Results());
    ASSERT_EQ(driftMode, "30 @ 60km/h / 0.80 / 60.00 / 7.90");

    TDriftTools &tools = Tools();
    int64_t now = 1000;
    tools.Clock = [&now] { return now; };
    const struct {
        const char *Speed;
        int TickMs; // 10 Hz: a sample a tick at 1x, ten at 5x
    } replays[] = {{"Replay1x", 100}, {"Replay5x", 200}};
    for (const auto &replay : replays) {
        SCOPED_TRACE(replay.Speed);
        tools.Results()->ClearResults();
        Item(replay.Speed)->trigger();
        Item("Replay_Item")->trigger();
        ASSERT_TRUE(tools.Replaying());
        for (int i = 0; i < 1000 && tools.Replaying(); ++i) {
            now += replay.TickMs;
            tools.ReplayTick();
        }
        ASSERT_FALSE(tools.Replaying());
        EXPECT_EQ(SectorCells(1, *tools.Results()), driftMode);
    }
}

// The report generator's replay moves the chart's cursor only at screen pace, but with the
// drift results open each replayed sample must still be scored, in order: a sector fed only the
// samples the cursor stopped at misses its gates or averages a filtered G that lags behind.
TEST_F(DriftUnderTest, ReportReplayScoresEverySample)
{
    OpenGraph();
    LoadMainRun(Write("drift.kvo", DriftCircle(140, 1000)));
    KeySectorOne(60, 80);
    Item("DriftMode_Item")->trigger();
    ASSERT_NE(Tools().Results(), nullptr);
    const std::string driftMode = SectorCells(1, *Tools().Results());
    ASSERT_EQ(driftMode, "30 @ 60km/h / 0.80 / 60.00 / 7.90");
    Tools().Results()->ClearResults();

    FMain->ppRepGen_ItemClick();
    QCoreApplication::processEvents();
    TRepGen *report = Report();
    ASSERT_NE(report, nullptr);
    report->StartTest(5);
    ASSERT_TRUE(report->Feed().Running());
    // The ticks by hand, far faster than the screen: the cursor skips most samples.
    for (int i = 0; i < 1000 && report->Feed().Running(); ++i)
        report->Feed().ReplayTick();
    ASSERT_FALSE(report->Feed().Running());
    EXPECT_EQ(SectorCells(1, *Tools().Results()), driftMode);
}

// A run round a circle that starts just past sector 1's start gate and ends just short of it
// never crosses that gate. Its first sample used to move from where the scoring last stood:
// from latitude 0 Drift Mode armed the sector there, and so did a replay from the end of the
// pass before it, each scoring a sector the car never entered.
TEST_F(DriftUnderTest, ALoopThatStartsJustPastTheStartGateNeverArmsIt)
{
    OpenGraph();
    // The 134th sample would stand on the start gate, a third of a sample short of the first.
    const std::vector<TDriftLine> lap = DriftCircle(134, 1000);
    LoadMainRun(Write("loop.kvo", std::vector<TDriftLine>(lap.begin(), lap.end() - 1)));
    // The reference point as an earlier file of the same circle left it (a load from the main
    // window keeps it): the first sample is then no longer where every offset is 0.
    TMathsFunctions(*GlobalVariables).SetLatLongReference(lap[50].Latitude, lap[50].Longitude);
    CursorTo(60);
    Key(Qt::Key_1, Qt::ShiftModifier);
    // As the chart keys a gate: through the position, square to the way from 10 samples back.
    GlobalVariables->SectorTable[0].StartGate = {lap[133].Longitude, lap[133].Latitude,
                                                 lap[123].Longitude, lap[123].Latitude};
    Item("DriftMode_Item")->trigger();
    TDriftResults *results = Tools().Results();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->Cell(1, 1).toStdString(), "No crossing");

    TDriftTools &tools = Tools();
    int64_t now = 1000;
    tools.Clock = [&now] { return now; };
    results->ClearResults();
    Item("Replay1x")->trigger();
    Item("Replay_Item")->trigger();
    for (int i = 0; i < 1000 && tools.Replaying(); ++i) {
        now += 100;
        tools.ReplayTick();
    }
    ASSERT_FALSE(tools.Replaying());
    EXPECT_EQ(SectorCells(1, *results), " /  /  / ");
}

// The report's replay and scan walk the working copy sample by sample and keep reading it while
// paused; a cut moves its samples under them. The replay would go on at its index in the moved
// samples (rows of another stretch written as normal results) or in arrays the cut freed. Every
// cut waits, with a reason, while the report holds the runs.
TEST_F(DriftUnderTest, CutsWaitWhileTheReportReplaysTheRuns)
{
    enum class TCut { Before, After, Between };
    struct TCase {
        const char *Name;
        TCut Cut;
        bool Paused;
    };
    const TCase cases[] = {
        {"cut before, replaying", TCut::Before, false},
        {"cut before, paused", TCut::Before, true},
        {"cut after, replaying", TCut::After, false},
        {"cut after, paused", TCut::After, true},
        {"cut between, replaying", TCut::Between, false},
        {"cut between, paused", TCut::Between, true},
    };
    OpenGraph();
    LoadMainRun(Write("starts.kvo", TwoStandingStarts()));
    Tools().AccelMenu()->actions()[1]->trigger(); // 0-100 km/h
    TRepGen *report = Report();
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !report->FileScanRunning(); }));
    const QStringList scanned = Rows();
    ASSERT_TRUE(scanned.last().startsWith("2|100.00|2.40|")) << "both starts timed";
    const int samples = GlobalVariables->FileData.GetSampleCount(0);
    const int mainRunSamples = Menu().Graph().Run(1)->SampleCount;

    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        report->findChild<QAction *>(QStringLiteral("Reset_Item"))->trigger();
        ASSERT_TRUE(WaitUntil([&] { return report->Feed().FilePosition() == 0; }));
        if (c.Cut == TCut::Between) {
            // Armed and started before the replay: only the end point comes during it.
            Key(Qt::Key_X);
            CursorTo(40);
            Key(Qt::Key_C);
        }
        report->findChild<QAction *>(QStringLiteral("TBItem5"))->trigger(); // 1 x Replay
        ASSERT_TRUE(WaitUntil([&] { return report->Feed().Running(); }));
        // Just before the second start, ticked by hand rather than at the log rate.
        while (report->Feed().Running() && report->Feed().FilePosition() < 120)
            report->Feed().ReplayTick();
        ASSERT_TRUE(report->Feed().Running());
        if (c.Paused) {
            report->findChild<QAction *>(QStringLiteral("Stop_Item"))->trigger();
            ASSERT_TRUE(WaitUntil([&] { return report->Paused(); }));
        }
        FNotices.Notices.clear();
        FNotices.Answers = {TAnswer::Yes, TAnswer::Yes};
        switch (c.Cut) {
        case TCut::Before:
            CursorTo(20);
            Key(Qt::Key_X, Qt::ShiftModifier);
            break;
        case TCut::After:
            CursorTo(150);
            Key(Qt::Key_X, Qt::ControlModifier);
            break;
        case TCut::Between:
            CursorTo(60);
            Key(Qt::Key_C);
            break;
        }
        EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(0), samples);
        EXPECT_EQ(Menu().Graph().Run(1)->SampleCount, mainRunSamples);
        EXPECT_TRUE(FNotices.Texts(TRecordingNotifier::TKind::Question).isEmpty())
            << "refused before the confirmation";
        EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Info).value(0),
                  "The runs are in use by a report test or a file operation: stop or reset it "
                  "before cutting");
        if (c.Paused) {
            report->findChild<QAction *>(QStringLiteral("Stop_Item"))->trigger();
            ASSERT_TRUE(WaitUntil([&] { return report->Feed().Running(); }));
        }
        while (report->Feed().Running())
            report->Feed().ReplayTick();
        EXPECT_EQ(Rows(), scanned);
    }
}

// The drift replay walks the working copy by its sample index too; after a cut that index
// names another sample, and the replay would score across the seam as if the car had jumped.
TEST_F(DriftUnderTest, ACutEndsTheDriftReplay)
{
    OpenGraph();
    LoadMainRun(Write("drift.kvo", DriftCircle(140, 140)));
    TDriftTools &tools = Tools();
    // The replay's clock stands still once its first sample is shown: a tick on a busy machine
    // would otherwise move the cursor off the sample the cut is made at.
    int64_t now = 1000;
    tools.Clock = [&now] { return now; };
    Item("Replay_Item")->trigger();
    ASSERT_TRUE(tools.Replaying());
    tools.ReplayTick();
    CursorTo(30);
    FNotices.Answers = {TAnswer::Yes};
    Key(Qt::Key_X, Qt::ShiftModifier);
    ASSERT_EQ(GlobalVariables->FileData.GetSampleCount(0), 110) << "the cut was made";
    EXPECT_FALSE(tools.Replaying());
    EXPECT_FALSE(tools.Timer().isActive());
}
