#pragma once
// What the core, the file routines and the link layer ask of the graph and analysis windows.
// Those windows live in higher libraries: the graph subsystem's install call puts its window
// factories into TGraphSeams, and each window puts itself there while it exists and clears
// itself when it goes, so a null pointer means "not open". The window is the one writer of its
// pointer: a factory's caller never stores what it made. Nothing here has behaviour of its
// own beyond "do nothing while the window is closed".
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The graph module's controller window.
class TGraphMenuService
{
public:
    virtual ~TGraphMenuService() = default;
    // Opens the module: creates its chart, data and map windows on first use and shows the runs.
    virtual void ShowGraph() = 0;
    // Slot 1 main run, 2..4 compare runs, 0 append to the main run, 5 circuit-map overlay. With
    // readFile the file routines read a file first; otherwise the slot is rebuilt from the model.
    virtual void LoadRunSlot(int slot, bool readFile, bool clearCompareRuns) = 0;
    virtual void GraphReportSection(int startSample, int endSample, int runNumber) = 0;
    virtual void SetWindowsDisabled(bool disable, bool byHiding) = 0;
    virtual void RedrawGates() = 0;
    // True after linking its navigator when one of its windows is the active one.
    virtual bool LinkNavigatorIfActive() = 0;
    virtual void RecalcCentrelineDeviation() = 0;
    // Copies chart channel and axis settings back into the model before a save.
    virtual void StoreChannelSettings() = 0;
    // Copies a run's map alignment offsets into its file slot.
    virtual void StoreTrackOffsets(int slot) = 0;
    // Redraws the six sector markers on the map.
    virtual void RedrawSectorMarkers() = 0;
    // Closes the module (the main window does so for live mode, for the real-time plot and at
    // exit); it then clears TGraphSeams::Menu.
    virtual void Close() {}
    // Shows a report test's samples of the working copy as a band on the chart (a click on the
    // test's result row); nothing until the chart can show one.
    virtual void SetRepGenRunBand(int startSample, int endSample)
    {
        (void)startSample;
        (void)endSample;
    }
    // Puts the chart's cursor on the main run's point for a sample of the working copy (the
    // report generator's replay): a sample beyond the main run's ends takes the nearest end,
    // but one outside a report section graphed as the main run leaves the cursor where it is.
    virtual void MoveCursorToSample(int sample) { (void)sample; }
    // A sample of the same replay that the cursor passes without stopping (it follows at
    // screen pace): found in the main run as above, and told to what scores sample by sample,
    // without a redraw. Each replayed sample comes once, by one call or the other, in order.
    virtual void PassReplayedSample(int sample) { (void)sample; }
    // The working copy's sample the main run starts at while the main run is a report section
    // of it; nullopt while the main run is the working copy itself.
    virtual std::optional<int> MainRunSectionStart() const { return std::nullopt; }
    // Where that section starts now, after a tool inserted or dropped samples of the working
    // copy before it (the dropout repair); nothing while the main run is no section.
    virtual void MoveMainRunSection(int start) { (void)start; }
};

// The graph's data grid window.
class TGraphGridService
{
public:
    virtual ~TGraphGridService() = default;
    // Header cell of the grid at (column, row 0); the file writers put a saved slot's file name
    // in column slot + 1.
    virtual void SetHeaderCell(int column, const QString &text) = 0;
};

// The post-processing smoother window.
class TKalmanFilterService
{
public:
    virtual ~TKalmanFilterService() = default;
    virtual void SaveFilteredFile() = 0;
    // Re-reads slot 1 and shows its statistics; the loader calls it after every good load.
    virtual void ShowFileStatistics() = 0;
    // 1 runs unattended (no dropout prompt).
    virtual void SetAutoMode(int mode) = 0;
    // The "Run Filter" command on the file in slot 0.
    virtual void RunFilter() = 0;
    virtual void Close() = 0;
    // Shows the window (the main window's Kalman Filter command, after creating it).
    virtual void Show() {}
};

// The centre-line deviation set-up window. While it is open the source switch leaves the
// desktop alone; while it is open (and lap timing is not) it alone gets the live samples,
// through the stream receiver's DeviationSetup receiver, and it hears of silence and source
// changes through the message hub like every window.
class TDeviationSetupService
{
public:
    virtual ~TDeviationSetupService() = default;
};

struct TGraphSeams {
    TGraphMenuService *Menu = nullptr;
    // Creates the graph module with the given owner (the application for the Graph command,
    // the main window for a report-generator section); the module sets Menu.
    std::function<void(QObject *owner)> CreateMenu;
    TGraphGridService *Grid = nullptr;
    TKalmanFilterService *KalmanFilter = nullptr;
    // Creates the smoother window with the given owner; the window sets KalmanFilter.
    std::function<void(QObject *owner)> CreateKalmanFilter;
    TDeviationSetupService *DeviationSetup = nullptr;
    // The deviation set-up window with the given owner; the window sets DeviationSetup.
    std::function<void(QObject *owner)> CreateDeviationSetup;
    // Creates the body-angle window, makes the pitch and roll channels of the file in slot 0
    // for the clicked command item, and releases the window, also when the run fails.
    std::function<void(QObject *owner, QObject *menuItem)> RunBodyAngleChannels;
    // Shows the radius-of-turn set-up window with the given owner.
    std::function<void(QObject *owner)> ShowRadiusOfTurn;
    // Start/finish and split-line files (".spl", ".ksf"): reads the file into the gate lines
    // of the data model and refreshes the split displays; reports its own errors. The
    // hand-over of such a file from a second launch uses it.
    std::function<void(const QString &fileName)> SplitFileLoader;
    // The drift editions' tools, added to a graph module as it opens in those editions.
    std::function<void(QObject &graphMenu)> AddDriftTools;
    // Opens (or brings forward) the maths-channel window: the graph module's "Generate New
    // Channel" (formula 1, generated into the file) or, with forReport, the report generator's
    // five formulas with "Apply". Set by the graph subsystem's install.
    std::function<void(QWidget *owner, bool forReport)> ShowMathsChannel;

    // SplitFileLoader when installed; false when nothing could take the file.
    bool LoadSplitFile(const QString &fileName) const
    {
        if (!SplitFileLoader)
            return false;
        SplitFileLoader(fileName);
        return true;
    }
    // Redraws the sector markers when the graph module is open; nothing otherwise.
    void RefreshSectorMarkers() const
    {
        if (Menu)
            Menu->RedrawSectorMarkers();
    }
};
