#pragma once
// TLapTiming: the controller of real-time lap timing. It has no window of its own: its
// navigator menu goes into the main window's third toolbar, and it owns the split-times and
// circuit-track windows, the timing session, the replay and the menu commands. While it exists
// the stream receiver hands it every live sample and nobody else.
//
// The install call (InstallLapTiming) adds the main window's "Real Time Plot" and "Lap Timing"
// items, which create it and start it; "Close Real Time Plot" (or Ctrl+F4 in its windows) ends
// it and gives the main window back what it had.
#include "core/ui/FileRoutinesWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QPrinter;
class TCircuitTrackWindow;
class TLapTimingSession;
class TShell;
class TSplitTimesWindow;
struct TServices;

// What the main window lends lap timing: its gate-width and number-of-splits services.
struct TLapTimingHost {
    // "Gate Width (m)" and the width as text.
    std::function<QString(QString *valueText)> GateWidthCaption;
    std::function<void(const QString &text)> SetGateWidth;
    std::function<QString()> MaxSplitsCaption;
    std::function<void()> AskMaxSplits;
    // Loads a circuit file chosen by the user into file slot 4 (the open dialog on its circuit
    // files); false when nothing was loaded. Then gives slot 4 back.
    std::function<bool()> LoadCircuitFile;
    std::function<void()> ReleaseCircuitFile;
};

class TLapTiming : public QObject
{
    Q_OBJECT
public:
    TLapTiming(TServices &services, TShell &shell, const TLapTimingHost &host);
    ~TLapTiming() override;

    // The main window closed these to open lap timing; they are reopened when it closes.
    bool ReopenRepGen = false;
    bool ReopenGraph = false;

    // Shows the windows and takes the main items; the session is set up on the first call
    // only, later ones leave its laps and choices as they are.
    void StartLapTiming();
    // Stops a replay, gives the main window its menu and items back and frees lap timing.
    void Close();
    // Gate markers redrawn and the times table rebuilt empty.
    void ResetLapTiming();
    // The overlay from a circuit file, once the reference point exists.
    void LoadOverlayTrack();

    TLapTimingSession &Session() { return *FSession; }
    TSplitTimesWindow *SplitTimes() const;
    TCircuitTrackWindow *CircuitTrack() const;
    QMenu *NavigatorMenu() const;
    QAction *Item(const char *objectName) const;

    // Menu commands, also for tests.
    void ReplayClick();
    void ResetDataClick();
    void SetGate(int gate);
    void ClearAllGates();
    // Saves the table; filterIndex 1 comma-separated values, 2 the text report. False when the
    // user kept an existing file or the file could not be written (the user was told).
    bool SaveLapTimes(const QString &chosenName, int filterIndex);
    // The circuit chart on a landscape page, the times table on portrait pages; with both, one
    // document, the map first.
    void Print(QPrinter &printer, bool map, bool times);
    void PrintMap(QPrinter &printer);
    void PrintTimes(QPrinter &printer);

private:
    void BuildMenu();
    void ReadChoices();
    void SourceChanged();
    void ReplayStateChanged(bool running);
    void SaveLapTimesClick();
    void SetSplitNamesClick();
    void BlockMainItems(bool block);
    void Retranslate();
    void PrintClick(bool map, bool times);

    TServices &FServices;
    TShell &FShell;
    TLapTimingHost FHost;
    std::unique_ptr<TLapTimingSession> FSession;
    QPointer<TSplitTimesWindow> FSplitTimes;
    QPointer<TCircuitTrackWindow> FCircuitTrack;
    QPointer<QMenu> FMenu;
    QActionGroup *FSpeedGroup = nullptr;
    QActionGroup *FRateGroup = nullptr;
    QPointer<QAction> FCircuitMapItem;
    bool FCircuitMapItemWas[2] = {false, false}; // visible, enabled
    int FProgressMaximum = 0;
    bool FStarted = false;
    bool FClosing = false;
    // A replay reads the loaded file sample by sample, letting events through: loads wait
    // until it stops.
    std::optional<TFileRoutinesWindow::TRunning> FReplayHold;
};

// The open lap timing; null while it is closed.
TLapTiming *LapTimingWindow();

// Adds the main window's "Real Time Plot" (Tools menu) and "Lap Timing" items.
void InstallLapTiming(TServices &services, TShell &shell, const TLapTimingHost &host);
// "Real Time Plot" closes the report generator and the graph first; "Lap Timing" does not.
TLapTiming *OpenLapTiming(TServices &services, TShell &shell, const TLapTimingHost &host,
                          bool closeOthers);
