#pragma once
// TLapTimingSession: what the lap-timing window does, without the window. It takes the live
// samples of the logger or steps through the loaded file (on a timer at the file's log rate
// times 1, 2 or 5, or as a quick scan that lets the event loop run every 512 samples), runs the
// timing step and plots the track, and decides which samples are displayed.
//
// The window owns one, shows its table and track when it signals, and maps its menu onto the
// settings here. Everything runs on the user-interface thread.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

#include "live/CircuitTrack.h"
#include "live/LapTimes.h"

class TComms;
class TGlobalVariables;
class TMathsFunctions;

// The file slot a replay reads: the working copy, which names the file, gives its rate and
// the number of samples replayed.
inline constexpr int ReplaySlot = 0;

// Sample `index` of the loaded file as lap timing reads it, every field from the replayed slot.
TLapSample FileSample(const TGlobalVariables &model, int index);

class TLapTimingSession : public QObject
{
    Q_OBJECT
public:
    TLapTimingSession(TGlobalVariables &model, TMathsFunctions &maths, QObject *parent = nullptr);
    ~TLapTimingSession() override;

    TLapTimer Timer;
    TLapTimesTable Table;
    TTrackPlot Track;

    // The menu's choices ("\Lap Timing" "Replay Speed", "Update Delay").
    int ReplaySpeed = 5; // 0 quick scan, 1, 2 or 5
    int UpdateRate = 5;  // Hz: 1, 2, 5, 10 or 20
    bool UpdateOnlyWhenMoving = false;

    int ReplayIndex = 0;
    int ReplayStepsPerTick = 1;
    int ReplayStepsLeft = 1;
    int UpdateCountdown = 0;

    // Bytes unread at the port and the bytes one sample takes, for the track governor; empty:
    // no backlog.
    std::function<int()> PortBacklog;
    std::function<int()> SampleBytes;
    // The one progress display: shown with a maximum, moved, hidden.
    std::function<void(bool visible, int maximum)> ShowProgress;
    std::function<void(int position)> MoveProgress;
    // Wall-clock time of a lap end; tests fix it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    // Table empty with the model's number of splits.
    void ResetTable();
    // The gates, their number or the reference point may have changed: the table is rebuilt
    // (true) when one of them did, and the track is cleared when the reference point moved.
    // A reference restored unchanged, as the live source does when the stream comes back after
    // a silence, keeps the times and the track of the session.
    bool SplitsRefreshed();
    // The gate keys: a line set where the car is, or every gate cleared. They only move the
    // lines, so the laps timed so far stay.
    bool SetGate(int which);
    void ClearAllGates();
    // "Reset Data": no lap, replay from the start, track cleared, table cut back to Lap 1.
    void ResetData();
    // Opening and a change of source: live samples throttled to the logger's rate.
    void SetLiveThrottle();
    // The data source changed between the live logger and a file: no position, lap or time of
    // the old source is kept (the table is cut back to Lap 1, waiting for the start, and the
    // track breaks: the old source's points stay, not joined to the new one's), a replay
    // stops when the source is live, which is then throttled, and the next replay starts from
    // the file's first sample.
    void SourceChanged();

    // One live sample from the live-values object.
    void LiveSample(const TComms &comms);

    // ---- Replay of the loaded file ----
    enum class TReplayStart { Started, Finished, NoFile, NoLogRate };
    // Starts at the chosen speed; a quick scan runs to its end before this returns.
    TReplayStart StartReplay();
    // Keeps the replay's place for a resume, and draws the track up to it.
    void StopReplay();
    bool Replaying() const { return FReplaying; }
    // One file sample; true when the replay has ended (or was stopped).
    bool ReplayStep();

signals:
    // A display sample was timed and plotted: the track should be drawn now.
    void DisplaySample();
    // The table changed (at most once per sample).
    void TableChanged();
    void ReplayStateChanged(bool running);

private:
    void Process(const TLapSample &sample, bool live);
    void Throttle(double logRate);
    void QuickScan();
    void TimerTick();
    void EndReplay();
    // The replay's timer and progress stopped; true when a replay was running.
    bool Halt();
    double LogRate(bool live) const;

    std::vector<double> GateSnapshot() const;
    std::vector<double> TrackFrame() const;

    TGlobalVariables &FModel;
    TMathsFunctions &FMaths;
    std::vector<double> FGates;
    // The reference point the track's points are measured from.
    std::vector<double> FTrackFrame;
    QTimer FReplayTimer;
    bool FReplaying = false;
    bool FQuickScan = false;
    bool FDisplay = false;
    double FLastTickTime = 0; // seconds, 0: none
    double FTickTime = 0;
    // The file a stopped replay stands in, so that a resume goes on only in that file.
    QString FReplayFile;
    int FReplayCount = 0;
};
