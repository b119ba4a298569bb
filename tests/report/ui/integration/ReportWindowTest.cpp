// The report generator as the user meets it: a loaded file, the window opened from the main
// window, a test scanned through the function keys, a GRAPH cell that opens the graph module on
// its section, and the results saved and read back.
#include "../ReportUiFixture.h"
#include "ShownCaption.h"

#include "StreamGenerator.h"
#include "core/settings/RegistryRoutines.h"
#include "graph/model/GraphCuts.h"
#include "link/LiveValues.h"
#include "link/StreamReceiver.h"
#include "link/UsbDetection.h"
#include "link/ui/DeviceLinkSetup.h"
#include "live/ui/TelemetryLink.h"
#include "platform/MessageHub.h"
#include "platform/ProgramModules.h"
#include "platform/SaveFile.h"
#include "platform/SettingsStore.h"
#include "platform/Translations.h"
#include "report/ReportTexts.h"
#include "report/ResultFiles.h"
#include "report/testfile/ReportTestFile.h"
#include "report/ui/ColumnSetupForm.h"
#include "report/ui/PickTest.h"
#include "report/ui/PresetTests.h"
#include "report/ui/RepGenSetup.h"

#include "platform/widgets/NumericalEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <algorithm>
#include <cerrno>
#include <numeric>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QTimer>

namespace
{
QList<QStringList> ReadWorkbook(const QString &name)
{
    QString python =
        QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    const char *script = R"(import json, sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(json.dumps([[str(int(c.value)) if c.ctype == xlrd.XL_CELL_BOOLEAN else c.value
                   for c in s.row(r)] for r in range(s.nrows)]))
)";
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), name});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return {};
    }
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &v : row.toArray())
            cells << v.toString();
        rows << cells;
    }
    return rows;
}

// The lines of the window's results saved as CSV to `path`.
QStringList SavedCsv(TRepGen &window, const QString &path)
{
    EXPECT_TRUE(window.SaveResultsTo(path, TResultFormat::Csv));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The disk the result files go to, failing every sync (an I/O error known only at the commit,
// which no permission setting can stand for when the tests run as root); put back when done.
struct TFailingDisk {
    TFailingDisk() { TSaveFile::SetSync(&Fail); }
    ~TFailingDisk() { TSaveFile::SetSync(nullptr); }
    TFailingDisk(const TFailingDisk &) = delete;
    TFailingDisk &operator=(const TFailingDisk &) = delete;
    static int Fail(int)
    {
        errno = EIO;
        return -1;
    }
};
} // namespace

TEST_F(ReportWindowFixture, ScanGraphTheSecondRunAndSaveAsWorkbook)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr) << "the Report Generator item opens the window";
    ASSERT_TRUE(window->isVisible());
    AccelerationTest();

    QLineEdit elsewhere; // the function keys work from any widget of the program
    Press(elsewhere, Qt::Key_F2);
    ASSERT_TRUE(WaitFor([&] { return Rows().size() >= 2 && !window->FileScanRunning(); }));
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 2) << rows.join('\n').toStdString();
    EXPECT_EQ(rows[0].toStdString(), "Speed End|1|4.90||GRAPH");
    EXPECT_EQ(rows[1].toStdString(), "Speed End|2|2.40||GRAPH");

    // GRAPH on the second run: the graph module shows that run's samples.
    const TResultTable &t = window->Engine().Table;
    int second = -1;
    for (int r = 1; r < t.RowCount(); ++r)
        if (t.Text(1, r) == QLatin1String("2"))
            second = r;
    ASSERT_GT(second, 0);
    window->ClickCell(second, 4);
    ASSERT_EQ(Graph.Sections.size(), 1u);
    const TRecordingGraph::TSection &s = Graph.Sections[0];
    EXPECT_EQ(s.Run, 2);
    const std::vector<double> speeds = TwoAccelerationsAndBrakeStops();
    EXPECT_GE(speeds[static_cast<size_t>(s.End)], 100.0);
    EXPECT_LT(speeds[static_cast<size_t>(s.End) - 1], 100.0);
    EXPECT_EQ(speeds[static_cast<size_t>(s.Start) - 1], 0.0) << "the test starts from standstill";
    EXPECT_GT(speeds[static_cast<size_t>(s.Start)], 0.0);
    EXPECT_GT(s.Start, 100) << "not the first run's start";

    // Another cell of the row shows the test as a band on the chart.
    window->ClickCell(second, 2);
    ASSERT_EQ(Graph.Bands.size(), 1u);
    EXPECT_EQ(Graph.Bands[0], std::make_pair(s.Start, s.End));
    // Once the graph's main run is a section of the file, the rows show no band there.
    window->ForgetTestBands();
    window->ClickCell(second, 2);
    EXPECT_EQ(Graph.Bands.size(), 1u);

    // Saved as a workbook (the extension follows the format) and read back.
    UseProgramModuleFolders(ProgramModuleFolders(QStringLiteral(DAXO_MODULE_DIR)));
    const bool saved =
        window->SaveResultsTo(Dir.filePath(QStringLiteral("results.txt")), TResultFormat::Xls);
    UseProgramModuleFolders({});
    ASSERT_TRUE(saved);
    const QList<QStringList> book = ReadWorkbook(Dir.filePath(QStringLiteral("results.xls")));
    ASSERT_EQ(book.size(), 3);
    EXPECT_EQ(book[0], (QStringList{"Description", "Run", "Time", "Use", "Graph"}));
    EXPECT_EQ(book[1], (QStringList{"Speed End", "1", "4.90", "1", "GRAPH"}));
    EXPECT_EQ(book[2], (QStringList{"Speed End", "2", "2.40", "1", "GRAPH"}));
}

TEST_F(ReportWindowFixture, FunctionKeysOfTheMainWindowReachTheReportWindow)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    AccelerationTest();
    QLineEdit elsewhere;
    Press(elsewhere, Qt::Key_F2);
    ASSERT_TRUE(WaitFor([&] { return Rows().size() == 2; }));
    Press(elsewhere, Qt::Key_F7);
    EXPECT_TRUE(Rows().isEmpty()) << "F7 resets the report";

    // The replay items post F2 with their factor; F3 pauses and resumes with the same factor.
    window->findChild<QAction *>(QStringLiteral("TBItem4"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return window->Feed().FilePosition() > 0; }));
    EXPECT_EQ(window->ReplayFactor(), 2);
    window->findChild<QAction *>(QStringLiteral("Stop_Item"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return !window->Feed().Running(); }));
    EXPECT_TRUE(window->Paused());
    const int position = window->Feed().FilePosition();
    EXPECT_GT(position, 0);
    Press(elsewhere, Qt::Key_F2); // F2 while paused resumes
    ASSERT_TRUE(WaitFor([&] { return window->Feed().Running(); }));
    EXPECT_FALSE(window->Paused());
    EXPECT_EQ(window->ReplayFactor(), 2);
    EXPECT_GE(window->Feed().FilePosition(), position) << "resumed, not restarted";
}

TEST_F(ReportWindowFixture, TheGraphCursorFollowsAReplayToItsLastSample)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    AccelerationTest();
    window->findChild<QAction *>(QStringLiteral("TBItem5"))->trigger(); // 1x
    ASSERT_TRUE(WaitFor([&] { return window->Feed().Running(); }));
    // The ticks by hand, faster than the screen: the cursor keeps up at screen pace only. The
    // replay's own timer may have fed the first samples while the test waited for it to start.
    std::vector<int> fed(size_t(window->Feed().FilePosition())); // the samples fed so far
    std::iota(fed.begin(), fed.end(), 0);
    while (window->Feed().Running()) {
        const int at = window->Feed().FilePosition();
        window->Feed().ReplayTick();
        if (window->Feed().FilePosition() > at)
            fed.push_back(at);
    }
    ASSERT_GT(fed.size(), 100u);
    const int last = fed.back();
    ASSERT_FALSE(Graph.Cursor.empty());
    EXPECT_EQ(Graph.Cursor.back(), last) << "the replay's end leaves the cursor on its last sample";
    EXPECT_TRUE(std::is_sorted(Graph.Cursor.begin(), Graph.Cursor.end()));
    EXPECT_LE(Graph.Cursor.size(), size_t(last) + 2);
    // What scores sample by sample on the graph's side hears of each one once, in order.
    EXPECT_EQ(Graph.Replayed, fed);
}

// A file handed over while the report reads the loaded file, in a scan, a replay or a paused
// replay, waits for the run to end: the rows are those of the file the run started on, and the
// handed-over file opens once the run has ended (a paused one, once it is reset).
TEST_F(ReportWindowFixture, AFileHandedOverDuringAFileRunOpensOnceTheRunHasEnded)
{
    // Long enough for the scan to let events through before its end.
    std::vector<double> speeds;
    for (int k = 0; k < 3; ++k) {
        const std::vector<double> one = TwoAccelerationsAndBrakeStops();
        speeds.insert(speeds.end(), one.begin(), one.end());
    }
    ASSERT_FALSE(WriteKvoFile(DataFile, speeds).isEmpty());
    const QString other =
        WriteKvoFile(Dir.filePath(QStringLiteral("short.kvo")), std::vector<double>(30, 50.0));
    ASSERT_FALSE(other.isEmpty());
    // No graph module: the hand-over's load goes to the file routines.
    Services().Graph.Menu = nullptr;
    auto slot0 = [] {
        QString name;
        GlobalVariables->FileData.GetFileName(0, name);
        return QFileInfo(name).fileName().toStdString();
    };
    LoadIntoReport();
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    AccelerationTest();
    window->StartTest(0);
    ASSERT_TRUE(WaitFor([&] { return !window->FileScanRunning(); }));
    const QStringList expected = Rows();
    ASSERT_EQ(expected.size(), 6);

    enum class TWay { Scan, Replay, PausedReplay };
    for (const TWay way : {TWay::Scan, TWay::Replay, TWay::PausedReplay}) {
        SCOPED_TRACE(static_cast<int>(way));
        LoadIntoReport();
        ASSERT_EQ(slot0(), "runs.kvo");
        window->Reset();
        AccelerationTest();
        bool handedOver = false;
        auto handOver = [&] {
            Main->OpenHandedOverFile(other);
            handedOver = true;
        };
        if (way == TWay::Scan) {
            QTimer::singleShot(0, window, handOver);
            window->StartTest(0);
            EXPECT_TRUE(handedOver) << "the scan let the hand-over in";
        } else {
            window->findChild<QAction *>(QStringLiteral("TBItem5"))->trigger(); // 1x
            ASSERT_TRUE(WaitFor([&] { return window->Feed().Running(); }));
            QLineEdit elsewhere;
            if (way == TWay::PausedReplay) {
                window->findChild<QAction *>(QStringLiteral("Stop_Item"))->trigger();
                ASSERT_TRUE(WaitFor([&] { return !window->Feed().Running(); }));
            }
            handOver();
            // Past a few of the hand-over's retries.
            WaitFor([] { return false; }, 700);
            EXPECT_EQ(slot0(), "runs.kvo");
            if (way == TWay::PausedReplay) {
                Press(elsewhere, Qt::Key_F2);
                ASSERT_TRUE(WaitFor([&] { return window->Feed().Running(); }));
            }
            while (window->Feed().Running())
                window->Feed().ReplayTick();
        }
        EXPECT_EQ(Rows(), expected);
        ASSERT_TRUE(WaitFor([&] { return slot0() == "short.kvo"; }));
        CloseFileRoutines();
    }

    // A paused run holds the file it reads until it is reset.
    LoadIntoReport();
    window->Reset();
    AccelerationTest();
    window->findChild<QAction *>(QStringLiteral("TBItem5"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return window->Feed().Running(); }));
    window->findChild<QAction *>(QStringLiteral("Stop_Item"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return !window->Feed().Running(); }));
    Main->OpenHandedOverFile(other);
    WaitFor([] { return false; }, 700);
    EXPECT_EQ(slot0(), "runs.kvo");
    window->Reset();
    EXPECT_TRUE(WaitFor([&] { return slot0() == "short.kvo"; }));
}

// The file's centre-line deviation is measured against the deviation heading the user applied,
// whenever it was applied: the file is driven due east (heading 90) throughout, so against 90
// it stays on the line, against 0 it drifts left by the distance driven and against 180 right.
TEST_F(ReportWindowFixture, AScanMeasuresTheDeviationAgainstTheAppliedHeading)
{
    struct TRestoreHeading {
        double Kept = GlobalVariables->DeviationHeading;
        ~TRestoreHeading()
        {
            if (GlobalVariables)
                GlobalVariables->DeviationHeading = Kept;
        }
    } restore;
    LoadIntoReport();
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    AccelerationTest();
    TResultTable &t = window->Engine().Table;
    t.Columns[3].ColType = 28; // deviation, m
    t.Columns[4].ColType = 2;  // the test's distance, m

    struct TCase {
        double Heading;
        double Side; // deviation over distance: -1 left of the line, +1 right
    };
    // Each heading applied with the window open, after a scan against another.
    const TCase cases[] = {{0.0, -1.0}, {90.0, 0.0}, {180.0, 1.0}, {90.0, 0.0}};
    QLineEdit elsewhere;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Heading);
        Press(elsewhere, Qt::Key_F7);
        ASSERT_TRUE(Rows().isEmpty());
        GlobalVariables->DeviationHeading = c.Heading;
        Press(elsewhere, Qt::Key_F2);
        ASSERT_TRUE(WaitFor([&] { return Rows().size() >= 2 && !window->FileScanRunning(); }));
        const QStringList rows = Rows();
        ASSERT_EQ(rows.size(), 2) << rows.join('\n').toStdString();
        for (const QString &row : rows) {
            const QStringList cells = row.split(QLatin1Char('|'));
            ASSERT_EQ(cells.size(), 5) << row.toStdString();
            const double distance = cells[4].toDouble();
            ASSERT_GT(distance, 30.0) << row.toStdString();
            if (c.Side == 0.0) {
                EXPECT_EQ(cells[3].toStdString(), "0.00") << row.toStdString();
            } else {
                // Each step goes by the previous sample's speed: close to the distance, not it.
                EXPECT_NEAR(cells[3].toDouble(), c.Side * distance, distance * 0.1)
                    << row.toStdString();
            }
        }
    }
}

TEST_F(ReportWindowFixture, ScanWithoutAFileAsksForOne)
{
    TRecordingNotifier notices;
    const TNotifierScope scope(notices);
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    window->findChild<QAction *>(QStringLiteral("Start_Item"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return !notices.Notices.isEmpty(); }));
    EXPECT_EQ(notices.Texts(TRecordingNotifier::TKind::Info),
              QStringList{QStringLiteral("Please load a file")});
    EXPECT_FALSE(window->findChild<QAction *>(QStringLiteral("Start_Item"))->isChecked());
}

namespace
{
// Autosave on, to "auto-1.csv" in `dir`, CSV.
TAutoSave &AutoSaveAsCsv(TReportGeneratorState &state, const QTemporaryDir &dir,
                         bool newFilePerTest)
{
    TAutoSave &save = state.Conditions.AutoSave;
    save.Enabled = true;
    save.BaseName = dir.filePath(QStringLiteral("auto"));
    save.Extension = QStringLiteral(".csv");
    save.Format = 1;
    save.FileIndex = 1;
    state.Conditions.NewFilePerTest = newFilePerTest;
    return save;
}
} // namespace

TEST_F(ReportWindowFixture, ResultFilesNeverReplaceAFileSilently)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    AccelerationTest();
    // Autosave, a new file per test, whose first name is taken already.
    AutoSaveAsCsv(*State, Dir, true);
    QFile taken(Dir.filePath(QStringLiteral("auto-1.csv")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("keep");
    taken.close();

    window->StartTest(0);
    ASSERT_TRUE(WaitFor([&] { return !window->FileScanRunning(); }));
    QFile first(Dir.filePath(QStringLiteral("auto-1.csv")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("keep"));
    EXPECT_TRUE(QFileInfo::exists(Dir.filePath(QStringLiteral("auto-2.csv"))));
    EXPECT_TRUE(QFileInfo::exists(Dir.filePath(QStringLiteral("auto-3.csv"))));

    // Saving by hand over an existing file asks; No keeps it, Yes replaces it.
    TRecordingNotifier notices;
    const TNotifierScope scope(notices);
    notices.Answers = {TAnswer::No, TAnswer::Yes};
    const QString name = Dir.filePath(QStringLiteral("auto-1.csv"));
    EXPECT_FALSE(window->SaveResultsTo(name, TResultFormat::Csv));
    first.seek(0);
    EXPECT_EQ(first.readAll(), QByteArray("keep"));
    EXPECT_TRUE(window->SaveResultsTo(name, TResultFormat::Csv));
    first.close();
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_NE(first.readAll(), QByteArray("keep"));
    EXPECT_EQ(notices.Texts(TRecordingNotifier::TKind::Question).size(), 2);
}

// One autosave file is rewritten after every test so it holds the grid's tests so far. Once a
// Reset has emptied the grid, that file holds results the grid no longer has: the next run's
// autosave goes to the next free index instead of replacing it with the new tests alone.
TEST_F(ReportWindowFixture, AutoSaveAfterAResetKeepsTheEarlierFile)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    AccelerationTest();
    TAutoSave &save = AutoSaveAsCsv(*State, Dir, false);
    auto contents = [&](const char *name) {
        QFile file(Dir.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray endLabel = ReportText("IDS_SPEED_END").toUtf8();

    window->StartTest(0);
    ASSERT_TRUE(WaitFor([&] { return !window->FileScanRunning(); }));
    ASSERT_EQ(Rows().size(), 2);
    const QByteArray firstRun = contents("auto-1.csv");
    ASSERT_EQ(firstRun.count(endLabel), 2) << firstRun.toStdString();

    window->Reset();
    ASSERT_TRUE(Rows().isEmpty());
    State->Conditions.EndSpeed = 50; // other times, so a rewrite would show
    window->StartTest(0);
    ASSERT_TRUE(WaitFor([&] { return !window->FileScanRunning(); }));
    EXPECT_EQ(contents("auto-1.csv").toStdString(), firstRun.toStdString());
    const QByteArray secondRun = contents("auto-2.csv");
    EXPECT_EQ(secondRun.count(endLabel), 2) << secondRun.toStdString();
    EXPECT_EQ(save.FileIndex, 2);
}

// An autosave that could not be written is an error the user must act on: the box names the
// file that was really tried (the next free index when the first name is another session's
// file, never touched) with the system's reason, and the results stay in the grid.
TEST_F(ReportWindowFixture, AFailedAutoSaveNamesTheFileTriedAndWhy)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    AccelerationTest();
    AutoSaveAsCsv(*State, Dir, true);
    const QString taken = Dir.filePath(QStringLiteral("auto-1.csv"));
    {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }

    TRecordingNotifier notices;
    const TNotifierScope scope(notices);
    {
        const TFailingDisk disk;
        window->StartTest(0);
        ASSERT_TRUE(WaitFor([&] { return !window->FileScanRunning(); }));
    }
    const QString tried = Dir.filePath(QStringLiteral("auto-2.csv"));
    const QStringList errors = notices.Texts(TRecordingNotifier::TKind::Error);
    ASSERT_FALSE(errors.isEmpty());
    for (const QString &error : errors) {
        const QStringList lines = error.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << error.toStdString();
        EXPECT_EQ(lines[0], ReportText("IDS_CANTCREATE") + QLatin1Char(' ') + tried);
        EXPECT_EQ(lines[1], qt_error_string(EIO));
    }
    EXPECT_TRUE(notices.Texts(TRecordingNotifier::TKind::Info).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(tried));
    QFile first(taken);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("keep"));
    EXPECT_EQ(Rows().size(), 2) << "the results stay for a later save";
}

TEST_F(ReportWindowFixture, ResultsPrintToPdf)
{
    TRepGen *window = ScannedAccelerationTest();
    ASSERT_NE(window, nullptr);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = Dir.filePath(QStringLiteral("results.pdf"));
    printer.setOutputFileName(pdf);
    window->PrintTo(printer);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
}

TEST_F(ReportWindowFixture, UntickedRowsHideAndShowInTheView)
{
    TRepGen *window = ScannedAccelerationTest();
    ASSERT_NE(window, nullptr);
    TResultGridModel &model = window->Model();
    const int rowsBefore = model.rowCount();
    const TResultTable &t = window->Engine().Table;
    int first = -1;
    for (int r = 1; r < t.RowCount() && first < 0; ++r)
        if (t.Cell(3, r).Kind == TCellKind::UseBox)
            first = r;
    ASSERT_GT(first, 0);
    // The use box is a check box of the view.
    const QModelIndex box = model.index(model.ModelRow(first), 3);
    EXPECT_EQ(box.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    ASSERT_TRUE(model.setData(box, Qt::Unchecked, Qt::CheckStateRole));
    window->HideRows_ItemClick();
    EXPECT_EQ(model.rowCount(), rowsBefore - 1);
    EXPECT_EQ(model.ModelRow(first), -1);
    window->UnHideRows_ItemClick();
    EXPECT_EQ(model.rowCount(), rowsBefore);
    EXPECT_EQ(model.index(model.ModelRow(first), 3).data(Qt::CheckStateRole).toInt(),
              Qt::Unchecked);
}

TEST_F(ReportWindowFixture, HiddenRowsStayOutOfTheSavedFileAndTheCopy)
{
    TRepGen *window = ScannedAccelerationTest();
    ASSERT_NE(window, nullptr);
    TResultGridModel &model = window->Model();
    const TResultTable &t = window->Engine().Table;
    // Run 2 unticked: the copy below spans it, from run 1 down to the empty rows.
    int second = -1;
    for (int r = 1, boxes = 0; r < t.RowCount() && second < 0; ++r)
        if (t.Cell(3, r).Kind == TCellKind::UseBox && ++boxes == 2)
            second = r;
    ASSERT_GT(second, 0);
    ASSERT_TRUE(
        model.setData(model.index(model.ModelRow(second), 3), Qt::Unchecked, Qt::CheckStateRole));

    const auto saved = [&](const QString &name) { return SavedCsv(*window, Dir.filePath(name)); };
    // The whole grid selected and copied with Ctrl+C, as lines of its first three columns.
    const auto copied = [&] {
        QTableView *view = window->GridView();
        view->selectionModel()->select(
            QItemSelection(model.index(0, 0), model.index(model.rowCount() - 1, 2)),
            QItemSelectionModel::ClearAndSelect);
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
        QApplication::sendEvent(view, &copy);
        QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
        lines.removeAll(QStringLiteral("\t\t"));
        return lines;
    };
    const QString header = QStringLiteral("Description,Run,Time,Use,Graph");
    const QString run1 = QStringLiteral("Speed End,1,4.90,[x],GRAPH");
    const QString run2 = QStringLiteral("Speed End,2,2.40,[ ],GRAPH");
    EXPECT_EQ(saved(QStringLiteral("all.csv")).join('\n').toStdString(),
              QStringList({header, run1, run2}).join('\n').toStdString());
    EXPECT_EQ(copied().join('\n').toStdString(), "Speed End\t1\t4.90\nSpeed End\t2\t2.40");

    window->HideRows_ItemClick();
    EXPECT_EQ(saved(QStringLiteral("shown.csv")).join('\n').toStdString(),
              QStringList({header, run1}).join('\n').toStdString());
    EXPECT_EQ(copied().join('\n').toStdString(), "Speed End\t1\t4.90");
}

// Deleting a row moves the rows below it up; the hidden ones stay hidden and the shown ones
// shown, on screen as in the saved file.
TEST_F(ReportWindowFixture, DeletingARowWhileRowsAreHiddenKeepsTheShownRows)
{
    TRepGen *window = ScannedAccelerationTest();
    ASSERT_NE(window, nullptr);
    TResultGridModel &model = window->Model();
    const TResultTable &t = window->Engine().Table;
    std::vector<int> runs; // the table rows of runs 1 and 2
    for (int r = 1; r < t.RowCount() && runs.size() < 2; ++r)
        if (t.Cell(3, r).Kind == TCellKind::UseBox)
            runs.push_back(r);
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_TRUE(
        model.setData(model.index(model.ModelRow(runs[1]), 3), Qt::Unchecked, Qt::CheckStateRole));
    window->HideRows_ItemClick();
    ASSERT_EQ(model.ModelRow(runs[1]), -1);

    window->RowCommand(QStringLiteral("DeleteRow_Item"), runs[0], 0);
    // Run 2 now stands in run 1's row, still out of sight; the row below it is shown.
    EXPECT_EQ(t.Text(1, runs[0]).toStdString(), "2");
    EXPECT_EQ(model.ModelRow(runs[0]), -1);
    EXPECT_GE(model.ModelRow(runs[1]), 0);
    const QString header = QStringLiteral("Description,Run,Time,Use,Graph");
    EXPECT_EQ(SavedCsv(*window, Dir.filePath(QStringLiteral("shown.csv"))).join('\n').toStdString(),
              header.toStdString());

    window->UnHideRows_ItemClick();
    EXPECT_EQ(SavedCsv(*window, Dir.filePath(QStringLiteral("all.csv"))).join('\n').toStdString(),
              QStringList({header, QStringLiteral("Speed End,2,2.40,[ ],GRAPH")})
                  .join('\n')
                  .toStdString());
}

TEST_F(ReportWindowFixture, TheSetUpDialogMarksTheTestModifiedAndResizesTheGrid)
{
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    const QString caption = window->windowTitle();
    window->SetupDialogHook = [](TRepGenSetup &setup) {
        setup.SetControlText("EndSpeedEdit", QStringLiteral("60"));
        setup.SetControlText("commentsSize", QStringLiteral("2"));
        setup.findChild<QLineEdit *>(QStringLiteral("RowCount_Edit"))->setText("250");
        setup.Apply_ItemClick();
    };
    window->TestSetup_ItemClick();
    EXPECT_EQ(State->Conditions.EndSpeed, 60.0);
    EXPECT_EQ(window->windowTitle(), caption + QStringLiteral(" (modified)"));
    EXPECT_EQ(window->Engine().Table.RowCount(), 250);
    EXPECT_EQ(window->Model().rowCount(), 249);
    // The two comment rows read across ten columns; results start below them.
    EXPECT_EQ(window->GridView()->columnSpan(0, 0), 10);
    EXPECT_EQ(window->GridView()->columnSpan(1, 0), 10);
    EXPECT_EQ(window->GridView()->columnSpan(2, 0), 1);
    EXPECT_EQ(window->Engine().Table.Row, 3);

    // Closed without Apply: nothing changes.
    window->SetupDialogHook = [](TRepGenSetup &setup) {
        setup.SetControlText("EndSpeedEdit", QStringLiteral("70"));
        setup.reject();
    };
    window->TestSetup_ItemClick();
    EXPECT_EQ(State->Conditions.EndSpeed, 60.0);
}

// A row count or comment rows changed in the set-up lay the report out anew, which would clear
// the results it holds: the user is asked first, as for a loaded test of another layout. "No"
// clears them, "Yes" once they are saved; "Cancel", or nobody to answer, keeps them, with the
// comment rows they were written under and a grid at least as long as the rows written.
TEST_F(ReportWindowFixture, ASetUpOfAnotherLayoutAsksBeforeItClearsTheResults)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    AccelerationTest();
    const TResultTable &t = window->Engine().Table;
    const int rowCount = 1000;
    const QString saved = Dir.filePath(QStringLiteral("kept.csv"));
    const auto setUp = [window](int rows, int commentRows) {
        window->SetupDialogHook = [rows, commentRows](TRepGenSetup &setup) {
            setup.findChild<QLineEdit *>(QStringLiteral("RowCount_Edit"))
                ->setText(QString::number(rows));
            setup.SetControlText("commentsSize", QString::number(commentRows));
            setup.Apply_ItemClick();
        };
        window->TestSetup_ItemClick();
    };
    struct TCase {
        const char *Name;
        int Rows, CommentRows;
        QList<TAnswer> Answers;
        QString SaveTo;
        bool Cleared;
    };
    const TCase cases[] = {
        {"more rows, No", rowCount + 500, 0, {TAnswer::No}, {}, true},
        {"more rows, Cancel", rowCount + 500, 0, {TAnswer::Cancel}, {}, false},
        {"more rows, Yes", rowCount + 500, 0, {TAnswer::Yes}, saved, true},
        {"comment rows, No", rowCount, 2, {TAnswer::No}, {}, true},
        {"comment rows, Cancel", rowCount, 2, {TAnswer::Cancel}, {}, false},
        {"comment rows, nobody to answer", rowCount, 2, {}, {}, false},
    };
    State->ChooseResultFormat = [] { return 2; }; // CSV
    State->ChooseResultFile = [&saved](TResultFormat) { return saved; };
    for (const TCase &k : cases) {
        {
            // The report as the scan leaves it, under the first layout.
            TRecordingNotifier quiet;
            const TNotifierScope scope(quiet);
            window->Reset();
            setUp(rowCount, 0);
            ASSERT_TRUE(quiet.Texts(TRecordingNotifier::TKind::Question).isEmpty())
                << k.Name << ": an empty report changes without a question";
            window->StartTest(0);
            ASSERT_TRUE(WaitFor([&] { return Rows().size() == 2 && !window->FileScanRunning(); }))
                << k.Name;
        }
        const QStringList before = Rows();
        QFile::remove(saved);
        TRecordingNotifier notices;
        notices.Answers = k.Answers;
        const TNotifierScope scope(notices);
        setUp(k.Rows, k.CommentRows);
        const QStringList asked = notices.Texts(TRecordingNotifier::TKind::Question);
        ASSERT_EQ(asked.size(), 1) << k.Name;
        EXPECT_TRUE(asked[0].startsWith(
            QLatin1String("The new row count or comment rows clear the results in the report.")))
            << asked[0].toStdString();
        if (k.Cleared) {
            EXPECT_TRUE(Rows().isEmpty()) << k.Name;
            EXPECT_EQ(State->Conditions.CommentRows, k.CommentRows) << k.Name;
            EXPECT_EQ(t.RowCount(), k.Rows) << k.Name;
            EXPECT_EQ(t.Row, k.CommentRows + 1) << k.Name << ": results start below the comments";
        } else {
            EXPECT_EQ(Rows(), before) << k.Name;
            EXPECT_EQ(State->Conditions.CommentRows, 0) << k.Name;
            EXPECT_GE(t.RowCount(), k.Rows) << k.Name;
        }
        EXPECT_EQ(QFile::exists(saved), !k.SaveTo.isEmpty()) << k.Name;
    }
    State->ChooseResultFormat = nullptr;
    State->ChooseResultFile = nullptr;
}

TEST_F(ReportWindowFixture, TheSetUpDialogNamesTheChosenUnitsAndTheTimingLines)
{
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    TUnitsOfMeasurement &units = State->Model.UnitsOfMeasurement;
    TSplitRecord &line = State->Model.SplitInfo.StartFinish;
    struct TModelBack {
        TUnitsOfMeasurement &Units;
        TSplitRecord &Line;
        TUnitsOfMeasurement WasUnits = Units;
        TSplitRecord WasLine = Line;
        ~TModelBack()
        {
            Units = WasUnits;
            Line = WasLine;
        }
    } back{units, line};
    units.SetSpeedUnit(SpeedMph);
    units.SetDistanceUnit(DistanceFeet);
    line.Long1 = -1.25;
    line.Lat1 = 52.5;
    QString speed, distance, memo;
    window->SetupDialogHook = [&](TRepGenSetup &setup) {
        if (const QLabel *label = setup.UnitLabel(QStringLiteral("StartSpeedEdit")))
            speed = label->text();
        if (const QLabel *label = setup.UnitLabel(QStringLiteral("EndDistanceEdit")))
            distance = label->text();
        if (const auto *edit = setup.findChild<QLineEdit *>(QStringLiteral("startfinishstartmemo")))
            memo = edit->text();
        setup.reject();
    };
    window->TestSetup_ItemClick();
    EXPECT_EQ(speed.toStdString(), "mph");
    EXPECT_EQ(distance.toStdString(), "feet");
    EXPECT_EQ(memo.toStdString(), "-1.25 : 52.5");
}

TEST_F(ReportWindowFixture, AnAccelerationUnitChosenInTheSetUpRetitlesItsColumnsAtOnce)
{
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    TResultTable &t = window->Engine().Table;
    t.Columns[3].ColType = 12;
    t.SetText(3, 0, QStringLiteral("Longacc(g)"));
    t.Columns[4].ColType = 26;
    t.SetText(4, 0, QStringLiteral("Avg Longacc(g)"));
    window->SetupDialogHook = [](TRepGenSetup &setup) {
        setup.SetControlText("Accelunitgroup", QStringLiteral("1"));
        setup.Apply_ItemClick();
    };
    window->TestSetup_ItemClick();
    ASSERT_EQ(State->Conditions.AccelUnits, 1);
    // The next values are written in m/s²: the headers above them say so before any is.
    EXPECT_EQ(t.Text(3, 0), QStringLiteral("Longacc(m/s²)"));
    EXPECT_EQ(t.Text(4, 0), QStringLiteral("Avg Longacc(m/s²)"));
}

TEST_F(ReportWindowFixture, ABatchOfThreeFilesGivesTheRunsOfEachWithItsFileName)
{
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    AccelerationTest();
    // A file-name column written on the end rows.
    TResultTable &t = window->Engine().Table;
    t.Columns[5].ColType = 33;
    t.Columns[5].UserTextFlags = 2;
    t.SetText(5, 0, QStringLiteral("File"));
    QStringList files;
    for (const char *name : {"first.kvo", "second.kvo", "third.kvo"})
        files << WriteKvoFile(Dir.filePath(QLatin1String(name)), TwoAccelerationsAndBrakeStops());
    window->BatchRunFiles(files);
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 6) << rows.join('\n').toStdString();
    // Loaded from the last chosen to the first.
    const char *expected[] = {"third", "third", "second", "second", "first", "first"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[i].section('|', 5, 5).toStdString(), expected[i]) << i;
        EXPECT_EQ(rows[i].section('|', 1, 1), QString::number(i % 2 + 1)) << i;
    }
    // Each file's runs have use boxes of their own.
    std::vector<int> boxRows;
    for (int r = 1; r < t.RowCount(); ++r)
        if (t.Cell(3, r).Kind == TCellKind::UseBox)
            boxRows.push_back(r);
    ASSERT_EQ(boxRows.size(), 6u);
    window->Grid().SetUseBox(boxRows[2], false);
    for (size_t i = 0; i < boxRows.size(); ++i)
        EXPECT_EQ(window->Grid().UseBoxChecked(boxRows[i]), i != 2) << i;
}

TEST_F(ReportWindowFixture, AHeaderClickSetsTheColumnUp)
{
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    const QString caption = window->windowTitle();
    window->ColumnDialogHook = [](TColumnSetupForm &form) {
        form.ParameterListBox->setCurrentIndex(4); // speed
        form.StatBoxes[TColumnSetup::Max]->setChecked(true);
        form.StatBoxes[TColumnSetup::ColAvg]->setChecked(true);
        form.MultiplierEdit->setText(QStringLiteral("2"));
        form.Collect();
        form.accept();
    };
    window->GridView()->horizontalHeader()->sectionClicked(6);
    const TColumnData &col = window->Engine().Table.Columns[6];
    EXPECT_EQ(col.ColType, 4);
    EXPECT_TRUE(col.Max);
    EXPECT_TRUE(col.ColAvg);
    EXPECT_EQ(col.Multiplier, 2.0);
    EXPECT_EQ(window->Model().headerData(6, Qt::Horizontal).toString(),
              QStringLiteral("Speed(km/h)(Max)"));
    EXPECT_GT(window->GridView()->columnWidth(6), 64);
    EXPECT_EQ(window->windowTitle(), caption + QStringLiteral(" (modified)"));
}

TEST_F(ReportWindowFixture, ATypedScaleSurvivesTickingAStatistic)
{
    // Ticking a statistic redraws the form; it redrew the scale fields from what the column
    // held, and the multiplier and offset just typed were lost.
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    window->ColumnDialogHook = [](TColumnSetupForm &form) {
        form.ParameterListBox->setCurrentIndex(4); // speed
        form.MultiplierEdit->setText(QStringLiteral("2"));
        form.OffsetEdit->setText(QStringLiteral("-3"));
        form.StatBoxes[TColumnSetup::Max]->setChecked(true);
        form.StatBoxes[TColumnSetup::ColAvg]->setChecked(true);
        form.Collect();
        form.accept();
    };
    window->GridView()->horizontalHeader()->sectionClicked(6);
    const TColumnData &col = window->Engine().Table.Columns[6];
    EXPECT_TRUE(col.Max);
    EXPECT_EQ(col.Multiplier, 2.0);
    EXPECT_EQ(col.Offset, -3.0);
}

TEST_F(ReportWindowFixture, HeadingWordsAndCellCaptionsAreWholeInEveryLanguage)
{
    struct TLanguageBack {
        int Was = Language();
        ~TLanguageBack() { SetLanguage(Was); }
    } back;
    LoadIntoReport();
    for (const int language : {LanguageEnglish, LanguageFrench, LanguageGerman, LanguageItalian}) {
        SCOPED_TRACE(testing::Message() << "language " << language);
        SetLanguage(language);
        TRepGen *window = OpenReport();
        ASSERT_NE(window, nullptr);
        AccelerationTest();
        // The run-number column under its own, longer caption in French and German.
        TResultTable &t = window->Engine().Table;
        t.Columns[1].Caption = QStringLiteral("Run num");
        t.SetText(1, 0, QStringLiteral("Run num"));
        window->Start_ItemClick(0);
        ASSERT_TRUE(WaitFor([&] { return Rows().size() >= 2 && !window->FileScanRunning(); }));
        QTableView *view = window->GridView();
        const QFontMetrics heading = view->horizontalHeader()->fontMetrics();
        const int margin = view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view);
        for (int c = 0; c < 5; ++c) {
            const QString caption = window->Model().headerData(c, Qt::Horizontal).toString();
            for (const QString &word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                EXPECT_LE(heading.horizontalAdvance(word) + 2 * margin, view->columnWidth(c))
                    << caption.toStdString();
        }
        // The GRAPH cells' button: picture and caption inside the column.
        QString graph;
        for (int r = 0; r < window->Model().rowCount() && graph.isEmpty(); ++r)
            if (const QModelIndex cell = window->Model().index(r, 4);
                cell.data(TResultGridModel::CellKindRole).toInt() == int(TCellKind::Graph))
                graph = cell.data().toString();
        ASSERT_FALSE(graph.isEmpty());
        EXPECT_LE(view->fontMetrics().horizontalAdvance(graph) + 14 + 12, view->columnWidth(4))
            << graph.toStdString();
        window->Close();
        QCoreApplication::processEvents();
    }
}

namespace
{
// A stand-in for the configuration files' test loader: a test file holds its end speed.
struct TFakeTestFiles {
    TReportGeneratorState *State = nullptr;
    QStringList Loaded;
    bool Load(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        Loaded << QFileInfo(file).fileName();
        State->Conditions.EndSpeed = f.readAll().trimmed().toDouble();
        return true;
    }
};
} // namespace

TEST_F(ReportWindowFixture, ABatchTestRunsEachTestOfTheListBelowItsNameRow)
{
    LoadIntoReport();
    TFakeTestFiles tests{State};
    Services().Report.LoadTestFile = [&](const QString &f, bool) { return tests.Load(f); };
    TRepGen *window = OpenReport();
    AccelerationTest();
    QStringList files;
    for (auto [name, speed] : {std::pair{"to 60.hcf", "60"}, std::pair{"to 100.hcf", "100"}}) {
        QFile f(Dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(speed);
        files << f.fileName();
    }
    State->Conditions.BatchTest.Files = files;
    QStringList titles; // each test of the batch names itself and its place in the list
    QObject::connect(window, &QWidget::windowTitleChanged, window, [&titles](const QString &t) {
        if (t.endsWith(QLatin1String("/2)")))
            titles << t;
    });
    QLineEdit elsewhere;
    Press(elsewhere, Qt::Key_F6);
    ASSERT_TRUE(WaitFor([&] { return !State->Conditions.BatchTest.Active; }));
    EXPECT_EQ(tests.Loaded, (QStringList{"to 60.hcf", "to 100.hcf"}));
    EXPECT_EQ(titles.join(QLatin1Char(',')).toStdString(),
              "Report Generator - to 60 - (1/2),Report Generator - to 100 - (2/2)");
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 6) << rows.join('\n').toStdString();
    EXPECT_EQ(rows[0].toStdString(), "Description|Run|Time|Use|Graph|to 60");
    EXPECT_TRUE(rows[1].startsWith("Speed End|1|")) << rows[1].toStdString();
    EXPECT_EQ(rows[3].toStdString(), "Description|Run|Time|Use|Graph|to 100");
    EXPECT_EQ(rows[4].section('|', 2, 2), QStringLiteral("4.90"));
    // Both tests number their runs from 1; each run keeps its own use box.
    const TResultTable &t = window->Engine().Table;
    std::vector<int> boxRows;
    for (int r = 1; r < t.RowCount(); ++r)
        if (t.Cell(3, r).Kind == TCellKind::UseBox)
            boxRows.push_back(r);
    ASSERT_EQ(boxRows.size(), 4u) << rows.join('\n').toStdString();
    window->Grid().SetUseBox(boxRows[2], false);
    for (size_t i = 0; i < boxRows.size(); ++i)
        EXPECT_EQ(window->Grid().UseBoxChecked(boxRows[i]), i != 2) << i;
}

TEST_F(ReportWindowFixture, PickTestListsTheFolderAndLoadsTheChosenTest)
{
    TFakeTestFiles tests{State};
    Services().Report.LoadTestFile = [&](const QString &f, bool) { return tests.Load(f); };
    TRepGen *window = OpenReport();
    QDir(Dir.path()).mkpath("tests");
    for (const char *name : {"b.hcf", "A.HCF", "notes.txt"}) {
        QFile f(Dir.filePath(QStringLiteral("tests/") + QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("80");
    }
    QLineEdit elsewhere;
    Press(elsewhere, Qt::Key_F4);
    ASSERT_TRUE(WaitFor([&] { return window->PickTestWindow() != nullptr; }));
    TRepGenPickTest *pick = window->PickTestWindow();
    pick->SetFolder(Dir.filePath("tests"));
    EXPECT_EQ(pick->Tests(), (QStringList{"A.HCF", "b.hcf"}));
    pick->List->setCurrentRow(1);
    ASSERT_TRUE(pick->LoadSelected());
    EXPECT_EQ(tests.Loaded, QStringList{"b.hcf"});
    EXPECT_EQ(State->Conditions.EndSpeed, 80.0);
    EXPECT_TRUE(window->Feed().TestNameLinePending);
    EXPECT_TRUE(WaitFor([&] { return window->PickTestWindow() == nullptr; })) << "it closes";
    EXPECT_EQ(SettingsStore::Read(u"\\Report Generator\\Pick Test", u"Directory").Text,
              Dir.filePath("tests"));
}

// Only a picked test heads the scans with its name: a test loaded any other way after it must
// not leave every later scan writing the picked test's (or its own) name row.
TEST_F(ReportWindowFixture, OnlyAPickedTestGivesTheScansANameRow)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    const QString accel = SavedTestsFolder() + QStringLiteral("/Accel Test.hcf");
    ASSERT_TRUE(Services().Report.LoadTestFile(QStringLiteral("Accel Test.hcf"), true));
    struct TCase {
        const char *Load;
        std::function<void()> Run;
    };
    const TCase cases[] = {
        {"preset", [&] { window->PresetClick(1); }},
        {"batch",
         [&] {
             State->Conditions.BatchTest.Files = QStringList{accel};
             window->RunBatchTest();
             ASSERT_TRUE(WaitFor([&] {
                 return !State->Conditions.BatchTest.Active && !window->FileScanRunning();
             }));
         }},
    };
    for (const TCase &k : cases) {
        window->Reset();
        window->PickTest();
        ASSERT_TRUE(WaitFor([&] { return window->PickTestWindow() != nullptr; }));
        TRepGenPickTest *pick = window->PickTestWindow();
        pick->SetFolder(SavedTestsFolder());
        const QList<QListWidgetItem *> found =
            pick->List->findItems(QStringLiteral("Accel Test.hcf"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        pick->List->setCurrentItem(found.first());
        ASSERT_TRUE(pick->LoadSelected());
        ASSERT_TRUE(WaitFor([&] { return window->PickTestWindow() == nullptr; }));
        EXPECT_TRUE(window->Feed().TestNameLinePending) << k.Load;

        k.Run();
        EXPECT_FALSE(window->Feed().TestNameLinePending) << k.Load;
        window->Reset();
        window->StartTest(0);
        ASSERT_TRUE(WaitFor([&] { return !window->FileScanRunning(); }));
        const QStringList rows = Rows();
        EXPECT_FALSE(rows.join('\n').contains(QLatin1String(" Test")))
            << k.Load << "\n"
            << rows.join('\n').toStdString();
    }
}

TEST_F(ReportWindowFixture, PresetTestsLoadTheirTemplateOrTheirFile)
{
    QStringList loads;
    Services().Report.LoadTestFile = [&](const QString &f, bool builtIn) {
        loads << QFileInfo(f).fileName() + (builtIn ? " built-in" : "");
        return true;
    };
    // Preset 2 bound to a file that is gone: forgotten when the window is made.
    SettingsStore::Write(u"\\Report Generator\\Default Tests\\2", u"Filename",
                         TSettingValue::FromText(Dir.filePath("gone.hcf")));
    SettingsStore::Write(u"\\Report Generator\\Default Tests\\2", u"Caption",
                         TSettingValue::FromText("Gone"));
    // A test file's name is the user's: its "&" is shown, not taken as an access key.
    QFile bound(Dir.filePath("wet & dry braking.hcf"));
    ASSERT_TRUE(bound.open(QIODevice::WriteOnly));
    SettingsStore::Write(u"\\Report Generator\\Default Tests\\4", u"Filename",
                         TSettingValue::FromText(bound.fileName()));
    SettingsStore::Write(u"\\Report Generator\\Default Tests\\4", u"Caption",
                         TSettingValue::FromText("wet & dry braking"));
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    QAction *trigger = window->findChild<QAction *>(QStringLiteral("BrakeTrigger_Test"));
    EXPECT_EQ(trigger->text(), QStringLiteral("Trigger Test"));
    EXPECT_FALSE(SettingsStore::SectionExists(u"\\Report Generator\\Default Tests\\2"));
    QAction *accel = window->findChild<QAction *>(QStringLiteral("Accel_Test"));
    EXPECT_EQ(ShownCaption(accel->text()), QStringLiteral("wet & dry braking"));
    ASSERT_TRUE(accel->menu());
    EXPECT_EQ(ShownCaption(accel->menu()->actions().first()->text()),
              QStringLiteral("wet & dry braking"));

    window->PresetClick(3);
    window->PresetClick(4);
    EXPECT_EQ(loads, (QStringList{"Circuit Test.hcf built-in", "wet & dry braking.hcf"}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Report Generator - Circuit Test"));

    // An icon of its own, then back to the defaults.
    window->SelectIconHook = [](TRepGenSelectIcon &) { return 27; };
    QAction *circuit = window->findChild<QAction *>(QStringLiteral("Circuit_Test"));
    circuit->menu()->actions().at(2)->trigger();
    EXPECT_EQ(window->Presets().Preset(3).Icon, 27);
    EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(u"\\Report Generator\\Default Tests\\3", u"Icon",
                                                  false, RegRead, 0),
              27);
    circuit->menu()->actions().at(3)->trigger();
    EXPECT_EQ(window->Presets().Preset(3).Icon, 30);
    EXPECT_EQ(circuit->text(), QStringLiteral("Circuit Test"));
}

TEST_F(ReportWindowFixture, APresetWhoseFileWentAfterTheWindowOpenedSaysSoAndKeepsItsBinding)
{
    QStringList loads;
    Services().Report.LoadTestFile = [&](const QString &f, bool) {
        loads << QFileInfo(f).fileName();
        return true;
    };
    const QString section = QStringLiteral("\\Report Generator\\Default Tests\\4");
    QFile bound(Dir.filePath("wet braking.hcf"));
    ASSERT_TRUE(bound.open(QIODevice::WriteOnly));
    bound.close();
    SettingsStore::Write(section, u"Filename", TSettingValue::FromText(bound.fileName()));
    SettingsStore::Write(section, u"Caption", TSettingValue::FromText("wet braking"));
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    const QString title = window->windowTitle();

    // The file goes missing while the window is open (a network drive, a colleague's tidy-up):
    // neither the built-in test in its place nor a forgotten binding.
    ASSERT_TRUE(bound.remove());
    TRecordingNotifier notices;
    const TNotifierScope scope(notices);
    window->PresetClick(4);
    EXPECT_EQ(notices.Texts(TRecordingNotifier::TKind::Error).join('\n').toStdString(),
              ("File not found - " + bound.fileName()).toStdString());
    EXPECT_TRUE(loads.isEmpty()) << loads.join(", ").toStdString();
    EXPECT_EQ(window->windowTitle().toStdString(), title.toStdString());
    EXPECT_EQ(SettingsStore::Read(section, u"Filename").Text.toStdString(),
              bound.fileName().toStdString());
    EXPECT_EQ(window->findChild<QAction *>(QStringLiteral("Accel_Test"))->text().toStdString(),
              "wet braking");
}

TEST(ReportWindowEditions, TheDriftEditionKeepsALongGridAndTheMainNavigator)
{
    for (const char *title : {"DAXO Tools", "Tarvik Tools"}) {
        const bool drift = QLatin1String(title) == QLatin1String("Tarvik Tools");
        TMainUnderTest main(QString::fromLatin1(title));
        InstallReportGenerator(main.Services(), *main, *GlobalVariables);
        main->ppRepGen_ItemClick();
        QCoreApplication::processEvents();
        auto *window = dynamic_cast<TRepGen *>(main.Services().Report.RepGen);
        ASSERT_NE(window, nullptr) << title;
        EXPECT_EQ(window->Engine().Table.RowCount(), drift ? 15000 : 1500) << title;
        EXPECT_EQ(main->LinkedNavigatorMenu() == window->NavigatorMenu(), !drift) << title;
        window->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(ReportWindowFixture, TheGraphModulePresetsQuickTestsThroughTheSeam)
{
    OpenReport();
    TRepGenService *repGen = Services().Report.RepGen;
    ASSERT_NE(repGen, nullptr);
    repGen->SetQuickTest(true, 5, 402.34);
    EXPECT_EQ(State->Conditions.StartSpeed, 5.0);
    EXPECT_TRUE(State->Conditions.EndDistanceOn);
    EXPECT_EQ(State->Conditions.EndDistance, 402.34);
}

namespace
{
struct TRecordingLiveWindows : TLiveWindowsService {
    void NewSpeedWindow() override {}
    void NewLiveWindow(int channel, const QString &caption) override
    {
        Opened << QStringLiteral("%1 %2").arg(channel).arg(caption);
    }
    void ShowOrEnableAll(bool, int) override {}
    bool LinkToolbar() override { return false; }
    int Count() const override { return int(Opened.size()); }
    void SendNewSample() override { ++Samples; }
    int Samples = 0;
    void CloseAllLiveWindows() override {}
    void DefaultLayout() override {}
    QStringList LayoutLines() const override { return {}; }
    bool OpenLayoutLine(const QString &, int, QString *) override { return true; }
    QStringList Opened;
};

struct TFlashingDiskLogging : TDiskLoggingService {
    bool FunctionKey(int) override { return false; }
    void SetBlocked(bool, bool) override {}
    bool Busy() const override { return false; }
    bool FilterRunning() const override { return false; }
    bool AutoFilterTicked() const override { return AutoFilter; }
    void CloseQuietly() override {}
    void Flash() override { ++Flashes; }
    bool AutoFilter = false;
    int Flashes = 0;
};

// The live values and the seams a test sets, taken back however the test ends.
struct TLiveScope {
    TLiveScope(TServices &services, TComms &comms) : Services(services) { Comms = &comms; }
    ~TLiveScope()
    {
        Comms = nullptr;
        Services.Live.Windows = nullptr;
        Services.PcLogging.DiskLogging = nullptr;
        if (GlobalVariables)
            GlobalVariables->SetRealTimeMode(0);
    }
    TServices &Services;
};
} // namespace

// The header's menu offers every column command, binding the column to a memory store among
// them: the assign dialog is the only place where a store is bound to one line of the tests.
TEST_F(ReportWindowFixture, TheHeaderMenuOffersEveryColumnCommand)
{
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    QStringList offered;
    QTimer::singleShot(0, window, [&offered] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (const QAction *a : menu->actions())
            offered << a->objectName();
        menu->close();
    });
    QHeaderView *header = window->GridView()->horizontalHeader();
    emit header->customContextMenuRequested(QPoint(header->sectionPosition(2) + 5, 5));
    EXPECT_EQ(offered.join('|').toStdString(), "LiveData_Item|AssignColumnToMemStore|Insert_Item|"
                                               "Delete_Item|Clear_Item|ClearAll_Item");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ReportWindowFixture, ViewAsLiveDataOpensALiveWindowOnTheColumnButNotOnASpeedColumn)
{
    TRecordingLiveWindows live;
    Services().Live.Windows = &live;
    TRecordingNotifier notes;
    TNotifierScope scope{notes};
    TRepGen *window = OpenReport();
    AccelerationTest();
    window->Engine().Table.Columns[5].ColType = 205; // a speed column
    window->ColumnCommand(QStringLiteral("LiveData_Item"), 2);
    window->ColumnCommand(QStringLiteral("LiveData_Item"), 5);
    EXPECT_EQ(live.Opened, QStringList{"202 Time"});
    EXPECT_EQ(notes.Texts(TRecordingNotifier::TKind::Info),
              QStringList{"Live data is not available for speed column parameters"});
    Services().Live.Windows = nullptr;
}

// The logger's channel list says nothing of a loaded file's channels: while the report reads
// files its channel columns stay as they were set up, and a column of the stream finds its
// channel again once the report is back on the stream.
TEST_F(ReportWindowFixture, ChannelColumnsFollowTheLoggersListOnlyWhileOnTheStream)
{
    TComms comms;
    TLiveScope scope(Services(), comms);
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    TResultTable &t = window->Engine().Table;
    const auto setColumn = [&](int c, int type, const char *header) {
        t.Columns[static_cast<size_t>(c)].ColType = type;
        t.SetText(c, 0, QString::fromLatin1(header));
    };
    setColumn(0, 43, "Brake pressure"); // a file's first channel, its label typed over
    setColumn(1, 44, "Oil (degC)");     // set up on the stream, Oil then in the second slot
    const auto type = [&](int c) { return t.Columns[static_cast<size_t>(c)].ColType; };

    // A channel went in before Oil while the report reads files.
    comms.AvailableCAN = {{QStringLiteral("Water"), QStringLiteral("degC"), {}, 32},
                          {QStringLiteral("Fuel"), QStringLiteral("l/h"), {}, 33},
                          {QStringLiteral("Oil"), QStringLiteral("degC"), {}, 34}};
    TMessageHub::Instance().Send(WM_CHANNELSCHANGED);
    EXPECT_EQ(type(0), 43);
    EXPECT_EQ(type(1), 44);

    GlobalVariables->SetRealTimeMode(1);
    TMessageHub::Instance().Send(WM_SOURCECHANGED);
    EXPECT_EQ(type(1), 45) << "Oil's stream slot is the third now";

    // On the stream the columns follow at once.
    comms.AvailableCAN.removeAt(1);
    comms.AvailableCAN[1].Bit = 33;
    TMessageHub::Instance().Send(WM_CHANNELSCHANGED);
    EXPECT_EQ(type(1), 44);
}

// A row of a test run on the live stream refers to the PC log it was logged into: its GRAPH
// cell waits until logging has stopped, then reads that log as the working file.
TEST_F(ReportWindowFixture, ALiveRowGraphsItsLogOnceLoggingHasStopped)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    AccelerationTest();
    QLineEdit elsewhere;
    Press(elsewhere, Qt::Key_F2);
    ASSERT_TRUE(WaitFor([&] { return Rows().size() >= 2 && !window->FileScanRunning(); }));
    const TResultTable &t = window->Engine().Table;
    int second = -1;
    for (int r = 1; r < t.RowCount(); ++r)
        if (t.Text(1, r) == QLatin1String("2"))
            second = r;
    ASSERT_GT(second, 0);

    // The program is on the logger now, logging into the file the rows name.
    TComms comms;
    Comms = &comms;
    TFlashingDiskLogging logging;
    Services().PcLogging.DiskLogging = &logging;
    GlobalVariables->SetRealTimeMode(1);
    comms.LoggingOn = 1;
    window->ClickCell(second, 4);
    EXPECT_EQ(logging.Flashes, 1);
    EXPECT_TRUE(Graph.Sections.empty());
    EXPECT_EQ(GlobalVariables->RealTimeMode, 1);

    comms.LoggingOn = 0;
    window->ClickCell(second, 4);
    EXPECT_EQ(GlobalVariables->RealTimeMode, 0) << "the log is read as a file";
    ASSERT_EQ(Graph.Sections.size(), 1u);
    EXPECT_EQ(Graph.Sections[0].Run, 2);
    EXPECT_GT(Graph.Sections[0].Start, 100);
    EXPECT_EQ(logging.Flashes, 1);
    Services().PcLogging.DiskLogging = nullptr;
    Comms = nullptr;
}

// The live windows follow a replay as they follow the stream: each replayed sample is written
// into the live values and every live window is told, once per sample.
TEST_F(ReportWindowFixture, AReplayedSampleReachesTheLiveWindows)
{
    TRecordingLiveWindows live;
    TComms comms;
    TLiveScope scope(Services(), comms);
    Services().Live.Windows = &live;
    LoadIntoReport();
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    AccelerationTest();
    window->findChild<QAction *>(QStringLiteral("TBItem5"))->trigger(); // 1x
    ASSERT_TRUE(WaitFor([&] { return window->Feed().Running(); }));
    for (int k = 0; k < 60 && window->Feed().Running(); ++k)
        window->Feed().ReplayTick();
    window->Feed().Pause();
    const int fed = window->Feed().FilePosition();
    ASSERT_GE(fed, 60);
    EXPECT_EQ(live.Samples, fed);
    const std::vector<double> speeds = TwoAccelerationsAndBrakeStops();
    EXPECT_NEAR(comms.Velocity, speeds[size_t(fed - 1)], 1e-3);
    EXPECT_EQ(comms.Satellites, 9);
}

namespace
{
class TNoDevices final : public TUsbDeviceSource
{
public:
    QList<TUsbSerialDevice> SerialDevices() override { return {}; }
};

// The program's device link on the logger's stream through a USB port, whose input buffer
// counts as full from 4096 bytes waiting; taken down with the PC-logging seam a test lends,
// however the test ends.
struct TLoggerStreamScope {
    explicit TLoggerStreamScope(TMainUnderTest &main) : Services(main.Services())
    {
        Host.UsbDevices = &Devices;
        Installed = InstallDeviceLink(main.Services(), main.get(), Host) != nullptr;
        if (!Installed)
            return;
        Comms->SetPortKind(2);
        Comms->StreamReady = 1; // no set-up read on the eleventh packet
        GlobalVariables->SetRealTimeMode(1);
    }
    ~TLoggerStreamScope()
    {
        Services.PcLogging.DiskLogging = nullptr;
        RemoveDeviceLink();
        if (GlobalVariables)
            GlobalVariables->SetRealTimeMode(0);
    }
    // The speeds at 10 Hz, following the samples sent before, as one receive event brings them
    // after the program was held up.
    void ReceiveInOneGo(const std::vector<double> &kmh)
    {
        TStreamFormat format;
        format.RateHz = 10;
        format.Polynomial = uint16_t(GlobalVariables->Constants.CRCPolynomial);
        TStreamGenerator generator(format);
        TStreamRun run;
        for (size_t i = 0; i < kmh.size(); ++i) {
            run.Time << 10 * 3600.0 + double(Sent++) / 10.0;
            run.Latitude << 3000.12345;
            run.Longitude << 60.54321;
            run.SpeedKnots << kmh[i] / 1.852;
            run.Heading << 90.0;
        }
        generator.SetRun(run);
        QByteArray bytes;
        for (size_t i = 0; i < kmh.size(); ++i)
            bytes += generator.NextSample();
        DeviceLink->Receiver().ReceiveData(bytes);
    }
    TServices &Services;
    TNoDevices Devices;
    TDeviceLinkHost Host;
    bool Installed = false;
    int Sent = 0;
};
} // namespace

// While the PC-logging window scans every log itself ("Auto Filter and scan"), the stream's
// samples do not reach the report's tests; once unticked they do again.
TEST_F(ReportWindowFixture, LiveSamplesWaitWhileTheLogsAreScannedAutomatically)
{
    TLoggerStreamScope stream(Main);
    ASSERT_TRUE(stream.Installed);
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    TFlashingDiskLogging logging;
    logging.AutoFilter = true;
    Services().PcLogging.DiskLogging = &logging;
    window->StartTest(0);
    ASSERT_TRUE(window->Running());
    const std::vector<double> cruising(5, 50.0);
    stream.ReceiveInOneGo(cruising);
    EXPECT_EQ(window->Feed().RingIndex(), 0);
    EXPECT_EQ(window->Engine().Data.SamplesFed, 0);
    logging.AutoFilter = false;
    stream.ReceiveInOneGo(cruising);
    EXPECT_EQ(window->Feed().RingIndex(), 5);
    EXPECT_EQ(window->Engine().Data.SamplesFed, 5);
    window->Feed().Pause();
}

// A stall of the program leaves more in the input buffer than the live windows are updated
// for; the report's tests still see every sample, each once, and time the runs as a scan of the
// same samples does.
TEST_F(ReportWindowFixture, EveryStreamedSampleReachesTheReportOnceWhileTheInputBufferIsFull)
{
    TLoggerStreamScope stream(Main);
    ASSERT_TRUE(stream.Installed);
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    AccelerationTest();
    stream.ReceiveInOneGo({0.0, 0.0, 0.0}); // the logger's rate is known before the test starts
    window->StartTest(0);
    ASSERT_TRUE(window->Running());
    int liveWindowUpdates = 0;
    QObject watching;
    QObject::connect(&TMessageHub::Instance(), &TMessageHub::NewSample, &watching,
                     [&liveWindowUpdates] { ++liveWindowUpdates; });

    const std::vector<double> kmh = TwoAccelerationsAndBrakeStops();
    stream.ReceiveInOneGo(kmh);
    window->Feed().Pause();

    const int samples = int(kmh.size());
    ASSERT_LT(liveWindowUpdates, samples / 2) << "the input buffer was full for most samples";
    EXPECT_EQ(window->Engine().Data.SamplesFed, samples);
    EXPECT_EQ(Rows().join('\n').toStdString(), "Speed End|1|4.90||GRAPH\nSpeed End|2|2.40||GRAPH");
}

// A run armed before the first sample (on a PC receiving a relay, the user starts the test and
// waits for the car) counts at the rate the samples come at, not at the one the model held
// from a fresh start or an earlier file.
TEST_F(ReportWindowFixture, ALiveRunStartedBeforeTheFirstSampleCountsAtTheStreamsRate)
{
    TLoggerStreamScope stream(Main);
    ASSERT_TRUE(stream.Installed);
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    AccelerationTest();
    GlobalVariables->DAXOType.SetLogRate(100); // a 100 Hz file loaded before; the stream is 10 Hz
    window->StartTest(0);
    ASSERT_TRUE(window->Running());
    stream.ReceiveInOneGo(TwoAccelerationsAndBrakeStops());
    window->Feed().Pause();
    EXPECT_EQ(Rows().join('\n').toStdString(), "Speed End|1|4.90||GRAPH\nSpeed End|2|2.40||GRAPH");
}

// Samples relayed from another PC take the same way to the report as the logger's: once each.
TEST_F(ReportWindowFixture, ARelayedSampleReachesTheReportOnce)
{
    TLoggerStreamScope stream(Main);
    ASSERT_TRUE(stream.Installed);
    TTelemetryLink relay(*Comms, &DeviceLink->Receiver(), {});
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    window->StartTest(0);
    ASSERT_TRUE(window->Running());
    for (int k = 0; k < 5; ++k)
        relay.Receiver().SampleDecoded();
    window->Feed().Pause();
    EXPECT_EQ(window->Engine().Data.SamplesFed, 5);
}

// The PC log is made only at the first sample on the move, after the run has started, and a new
// log may follow between tests; each row names the log that was being written when its test
// ended, so its GRAPH and SAVE cells open that log and no other file.
TEST_F(ReportWindowFixture, LiveRowsNameTheLogWrittenWhenTheirTestEnded)
{
    TLoggerStreamScope stream(Main);
    ASSERT_TRUE(stream.Installed);
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    AccelerationTest();
    stream.ReceiveInOneGo({0.0, 0.0, 0.0});
    GlobalVariables->FileData.SetLastFileName(QStringLiteral("/data/earlier.kvo"));
    window->StartTest(0);
    ASSERT_TRUE(window->Running());

    const std::vector<double> kmh = TwoAccelerationsAndBrakeStops();
    const auto firstStop = std::find(kmh.begin() + 20, kmh.end(), 0.0);
    GlobalVariables->FileData.SetLastFileName(QStringLiteral("/data/log001.kvo"));
    stream.ReceiveInOneGo(std::vector<double>(kmh.begin(), firstStop));
    GlobalVariables->FileData.SetLastFileName(QStringLiteral("/data/log002.kvo"));
    stream.ReceiveInOneGo(std::vector<double>(firstStop, kmh.end()));
    window->Feed().Pause();

    const TResultTable &t = window->Engine().Table;
    QStringList named;
    for (int r = 1; r < t.RowCount(); ++r)
        if (!t.Rows[size_t(r)].RowFileName.isEmpty())
            named << t.Text(1, r) + QLatin1Char(' ') + t.Rows[size_t(r)].RowFileName;
    EXPECT_EQ(named.join(QLatin1Char(',')).toStdString(), "1 /data/log001.kvo,2 /data/log002.kvo");
}

TEST_F(ReportWindowFixture, TheSplitsMenuClearsTheLinesKeepingTheirNamesOnlyWhenAskedTo)
{
    TRecordingNotifier notes;
    TNotifierScope scope{notes};
    int asked = 0;
    State->Gates.AskMaxSplits = [&asked] { ++asked; };
    TRepGen *window = OpenReport();
    auto item = [window](const char *name) {
        return window->findChild<QAction *>(QLatin1String(name));
    };
    ASSERT_NE(item("Splits_Item"), nullptr);
    item("SetMaxSplits_Item")->trigger();
    EXPECT_EQ(asked, 1);

    // Nothing set: nothing to ask.
    TSplitInfo &gates = GlobalVariables->SplitInfo;
    item("ClearSplits_Item")->trigger();
    EXPECT_TRUE(notes.Texts(TRecordingNotifier::TKind::Question).isEmpty());

    gates.StartFinish = {1, 2, 3, 4, QStringLiteral("Pit")};
    ASSERT_GE(gates.Splits.size(), 2u);
    gates.Splits[1] = {5, 6, 7, 8, QStringLiteral("Hairpin")};
    notes.Answers = {TAnswer::No, TAnswer::Yes};
    item("ClearSplits_Item")->trigger();
    EXPECT_TRUE(gates.StartFinish.IsSet());
    item("ClearSplits_Item")->trigger();
    EXPECT_FALSE(gates.StartFinish.IsSet());
    EXPECT_FALSE(gates.Splits[1].IsSet());
    EXPECT_EQ(gates.Splits[1].Name, QStringLiteral("Hairpin"));
    EXPECT_EQ(notes.Texts(TRecordingNotifier::TKind::Question).size(), 2);
    EXPECT_EQ(notes.Texts(TRecordingNotifier::TKind::Info),
              QStringList{"Split information has been cleared"});
}

TEST_F(ReportWindowFixture, MathsChannelOpensTheMathsWindowOnTheReportsFormulas)
{
    QList<bool> opened;
    Services().Graph.ShowMathsChannel = [&opened](QWidget *, bool forReport) {
        opened << forReport;
    };
    TRepGen *window = OpenReport();
    QAction *maths = window->findChild<QAction *>(QStringLiteral("MathsChannel_Item"));
    ASSERT_TRUE(maths && maths->isEnabled());
    maths->trigger();
    EXPECT_EQ(opened, QList<bool>{true});
    Services().Graph.ShowMathsChannel = nullptr;
}

// A cut of the main run also cuts the working copy the report scanned: the samples the rows
// recorded then name other times, and the band marked a stretch 5 s after the test.
TEST_F(ReportWindowFixture, AClickedRowsBandStaysOnItsTestAfterACutOfTheWorkingCopy)
{
    enum TCut { Before, Between };
    const struct {
        const char *Name;
        TCut Cut;
        int From, To; // working-copy samples of the cut (To for a cut between)
    } cases[] = {
        {"cut before 50", Before, 50, 0},
        {"cut between 20 and 40", Between, 20, 40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        if (TRepGen *open = Window())
            open->Reset();
        // The file loaded as the main run, so that the working copy holds it.
        TFileRoutinesWindow *routines = TFileRoutinesWindow::Ensure(*Main, Services().Graph);
        const QFileInfo info(DataFile);
        ASSERT_TRUE(routines->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName()));
        ASSERT_TRUE(routines->LoadRun(1, true));
        CloseFileRoutines();
        ASSERT_TRUE(GlobalVariables->FileData.WorkingCopyHoldsMainRun);
        TRepGen *window = OpenReport();
        ASSERT_NE(window, nullptr);
        AccelerationTest();
        window->StartTest(0);
        ASSERT_TRUE(WaitFor([&] { return Rows().size() == 2 && !window->FileScanRunning(); }));
        const TResultTable &t = window->Engine().Table;
        int second = -1;
        for (int r = 1; r < t.RowCount(); ++r)
            if (t.Text(1, r) == QLatin1String("2"))
                second = r;
        ASSERT_GT(second, 0);
        Graph.Bands.clear();
        window->ClickCell(second, 2);
        ASSERT_EQ(Graph.Bands.size(), 1u);
        const auto before = Graph.Bands[0];
        const double startTime = GlobalVariables->GetChannelValue(ChTime, 0, before.first);
        const double endTime = GlobalVariables->GetChannelValue(ChTime, 0, before.second);

        if (c.Cut == Before)
            ASSERT_EQ(CutBefore(*GlobalVariables, {1}, c.From), TCutOutcome::Done);
        else
            ASSERT_EQ(CutBetween(*GlobalVariables, {1}, c.From, c.To), TCutOutcome::Done);
        window->ClickCell(second, 2);
        ASSERT_EQ(Graph.Bands.size(), 2u);
        const auto after = Graph.Bands[1];
        EXPECT_EQ(GlobalVariables->GetChannelValue(ChTime, 0, after.first), startTime)
            << "the band starts where the test starts";
        EXPECT_EQ(GlobalVariables->GetChannelValue(ChTime, 0, after.second), endTime);
    }
}

// Graphing a test as the main run takes the bands off the rows (their samples count the whole
// file); it took the rows' test ends with them, and a Use column set up afterwards got no box.
TEST_F(ReportWindowFixture, AUseColumnSetUpAfterGraphingATestBoxesEveryTest)
{
    enum TGraphed { MainRun, CompareRun, NotGraphed };
    const struct {
        const char *Name;
        TGraphed Graphed;
    } cases[] = {
        {"graphed as the main run", MainRun},
        {"graphed as a compare run", CompareRun},
        {"not graphed", NotGraphed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        if (TRepGen *open = Window())
            open->Reset();
        LoadIntoReport();
        TRepGen *window = OpenReport();
        ASSERT_NE(window, nullptr);
        AccelerationTest();
        window->Engine().Table.Columns[6] = TColumnData{}; // the Use column comes after the scan
        window->StartTest(0);
        ASSERT_TRUE(WaitFor([&] { return Rows().size() == 2 && !window->FileScanRunning(); }));
        const TResultTable &t = window->Engine().Table;
        int second = -1;
        for (int r = 1; r < t.RowCount(); ++r)
            if (t.Text(1, r) == QLatin1String("2"))
                second = r;
        ASSERT_GT(second, 0);
        Graph.Bands.clear();
        if (c.Graphed != NotGraphed)
            window->ClickCell(second, 4);
        if (c.Graphed == MainRun)
            window->ForgetTestBands(); // what the graph does when the test becomes the main run

        window->ColumnDialogHook = [](TColumnSetupForm &form) {
            form.ParameterListBox->setCurrentIndex(24); // use box
            form.Collect();
            form.accept();
        };
        window->GridView()->horizontalHeader()->sectionClicked(6);
        window->ColumnDialogHook = nullptr;
        std::vector<int> boxRows;
        for (int r = 1; r < t.RowCount(); ++r)
            if (t.Cell(6, r).Kind == TCellKind::UseBox)
                boxRows.push_back(r);
        EXPECT_EQ(boxRows.size(), 2u) << "a box on each test's row";
        EXPECT_NE(std::find(boxRows.begin(), boxRows.end(), second), boxRows.end());

        window->ClickCell(second, 2);
        EXPECT_EQ(Graph.Bands.size(), c.Graphed == MainRun ? 0u : 1u);
    }
}
