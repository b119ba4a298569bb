#pragma once
// TRepGen: the report generator's window. A thin view over the report engine: the result grid
// (TResultGridModel in a table view), the navigator menu the main window shows while this window
// is active, and the run commands. Start and pause are posted as F2 and F3 to the main window's
// key hook (F2 carries the replay factor), which calls back StartTest and TogglePause; F4, F6 and
// F7 arrive the same way. The file scan runs in one loop that lets the event loop run every 512
// samples; a replay feeds one sample per timer tick at the file's log rate times the factor.
//
// Created on demand by the report generator's install (ReportInstall.h); it puts itself into
// TReportSeams::RepGen and the stream receiver's report-generator hook while it exists and frees
// itself when closed. The test definition and the memory stores outlive it
// (TReportGeneratorState).
#include "core/ui/FileRoutinesWindow.h"
#include "report/ReportEngine.h"
#include "report/ReportFeeds.h"
#include "report/ResultFiles.h"
#include "report/ResultGrid.h"
#include "report/ui/PickTest.h"
#include "report/ui/PresetTests.h"
#include "seams/ReportSeams.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <set>

class QAction;
class QMenu;
class QPrinter;
class QTableView;
class TGlobalVariables;
class TMathsFunctions;
class TResultGridModel;
class TShell;
struct TServices;

// What outlives the window: the current test definition and the memory stores (the data
// model's records), with what the window is given at creation.
// The main window's gate-width and number-of-splits services, lent by the application.
struct TReportGateServices {
    std::function<QString(QString *valueText)> GateWidthCaption;
    std::function<void(const QString &text)> SetGateWidth;
    std::function<QString()> MaxSplitsCaption;
    std::function<void()> AskMaxSplits;
};

struct TReportGeneratorState {
    TReportGeneratorState(TServices &services, TShell &shell, TGlobalVariables &model,
                          TMathsFunctions &maths);
    TServices &Services;
    TShell &Shell;
    TGlobalVariables &Model;
    TMathsFunctions &Maths;
    TTestConditions Conditions;
    TMemoryStoreSet Stores;
    // Asks before a result file replaces an existing one; tests script it.
    std::function<QString(TResultFormat format)> ChooseResultFile;
    std::function<int()> ChooseResultFormat;
    std::function<QStringList()> ChooseBatchFiles;
    // The start-up test ("RepGen.hcf"): read while the window initialises (first the row count
    // and gates, then the definition) and written when it closes. Empty: none.
    std::function<void(bool onlyGridAndGates)> LoadDefaultTest;
    std::function<void()> SaveDefaultTest;
    TReportGateServices Gates;
    // Counts the test definitions read into the program (a load that was refused or
    // cancelled leaves it as it was).
    int TestLoads = 0;
    // Set while the main window is being destroyed: the shell must not be called any more.
    bool ShellGone = false;
};

class TRepGen : public QWidget, public TRepGenService
{
    Q_OBJECT
public:
    TRepGen(TReportGeneratorState &state, QWidget *parent = nullptr);
    ~TRepGen() override;

    // ---- TRepGenService ----
    void ShowRestored() override;
    void SetBlocked(bool block, bool hide) override;
    void StartTest(int value) override;
    void TogglePause(uint8_t pauseRequest) override;
    void PickTest() override;
    void RunBatchTest() override;
    void Reset() override;
    void ScanFile() override { StartTest(0); }
    bool FileScanRunning() const override;
    bool HandlingGridClick() const override { return FCellActionBusy; }
    double ResultColumnValue(int column) const override;
    void Close() override { close(); }

    // A test runs: over the file or on the live stream.
    bool Running() const;

    // ---- Commands (menu items and grid clicks) ----
    // The start items: post F2 with the item's replay factor (-1 keeps the last one).
    void Start_ItemClick(int factor);
    void Stop_ItemClick();
    // False when no file was written (a choice given up, or a write that failed).
    bool SaveResults_ItemClick();
    // Writes the results to `fileName` (extension forced to the format's); an existing file is
    // replaced only when the user agrees. False when nothing was written.
    bool SaveResultsTo(const QString &fileName, TResultFormat format);
    void Print_ItemClick();
    void PrintTo(QPrinter &printer);
    void HideRows_ItemClick();
    void UnHideRows_ItemClick();
    // A click on a result cell (table row and column): SAVE and GRAPH cells act.
    void ClickCell(int tableRow, int column);
    void ColumnCommand(const QString &item, int column);
    void RowCommand(const QString &item, int tableRow, int column);
    // "Batch Run": the test over several data files, each loaded into the working copy and
    // scanned in turn; their rows follow each other, each file's runs with a use box of its own.
    void BatchRun_ItemClick();
    void BatchRunFiles(const QStringList &files);
    // The blank row a run's end left above the next free row is taken back (nothing else).
    void StepBackOverBlankRow();
    // When the grid holds rows of an earlier test, the next scan's rows start below the row a
    // batch puts between its tests (the headers again, and `testName`): a column average then
    // counts the new test's rows alone, not the other test's cells in the same column.
    void SeparateFromEarlierResults(const QString &testName);
    // Units or the acceleration unit changed: the unit suffixes of the headers follow.
    void UnitsChanged();
    // "Batch Test set-up": the batch list dialog.
    void BatchTestSetUp_ItemClick();
    std::function<void(class TRepGenBatchTestSetup &)> BatchDialogHook;
    TRepGenPickTest *PickTestWindow() const { return FPickTest; }
    // Preset test n (1..5): its bound test file, or its built-in template. False when it did not
    // load (after saying why) or a run is under way.
    bool PresetClick(int n);
    TPresetTests &Presets() { return FPresets; }
    std::function<int(class TRepGenSelectIcon &)> SelectIconHook;
    // A click on a column's header: the column set-up dialog for it.
    void SetupColumn(int column);
    std::function<void(class TColumnSetupForm &)> ColumnDialogHook;
    // A test definition was read into the program: the loaded columns and row count take the
    // grid's place (each when the file held it) and the caption names the file. The results
    // written so far stay below which the next test writes (a batch runs test after test into
    // one report), unless the grid's size or its comment rows (`commentRowsBefore` were
    // there before the load) changed; outside a batch even then only once the user lets them
    // go. Kept, or from a batch's second test on, they stay whatever the test's layout: the
    // report keeps its comment rows and the grid every row written.
    void TestLoaded(const std::vector<TColumnData> *columns, int rowCount, const QString &fileName,
                    int commentRowsBefore);
    // The test is the one in `fileName` now, loaded or saved: the caption and the results
    // name it.
    void NameTest(const QString &fileName);
    // "Assign current test settings" of preset n: saves the test to a file and binds it.
    void AssignTestSettings(int n);
    // Asks to save a test whose set-up was changed since it was loaded or saved.
    void QuerySaveModifiedTest();
    // Sets the grid out for `rowCount` rows (0: as it is) and the comment rows the definition
    // holds now, the report having been set out for `commentRowsBefore`. Returns whether the
    // report must be reset for it: not when it kept its results (see TestLoaded).
    bool FollowLayout(int rowCount, int commentRowsBefore, const char *clearsResultsId);
    // A new layout would clear the report's results: whether they may go, asked of the user
    // (`clearsResultsId` says what clears them), who can save them first ("Yes"), let them go
    // ("No") or keep them ("Cancel").
    bool ResultsMayGo(const char *clearsResultsId);
    // "Test Set-Up": the set-up dialog over the current definition.
    void TestSetup_ItemClick();
    // Tests drive the modal dialog through this instead of its event loop.
    std::function<void(class TRepGenSetup &)> SetupDialogHook;
    void HighlightBestTime() override;
    void ForgetTestBands() override;
    void SetQuickTest(bool byDistance, double startSpeed, double endValue) override;

    // The current test definition (the graph module's quick tests preset it).
    TTestConditions &Conditions() { return FState.Conditions; }
    TReportEngine &Engine() { return FEngine; }
    // The row count the test definition holds: the grid's, except while the set-up dialog
    // saves the count it shows, which the grid takes only when the dialog closes.
    int DefinitionRowCount() const { return FSetupRowCount.value_or(FEngine.Table.RowCount()); }
    TReportFeed &Feed() { return FFeed; }
    TResultGrid &Grid() { return FGrid; }
    TResultGridModel &Model() { return *FModel; }
    QTableView *GridView() const { return FView; }
    QMenu *NavigatorMenu() const { return FNavigator; }
    bool Paused() const;
    int ReplayFactor() const { return FReplayFactor; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMenus();
    void BuildGrid();
    void InitSettings();
    void ApplyTexts();
    void SetRunningLook(bool running);
    void SourceChanged();
    // Channel columns find their channels again in the logger's list, once it changed.
    void RematchChannelColumns();
    // A sample of the logger's stream (or of the relay) is in the live values.
    void StreamSample();
    void RunStopped();
    // The graph's cursor follows a replay (at screen pace); the flush puts it on the last
    // sample replayed when the replay stops or pauses.
    void FollowReplayOnGraph(int sample, bool last);
    void FlushReplayCursor();
    TAutoSaveResult AutoSave(const QString &fileName, int format, bool replace);
    // The rows a saved or printed result file holds: those the grid shows.
    TResultSheet ShownSheet() const;
    void CellAction(int tableRow, int column, bool graph);
    void RefreshView();
    void ApplyColumnWidths();
    QString Slot0FileName() const;
    void UpdateTestFileItems();
    void LinkNavigator();
    void ShowPresets();
    // Through the program's test-file loader; the test's name goes into the results.
    // A picked or batched test file places the windows as its desktop has them first.
    void LoadTestDesktop(const QString &fileName);
    void BuildSplitsMenu();
    void ClearAllSplits();
    bool LoadTest(const QString &fileName);
    void LoadBatchTestFile();
    // The headers again, `testName` in the first column without one, in the separator colour
    // that closes the column averages above it.
    void WriteSeparatorRow(const QString &testName);

    TReportGeneratorState &FState;
    TReportEngine FEngine;
    TReportFeed FFeed;
    TResultGrid FGrid;
    TResultGridModel *FModel = nullptr;
    QTableView *FView = nullptr;
    QMenu *FNavigator = nullptr;
    QMenu *FStartMenu = nullptr;
    QAction *FStart = nullptr;
    QAction *FRtStart = nullptr;
    QAction *FStop = nullptr;
    std::unique_ptr<TReportSampleSource> FSource;
    // FSource reads the working copy's arrays in place: a file run keeps loads off it from its
    // start until it has stopped or been reset, across a pause too, since a resumed run goes on
    // from its position in whatever the working copy holds then.
    std::optional<TFileRoutinesWindow::TRunning> FFileRunHold;
    QPointer<TRepGenPickTest> FPickTest;
    TPresetTests FPresets;
    // The files autosave wrote for the grid's results since the last Reset: the only ones it
    // may replace.
    std::set<QString> FAutoSaveWritten;
    bool FBatchFollowOn = false;        // a batch is loading its second or a later test
    bool FBatchLoading = false;         // a batch is loading one of its tests
    std::optional<int> FSetupRowCount;  // see DefinitionRowCount
    int FHeaderLook = -1;               // 0 idle, 1 running, 2 a test in progress
    int FWidenedTo = 1; // result rows whose description cells the column width has seen
    bool FInitDone = false;
    bool FCellActionBusy = false;
    // The graph's main run became a section of the file: the rows' samples no longer fall on
    // it, so a click on a row shows no band until the rows are written again.
    bool FNoTestBands = false;
    QElapsedTimer FGraphFollow;
    int FGraphHeld = -1; // a replayed sample the cursor skipped and the graph has not had yet
    int FLastReplayed = -1;
    bool FUserPause = false;
    int FReplayFactor = 0;
    bool FChannelsToMatch = false; // the logger's channel list changed since the columns followed
};
