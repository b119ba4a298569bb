#pragma once
// The drift editions' tools on the graph module (editions 1 Tarvik and 2 Veloran): the sector
// items, "Drift Mode", lap timing, the quick acceleration and deceleration tests, the replay
// with its clock, "Clear Results" and "Export Results", and the three drift windows.
//
// Ownership: InstallDriftTools keeps a TDriftToolsState for the program run (the scoring
// results, the best sector, the lateral filter and the two custom tests outlive the graph
// module). Each time the module opens in those editions it adds one TDriftTools to its
// controller, as a child that goes with it, and that object builds the items
// (BuildTarvikGraphMenu), owns the replay clock and the drift windows, and hears of cursor
// moves through TGraphMenuExtension. Quick tests and lap timing run through the report
// generator window; the replay and the scoring only read the loaded data.
#include "graph/drift/ReplayPace.h"
#include "graph/drift/DriftScoring.h"
#include "graph/drift/QuickTests.h"
#include "graph/ui/GraphMenu.h"

#include <QObject>
#include <QPointer>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class TDriftCar;
class TDriftG;
class TDriftResults;
class TRepGen;
class TShell;
class TTKCustomTestSetup;
struct TServices;

struct TDriftToolsState {
    TDriftScoring Scoring;
    TCustomQuickTest CustomAccelTest = TCustomQuickTest::Default(true);
    TCustomQuickTest CustomDecelTest = TCustomQuickTest::Default(false);
    // Tests replace the file dialogs and the custom test dialog's modal loop.
    std::function<QString(bool save)> ChooseSectorFile;
    std::function<int(TTKCustomTestSetup &)> RunCustomTestDialog;
};

class TDriftTools : public QObject, public TGraphMenuExtension
{
    Q_OBJECT
public:
    TDriftTools(TGraphMenu &menu, TDriftToolsState &state);
    ~TDriftTools() override;

    // TGraphMenuExtension
    void CursorMovedToSample(int sample) override;
    // What the cursor's move would score at a sample a replay passes without drawing it.
    void SamplePassedByCursor(int sample) override;
    void StopReplay() override;
    void ClearSectors() override;
    // The results window empties: its scores belong to the run as it was.
    void MainRunChanged() override;

    void DriftModeClick();
    void ReplayClick();
    void ReplaySpeedClick(int factor);
    void ReplayTick();
    void UpdateDriftSectors(int sample);
    void LapTimingClick(int tag);
    void ClearResultsClick();
    void ExportResultsClick();
    void LoadSectorsClick();
    void SaveSectorsClick();
    void AccelMenuClick();
    void DecelMenuClick();
    void AccelTestClick(int tag);
    void DecelTestClick(int tag);
    void CustomTestClick(int tag);
    bool PrepareQuickTest();
    // The custom X-Y graph preset as the G-circle, square beside the chart.
    void GCircleClick();

    // The replay's clock in milliseconds; tests put their own.
    std::function<int64_t()> Clock;

    bool Replaying() const { return FReplayRunning; }
    int ReplaySample() const { return FReplaySample; }
    const QTimer &Timer() const { return Timer1; }
    TDriftResults *Results() const;
    TDriftCar *Meter() const;
    TDriftG *Plot() const;
    QMenu *AccelMenu() const { return FAccelMenu; }
    QMenu *DecelMenu() const { return FDecelMenu; }
    QMenu *ReplayMenu() const { return FReplayMenu; }

private:
    void BuildTarvikGraphMenu();
    void OpenDriftWindows();
    void CloseDriftWindows();
    // Captions in the interface language (at creation and when it changes).
    void Retranslate();
    void ShowEvents(const TSectorEvents &events);
    void SetReplayRate();
    // The report generator window, opened as the main window's item does when it is not.
    TRepGen *OpenReport();
    void RunQuickTest(const TQuickTestRun &run, bool accel);
    void StartScan(TRepGen &report);
    int Edition() const;

    TGraphMenu &FMenu;
    TDriftToolsState &FState;
    QTimer Timer1;
    QElapsedTimer FElapsed;
    TReplayPace FPace;
    int FReplaySample = 0;
    bool FReplayRunning = false;
    int FReplayFactor = 1;
    QPointer<TDriftResults> FResults;
    QPointer<TDriftCar> FCar;
    QPointer<TDriftG> FPlot;
    QMenu *FAccelMenu = nullptr;
    QMenu *FDecelMenu = nullptr;
    QMenu *FReplayMenu = nullptr;
    QMenu *FLapMenu = nullptr;
    QMenu *FSectorsMenu = nullptr;
};

// Keeps the drift tools' state for the program run and adds the tools to every graph module
// that opens in the drift editions.
TDriftToolsState &InstallDriftTools(TServices &services, TShell &shell);
