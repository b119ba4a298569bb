#pragma once
// The graph controller's editing, output and tool commands: the cuts, "Show Selected Channels
// Only", the measure and its results window, printing and picture export of the windows, the
// chart and axis editors, the report generator's band and the custom X-Y graph. One instance
// per controller (its child); it adds its items to the controller's navigator and pop-up menus
// and calls the plain functions of graph/model for every change to the runs.
#include "graph/model/GraphMeasure.h"
#include "graph/ui/CustomGraph.h"
#include "graph/ui/MeasureResults.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QCPItemRect;
class QMenu;
class QPrinter;

class TGraphMenu;

class TGraphCommands : public QObject
{
    Q_OBJECT
public:
    explicit TGraphCommands(TGraphMenu &menu);
    ~TGraphCommands() override;

    // Menu states that follow the main run (called when runs come and go).
    void UpdateItems();
    // A run was (re)built on the windows: menu states, and the grid rows of "Show Selected
    // Channels Only" for the new data.
    void RunAdded(int slot);
    // Every cursor refresh: a measure band under way ends at the cursor.
    void CursorMoved(double x);
    // The runs were added again in other units, the bottom axis's values multiplied by
    // `xScale`: the measure band stays on its stretch (an end on a main-run sample on that
    // sample) and open results are measured again (closed, with the band off, when a loaded
    // run no longer holds the whole stretch).
    void UnitsChanged(double xScale);
    // The bottom axis now reads another quantity (time or distance): a measure band started on
    // it is dropped, the armed measure waiting for its start again, and open results close.
    void XAxisChanged();
    // Another main run took the place of the one on the chart: a cut between two points whose
    // start was marked on the old one is dropped, to be started again on the new one.
    void MainRunReplaced();
    // The values under the band changed without a cut or a change of unit (a run loaded,
    // replaced or rebuilt over itself, a channel smoothed, added or worked out again): open
    // results are measured again, or closed with the band when a run no longer holds it.
    void RunValuesChanged();
    // The chart's keys and mouse presses that belong to these commands (cut keys, measure
    // keys, Shift+C); true when taken.
    bool ChartKey(int key, Qt::KeyboardModifiers modifiers);
    // A press with Shift on the cursor line starts a measure while no results are open; true
    // when it did.
    bool ChartMousePress(double x, bool shift, bool onCursorLine);
    // The release that ends a measure started with the mouse; true when it did.
    bool ChartMouseRelease(double x);

    // ---- Custom graph ----
    TCustomGraph *OpenCustomGraph();
    TCustomGraph *CustomGraph() const { return FCustomGraph; }

    // ---- Cuts ----
    void CutBefore();
    void CutAfter();
    // Arms the cut between two points: the chart's "c" presses mark both ends.
    void CutBetween();
    void CutBetweenPoints();
    // The chart's "c" while a cut between is armed: marks the start, then the end and cuts.
    // False when no cut is armed.
    bool CutKey();

    // ---- Show Selected Channels Only ----
    // fromMenu toggles the check mark first; without it the hidden rows are recomputed.
    void ShowSelected(bool fromMenu);

    // ---- Measure ----
    void ArmMeasure();
    TGraphMeasure *Measure() const { return FMeasure; }
    bool MeasureBandActive() const;
    const TRunMeasures &Measures() const { return FMeasures; }
    // The measure band starts (and, for now, ends) at x.
    void StartMeasureAt(double x);
    // The band ends at x and both its ends are measured over the runs loaded now; the results
    // window opens (or comes to the front). False, with the band off, when either end lies
    // outside a loaded run.
    bool EndMeasureAt(double x);

    // ---- Output ----
    // 0 the chart, 1 the map.
    void ExportChart(int which);
    // -1 every open window, 0 chart, 1 grid, 2 map.
    void Print(int which);
    // Every open window into one print job: chart and map landscape, the grid portrait.
    void PrintAll(QPrinter &printer);
    // The map's background picture; an unreadable picture is reported and the old one stays.
    bool LoadMapBackground(const QString &fileName);
    void ClearMapBackground();
    void ChartSetup();
    void AxisSetup();

    // ---- Cursor ----
    // Puts the chart cursor on a sample of the main run (the replay's and the report
    // generator's steps).
    void MoveCursorToSample(int sample);

    // Asked before a cut changes the runs; true goes ahead. A question box unless replaced.
    std::function<bool()> ConfirmCut;

private:
    void BuildItems();
    void BuildSplitItems(QMenu *menu);
    // The main window's split-file item of that name (never `own`, the graph's twin of it).
    QAction *MainSplitItem(const char *name, const QAction *own) const;
    // True, with the reason shown, while an operation holds the runs: no cut then.
    bool RunsInUse();
    // Asks for the cut; on a yes, ends the replay walking the runs by sample index.
    bool ReadyToCut();
    // Rebuilds every run after its samples changed; the cursor stays on its sample.
    void RunsChanged(int cursorSample);
    void RememberMapBackground(const QString &fileName);
    QCPItemRect *Band();
    void SetBand(bool on, double from, double to);
    // Fills the measure records from FBandStart to FBandEnd; false when a loaded run does not
    // hold both ends.
    bool MeasureBand();
    // After the runs under an active band changed: open results are measured again over it,
    // or closed with the band when a run no longer holds it.
    void MeasureAgainOverBand();

    TGraphMenu &FMenu;
    QPointer<TCustomGraph> FCustomGraph;
    QPointer<TGraphMeasure> FMeasure;
    QPointer<QCPItemRect> FBand;
    double FBandStart = 0.0;
    double FBandEnd = 0.0;
    TRunMeasures FMeasures{};
};
