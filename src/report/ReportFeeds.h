#pragma once
// The three ways samples reach the report engine: a loaded file scanned at once, the same file
// replayed one sample per timer tick, and the live stream of the connected logger. Each writes
// one sample into the engine's ring and calls TReportEngine::ProcessSample once per sample; the
// file feeds also write the coming speeds ahead of the processed position, the live feed
// processes a position a few samples behind the newest.
//
// The scan lets the event loop run every 512 samples (through Yield, with the progress) and
// honours Pause and Reset between samples; the window that owns the feed decides what pausing
// means for its menus. Nothing here writes into the loaded data.
#include <QObject>
#include <QString>
#include <QTimer>

#include "core/model/SeriesView.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TReportEngine;
class TComms;
class TGlobalVariables;
class TUnitsOfMeasurement;

// One logged sample as the feeds need it. Time is seconds since midnight; height in the chosen
// distance unit; speeds, the vertical velocity among them, in the chosen speed unit.
struct TReportSample {
    uint8_t Satellites = 0;
    bool Trigger = false;
    bool DGPS = false;
    bool StatusBit5 = false; // file only: the logger's status flag, standard channel 113
    double Time = 0.0;
    // The logger's own clock reading, hhmmss.ss, where the source has one (a loaded run): the
    // report's times of day show it as written, since a trip through seconds can leave
    // 235959.67 as 235959.66999999998. Without it the time of day is made from Time.
    std::optional<double> Clock;
    double Latitude = 0.0;
    double Longitude = 0.0;
    double Velocity = 0.0;
    double Heading = 0.0;
    double Height = 0.0;
    double VerticalVelocity = 0.0;
    double EventTime = 0.0;
    double Deviation = 0.0; // live only: the file feed accumulates its own
    double RelativeHeight = 0.0; // file only: the stream carries none
    double YawRate = 0.0;
    double SlipAngle = 0.0;
    double RadiusOfTurn = 0.0;
    double Distance = 0.0;
    double SpeedQuality = 0.0;
    std::array<double, 4> Analog{};
    std::array<double, 32> Channels{};
};

class TReportSampleSource
{
public:
    virtual ~TReportSampleSource() = default;
    virtual int SampleCount() const = 0;
    virtual double LogRate() const = 0;
    // Index in 0..SampleCount()-1.
    virtual void Sample(int index, TReportSample &out) const = 0;
    // Velocity only, for the look-ahead (index may be past the end: 0 then).
    virtual double Velocity(int index) const = 0;
};

// Slot `slot` of the data model (the working copy, slot 0, is what the report scans), read
// through series views: valid until that slot is loaded, cleared or resized again.
class TModelSampleSource : public TReportSampleSource
{
public:
    explicit TModelSampleSource(const TGlobalVariables &model, int slot = 0);
    int SampleCount() const override;
    double LogRate() const override;
    void Sample(int index, TReportSample &out) const override;
    double Velocity(int index) const override;

private:
    double FRate;
    TSeriesView FSatellites, FTrigger, FStatusBit5, FTime, FLatitude, FLongitude, FSpeed, FHeading,
        FHeight, FVerticalVelocity, FEventTime, FRelativeHeight, FYawRate, FSlipAngle,
        FRadiusOfTurn, FDistance, FSpeedQuality;
    std::array<TSeriesView, 32> FChannels;
};

// The channel of the data model a file feed fills formula variable `variable` from (its index
// in the formula identifier list), or -1 for one the engine or the feed works out itself.
int ReportVariableChannel(int variable);

// A time of day in seconds as the number hhmmss.ss.
double SecondsToHhmmss(double seconds);

class TReportFeed : public QObject
{
public:
    explicit TReportFeed(TReportEngine &engine, QObject *parent = nullptr);

    // Called every 512 scanned samples with (samples done, samples in all); lets the event loop
    // run. Pause or Reset called from there stop the scan before the next sample.
    std::function<void(int done, int total)> Yield;
    // The run stopped by itself: end of the data, the repeat stop rule or a full grid.
    std::function<void()> OnStopped;
    // Each replayed sample, for the live windows and the graph cursor to follow.
    std::function<void(int sampleIndex)> OnReplaySample;
    // The centre-line deviation the file feed accumulated up to its last sample (the loaded
    // data has no such values to show).
    double LastDeviation() const { return FDeviation; }

    // Set when a test was picked: every scan or replay start then writes a line with the test's
    // name (Env.TestFileName without folder and extension) until the caller clears it.
    bool TestNameLinePending = false;

    bool Running() const { return FRunning; }
    int FilePosition() const { return FFilePosition; }
    uint8_t RingIndex() const { return FRingIndex; }

    // Starts (or resumes) a run. The engine's StartTest is called here.
    void Start();
    // Stops processing between samples; a later Start resumes where it stopped.
    void Pause();
    // The run reset: engine and ring back to their initial state, file position 0.
    void Reset();

    // Scans the whole source (from the file position) in one loop.
    void ScanFile(const TReportSampleSource &source);
    // Replays the source at its log rate times `factor`, one sample per tick.
    void StartReplay(const TReportSampleSource &source, double factor);
    // One replay step (the timer calls it; tests may call it directly).
    void ReplayTick();

    // One live sample of the connected logger; `loggerRate` its log rate (0 taken as 20). The
    // rate given with the run's first sample holds until the run is reset; one the stream has
    // not yet settled on (`rateSettled` false) is followed until the ring has warmed up.
    void LiveSample(const TReportSample &sample, double loggerRate, bool rateSettled = true);
    // The stream's latest values as a sample in `units` (null: km/h and metres), the units the
    // engine is given: the stream keeps its vertical velocity in m/s.
    static TReportSample FromLiveValues(const TComms &comms, const TUnitsOfMeasurement *units);

private:
    void WriteSample(uint8_t position, const TReportSample &sample);
    void FeedFileSample(const TReportSampleSource &source, int index, bool process);
    void WriteTestNameLine();
    void PrefillRingAtFileStart(const TReportSampleSource &source);
    void Process(uint8_t index);
    void AdvanceFile();
    void Stopped();

    TReportEngine &FEngine;
    bool FRunning = false;
    int FFilePosition = 0;
    uint8_t FRingIndex = 0;
    bool FRingWarmUp = true;
    double FDeviation = 0.0;   // deviation of the last fed file sample
    bool FPrevTrigger = false; // trigger of the last fed file sample
    double FLiveRate = 0.0;    // the live run's rate; 0 until its first sample
    bool FLiveRateProvisional = false; // FLiveRate is one the stream had not settled on
    const TReportSampleSource *FReplaySource = nullptr;
    bool FInReplayStep = false; // a replay step runs (its sample hook may let events through)
    const TReportSampleSource *FCacheSource = nullptr;
    int FCacheIndex = -1;
    int FLookAheadFrom = -1; // the sample whose look-ahead is already in the ring
    TReportSample FCache;
    QTimer FReplayTimer;
};
