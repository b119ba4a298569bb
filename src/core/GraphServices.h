#pragma once
// What the core and the link layer ask of the graph and analysis windows. Those windows live in
// higher libraries: each registers itself in the matching global below while it exists and
// clears it when it goes, so a null pointer means "not open". Nothing here has behaviour of its
// own beyond "do nothing while the window is closed".
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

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
    // exit); it then clears GraphMenu.
    virtual void Close() {}
};
extern TGraphMenuService *GraphMenu;
// Creates the graph module with the given owner (the application for the Graph command, the
// main window for a report-generator section); it then registers in GraphMenu. Registered at
// start-up by the library that holds the module, empty until then.
extern std::function<TGraphMenuService *(QObject *owner)> CreateGraphMenu;

// The graph's data grid window.
class TGraphGridService
{
public:
    virtual ~TGraphGridService() = default;
    // Header cell of the grid at (column, row 0); the file writers put a saved slot's file name
    // in column slot + 1.
    virtual void SetHeaderCell(int column, const QString &text) = 0;
};
extern TGraphGridService *GraphGrid;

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
extern TKalmanFilterService *KalmanFilter;
// Creates the smoother window with the given owner (it then registers in KalmanFilter);
// registered at start-up by the library that holds the window, empty until then.
extern std::function<TKalmanFilterService *(QObject *owner)> CreateKalmanFilter;

// The centre-line deviation set-up window: while it is open (and lap timing is not) it alone
// gets the live samples.
class TDeviationSetupService
{
public:
    virtual ~TDeviationSetupService() = default;
    virtual void NewSample() = 0;
    virtual void NoComms() = 0;
    virtual void SourceChanged() = 0;
};
extern TDeviationSetupService *DeviationSetup;

// The windows of the analysis subsystem that the main window's Tools commands open; each is
// registered at start-up by the library that holds it and empty until then.
// The deviation set-up window with the given owner (it then registers in DeviationSetup).
extern std::function<TDeviationSetupService *(QObject *owner)> CreateDeviationSetup;
// Creates the body-angle window, makes the pitch and roll channels of the file in slot 0 for the
// clicked command item, and releases the window, also when the run fails.
extern std::function<void(QObject *owner, QObject *menuItem)> RunBodyAngleChannels;
// Shows the radius-of-turn set-up window with the given owner.
extern std::function<void(QObject *owner)> ShowRadiusOfTurn;

// Start/finish and split-line files (".spl", ".ksf"): reads the file into the gate lines of
// the data model and refreshes the split displays; reports its own errors. Registered by the
// library that reads these files; the hand-over of such a file from a second launch uses it.
extern std::function<void(const QString &fileName)> SplitFileLoader;
// SplitFileLoader when registered; false when nothing could take the file.
bool LoadSplitFile(const QString &fileName);

// A drift-mode sector gate: two points in minutes of arc, as in a split record.
struct TSectorGate {
    double Long1 = 0.0;
    double Lat1 = 0.0;
    double Long2 = 0.0;
    double Lat2 = 0.0;

    bool IsSet() const { return Long1 != 0.0 || Lat1 != 0.0 || Long2 != 0.0 || Lat2 != 0.0; }
};

// One of the six sectors; the graph module keeps each sector's results alongside.
struct TSector {
    TSectorGate StartGate;
    TSectorGate EndGate;
    uint32_t StartColour = 0; // 0x00BBGGRR
    uint32_t EndColour = 0;
};

inline constexpr int SectorCount = 6;
extern std::array<TSector, SectorCount> SectorTable;

// Redraws the sector markers when the graph module is open; nothing otherwise.
void RefreshSectorMarkers();
