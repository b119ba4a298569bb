#pragma once
// TGraphMenu: the graph module's controller. One instance while the module is open (the main
// window's Graph command creates it through TGraphSeams::CreateMenu, it sets
// TGraphSeams::Menu and clears it when it goes). It owns the graph model, the module's
// navigator and pop-up menus, and the chart, data-grid and map windows; it loads files into
// run slots through the file routines, puts runs on the windows and removes them, switches the
// graph type, and carries the one cursor: every cursor move ends in ShowCursorValues, which
// refreshes the grid and the map cursors.
#include "graph/model/GraphModel.h"
#include "seams/GraphSeams.h"

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;
class TGraphChart;
class TGraphCircuit;
class TGraphCommands;
class TGraphGrid;
class TShell;
struct TServices;

// What the drift editions' tools (graph/drift/ui) hear of from the controller they are added
// to; they set themselves with SetExtension and clear it when they go.
class TGraphMenuExtension
{
public:
    virtual ~TGraphMenuExtension() = default;
    // A replay put the cursor on this main-run sample.
    virtual void CursorMovedToSample(int sample) = 0;
    // A replay passed this main-run sample without drawing the cursor there.
    virtual void SamplePassedByCursor(int sample) = 0;
    // A run is about to be loaded: a running replay ends.
    virtual void StopReplay() = 0;
    // Shift+C on the chart.
    virtual void ClearSectors() = 0;
    // The main run's samples are no longer those scored: another run took its place, it was
    // rebuilt from its file slot (a repair, a filter) or cut.
    virtual void MainRunChanged() = 0;
};

// The picture of the graph navigator's image-only item (TBItem1): the edition's own.
QIcon GraphPictureIcon(int edition);

class TGraphMenu : public QObject, public TGraphMenuService
{
    Q_OBJECT
public:
    TGraphMenu(TServices &services, TShell &shell, QObject *owner);
    ~TGraphMenu() override;

    // TGraphMenuService
    void ShowGraph() override;
    void LoadRunSlot(int slot, bool readFile, bool clearCompareRuns) override;
    void GraphReportSection(int startSample, int endSample, int runNumber) override;
    void SetWindowsDisabled(bool disable, bool byHiding) override;
    void RedrawGates() override;
    bool LinkNavigatorIfActive() override;
    void RecalcCentrelineDeviation() override;
    void StoreChannelSettings() override;
    void StoreTrackOffsets(int slot) override;
    void RedrawSectorMarkers() override;
    void Close() override;
    void SetRepGenRunBand(int startSample, int endSample) override;

    // A main-run load abandoned once the file was read empties the main run's slot, and the
    // module closes: the controller is deleted before these return.
    void LoadRun(int slot, bool readFile, int runNumber, bool clearCompareRuns);
    // Loads a named file into a run slot without the open dialog; nothing when it is missing.
    void LoadRunFile(const QString &fileName, int slot);
    void AddRunToWindows(int slot);
    void RemoveCompareRun(int slot);
    // The remove items: the run goes and its file slot is emptied.
    void RemoveComp(int slot);
    // The remove item: the overlay goes and its file slot is emptied.
    void RemoveCircuit();
    // 0 speed against time, 1 speed against distance, 2 distance against time.
    void SetGraphType(int type);
    void ShowChannel(int channel, bool visible);
    // The interface language changed: captions, channel names and labels follow.
    void LanguageChanged();
    // A maths channel was generated into the working copy's next extra channel.
    void MathsChannelAdded();
    // The speed or distance unit changed and the data model's runs with it: every run and the
    // overlay are added again from their slots, the cursor on its sample, the zoom on its
    // stretch of the runs.
    void UnitsChanged();
    // Where a report section opens: 1 main run, 2..4 a compare run, 0 cancelled. The "Open As"
    // dialog unless replaced.
    std::function<int()> OpenAs;
    void ShowSpeed(bool visible);

    // The chart's cursor moved: grid, map cursors.
    void ShowCursorValues();
    // Puts the cursor on a main-run sample (the replays), the nearest end for one outside the
    // run; sample 0 also restarts the drift scoring's lateral filter.
    void MoveCursorToSample(int sample) override;
    void PassReplayedSample(int sample) override;
    std::optional<int> MainRunSectionStart() const override;
    void MoveMainRunSection(int start) override;
    void SetExtension(TGraphMenuExtension *extension) { FExtension = extension; }
    TGraphMenuExtension *Extension() const { return FExtension; }
    double CursorX() const;

    TGraphModel &Graph() { return *FGraph; }
    // Whether the module has built its model (it takes unit changes along from then on).
    bool HasGraph() const { return FGraph != nullptr; }
    TShell &Shell() { return FShell; }
    TServices &Services() { return FServices; }
    TGraphChart *Chart() const;
    // The editing, output and tool commands; null until the module first opens.
    TGraphCommands *Commands() const { return FCommands; }
    TGraphGrid *Grid() const;
    TGraphCircuit *Circuit() const;
    QMenu *NavigatorMenu() const { return Navigator_Menu; }
    QMenu *PopupMenu() const { return TBPopupMenu1; }
    bool AddingRuns() const { return FAddingRuns; }
    bool Opening() const { return FOpening; }
    // A graph window was activated: its menu goes into the navigator toolbar.
    void WindowActivated(QWidget *window);
    // Reopens a window the user closed, or brings it back from minimised.
    void ShowWindow(int which); // 0 chart, 1 grid, 2 map

    // Whether the item of that name is enabled (tests and the menus' own state).
    QAction *Item(const char *name) const;

    // The window placement names under "\Window Positions".
    static const char *const ChartPlacement;
    static const char *const CircuitPlacement;
    static const char *const GridPlacement;

private:
    void BuildMenus();
    bool IsGraphWindow(const QObject *window) const;
    int AskOpenAs();
    void CreateWindows();
    void SaveWindowPositions();
    void SetMainItemVisible(const char *name, int index, bool visible, bool enabled = true);
    void UpdateRemoveItems();
    void EmptyFileSlot(int slot);
    // Takes the overlay off the map and leaves its file slot alone.
    void RemoveCircuitOverlay();

    TServices &FServices;
    TShell &FShell;
    std::unique_ptr<TGraphModel> FGraph;
    QPointer<TGraphChart> FChart;
    QPointer<TGraphGrid> FGrid;
    QPointer<TGraphCircuit> FCircuit;
    TGraphCommands *FCommands = nullptr;
    QMenu *Navigator_Menu = nullptr;
    QMenu *TBPopupMenu1 = nullptr;
    bool RunsShown = false;
    bool FAddingRuns = false;
    bool FOpening = false;
    bool FClosing = false;
    TGraphMenuExtension *FExtension = nullptr;
};

// Fills the graph module's part of the services: its factory. The main window's Graph item
// is enabled once the factory is there.
void InstallGraphModule(TServices &services, TShell &shell);
