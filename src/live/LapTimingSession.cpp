#include "live/LapTimingSession.h"

#include "core/model/ChannelCatalogue.h"
#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "link/LiveValues.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcLapTiming, "live.laptiming")

namespace
{
// The quick scan lets the window's events in, and moves the bar, this often.
constexpr int QuickScanYield = 512;

double HmsToSeconds(double t)
{
    const double h = std::trunc(t / 10000.0);
    const double r = t - h * 10000.0;
    const double m = std::trunc(r / 100.0);
    return h * 3600.0 + m * 60.0 + (r - m * 100.0);
}

double SecondsToHms(double seconds)
{
    const double h = std::trunc(seconds / 3600.0);
    const double r = seconds - h * 3600.0;
    const double m = std::trunc(r / 60.0);
    return h * 10000.0 + m * 100.0 + (r - m * 60.0);
}

// Samples between display samples when the source is live, by screen update rate; the live
// stream's rate is not known when lap timing opens, so these assume 20 Hz.
int LiveCountdown(int updateRate)
{
    switch (updateRate) {
    case 1:
        return 20;
    case 2:
        return 10;
    case 5:
        return 4;
    case 10:
        return 1;
    default:
        return 0;
    }
}

double NowSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}
} // namespace

TLapTimingSession::TLapTimingSession(TGlobalVariables &model, TMathsFunctions &maths,
                                     QObject *parent)
    : QObject(parent), FModel(model), FMaths(maths)
{
    FReplayTimer.setSingleShot(true);
    connect(&FReplayTimer, &QTimer::timeout, this, &TLapTimingSession::TimerTick);
    FTrackFrame = TrackFrame();
    ResetTable();
}

TLapTimingSession::~TLapTimingSession() = default;

void TLapTimingSession::ResetTable()
{
    Table.Reset(FModel.Constants.NumberOfSplits);
    FGates = GateSnapshot();
    emit TableChanged();
}

std::vector<double> TLapTimingSession::GateSnapshot() const
{
    const TSplitInfo &info = FModel.SplitInfo;
    std::vector<double> v{double(FModel.Constants.NumberOfSplits), info.RefLatitude,
                          info.RefLongitude, info.LongitudeScale};
    auto add = [&v](const TSplitRecord &r) {
        v.insert(v.end(), {r.Long1, r.Lat1, r.Long2, r.Lat2});
    };
    add(info.StartFinish);
    add(info.Finish);
    for (const TSplitRecord &r : info.Splits)
        add(r);
    return v;
}

std::vector<double> TLapTimingSession::TrackFrame() const
{
    const TSplitInfo &info = FModel.SplitInfo;
    return {info.RefLatitude, info.RefLongitude, info.LongitudeScale};
}

bool TLapTimingSession::SplitsRefreshed()
{
    // The track's points are metres from the old reference point: around the new one they
    // would be drawn in the wrong place, and a new line would join them.
    if (TrackFrame() != FTrackFrame) {
        FTrackFrame = TrackFrame();
        Track.Clear();
        emit DisplaySample();
    }
    if (GateSnapshot() == FGates)
        return false;
    ResetTable();
    return true;
}

bool TLapTimingSession::SetGate(int which)
{
    const bool recorded = GateSnapshot() == FGates;
    if (!Timer.SetGate(FModel, which))
        return false;
    // The record follows the key, or the next reference restored after a silence of the stream
    // would take the key's gate for a change and wipe the laps. A change it had not seen yet
    // (a splits file, say) still rebuilds the table when it is refreshed.
    if (recorded)
        FGates = GateSnapshot();
    return true;
}

void TLapTimingSession::ClearAllGates()
{
    const bool recorded = GateSnapshot() == FGates;
    TLapTimer::ClearAllGates(FModel);
    if (recorded)
        FGates = GateSnapshot();
}

void TLapTimingSession::ResetData()
{
    Timer.ResetData();
    // A running replay goes on from the file's first sample, which does not follow the last
    // one. A live stream does go on from its last sample, and the gate keys aim new gates
    // along the positions it held.
    if (FReplaying)
        Timer.ClearHistory();
    ReplayIndex = 0;
    FModel.SplitInfo.ReportGateValue = 0;
    Track.Clear();
    ResetTable();
    emit DisplaySample();
}

void TLapTimingSession::SetLiveThrottle()
{
    const int steps = int(std::trunc(FModel.DAXOType.LogRate / 20.0));
    // A logger that has not told its rate yet is stepped one sample at a time.
    ReplayStepsPerTick = ReplayStepsLeft = std::max(1, steps);
    UpdateCountdown = LiveCountdown(UpdateRate);
}

void TLapTimingSession::SourceChanged()
{
    const bool live = FModel.RealTimeMode != 0;
    if (live && FReplaying)
        StopReplay();
    Timer.ClearHistory();
    Track.Break();
    // A lap running in the old source would be closed by the new one's first start with a
    // time between two clocks, and the new laps written over the old columns would leave the
    // old times in every cell they miss. The new source starts at Lap 1 over an empty table,
    // and a replay from the file's start: where a stopped one stood belongs to the laps gone.
    Timer.ResetData();
    ReplayIndex = 0;
    FModel.SplitInfo.ReportGateValue = 0;
    ResetTable();
    if (live)
        SetLiveThrottle();
}

double TLapTimingSession::LogRate(bool live) const
{
    if (!live)
        return FModel.FileData.GetLogRate(ReplaySlot);
    // The stream's rate follows each packet's step: one lost packet, a repeated time or
    // midnight would change the period a split takes off, and the same crossing would read
    // differently live and replayed. The steady rate is the logger's once it is known.
    const TDAXOType &type = FModel.DAXOType;
    return type.SteadyLogRate > 0.0 ? type.SteadyLogRate : type.LogRate;
}

void TLapTimingSession::Throttle(double logRate)
{
    if (UpdateCountdown == 0) {
        FDisplay = true;
        const int quotient =
            UpdateRate > 0 && logRate > 0 ? int(std::trunc(logRate / UpdateRate)) : 0;
        UpdateCountdown = quotient > 0 ? quotient - 1 : 0;
    } else {
        --UpdateCountdown;
    }
}

void TLapTimingSession::LiveSample(const TComms &comms)
{
    if (TMathsFunctions::LostFix(comms.Latitude, comms.Longitude, comms.Satellites)) {
        // Not timed, but the track breaks here as a replay's does: joined, it would cut a
        // straight line across the circuit from the last fix to the next.
        Track.PlotSample(FModel, comms.Latitude, comms.Longitude, comms.Satellites);
        return;
    }
    TLapSample s;
    s.Latitude = comms.Latitude;
    s.Longitude = comms.Longitude;
    s.Time = comms.Time;
    s.TimeHms = SecondsToHms(comms.Time);
    // The stream already gives knots, the unit a replayed file's speed is brought to.
    s.SpeedKnots = comms.SpeedKnots;
    s.Heading = comms.Heading;
    s.Satellites = comms.Satellites;
    Throttle(FModel.DAXOType.LogRate);
    Process(s, true);
}

void TLapTimingSession::Process(const TLapSample &sample, bool live)
{
    // A replayed lost fix still takes its place in the replay's pace and breaks the track; the
    // running lap time stands until the next sample with a position, as it does live.
    if (!TMathsFunctions::LostFix(sample.Latitude, sample.Longitude, sample.Satellites)) {
        Timer.PushSample(sample);
        const uint64_t revision = Table.Revision();
        Timer.UpdateTimes(FModel, FMaths, Table, LogRate(live),
                          [this] { return Now ? Now() : QDateTime::currentDateTime(); });
        if (Table.Revision() != revision)
            emit TableChanged();
    }

    if (!TTrackPlot::HasFix(sample.Latitude, sample.Longitude, sample.Satellites)) {
        Track.PlotSample(FModel, sample.Latitude, sample.Longitude, sample.Satellites);
    } else if (FModel.SplitInfo.ReferenceSet &&
               !(UpdateOnlyWhenMoving &&
                 Timer.SampleSpeed < FModel.Constants.MovingSpeedThreshold)) {
        TTrackGovernor &g = Track.Governor;
        const int waiting = live && PortBacklog ? PortBacklog() : 0;
        // A replay has no port to fall behind: its samples, of no packets' length, always let
        // the track grow.
        const int sampleBytes = live ? (SampleBytes ? SampleBytes() : 0) : 14;
        g.BacklogStep(waiting, sampleBytes);
        Track.PlotSample(FModel, sample.Latitude, sample.Longitude, sample.Satellites);
        if (live || FLastTickTime == 0) {
            g.SetLiveMaximum(LogRate(live));
        } else {
            g.ReplayStep(std::floor(FTickTime - FLastTickTime), UpdateRate,
                         FQuickScan ? 0 : ReplaySpeed, LogRate(false));
        }
        if (!live)
            FLastTickTime = FTickTime;
    }
    if (FDisplay) {
        FDisplay = false;
        emit DisplaySample();
    }
}

TLapTimingSession::TReplayStart TLapTimingSession::StartReplay()
{
    QString fileName;
    FModel.FileData.GetFileName(ReplaySlot, fileName);
    if (fileName.isEmpty())
        return TReplayStart::NoFile;
    const double rate = FModel.FileData.GetLogRate(ReplaySlot);
    if (ReplaySpeed != 0 && !(rate > 0))
        return TReplayStart::NoLogRate;
    // A replay from the file's start follows no sample before it and times that file alone,
    // from an empty table (the file may not be the one replayed before); one resumed after a
    // stop goes on from its last sample with its laps, unless another file was loaded
    // meanwhile: its laps would be timed on from the old file's place and mixed with them.
    const int count = FModel.FileData.GetSampleCount(ReplaySlot);
    if (ReplayIndex != 0 && (fileName != FReplayFile || count != FReplayCount))
        ReplayIndex = 0;
    FReplayFile = fileName;
    FReplayCount = count;
    if (ReplayIndex == 0) {
        Timer.ClearHistory();
        Track.Break();
        Timer.ResetData();
        ResetTable();
    }
    FReplaying = true;
    emit ReplayStateChanged(true);
    if (ShowProgress)
        ShowProgress(true, count);
    if (ReplaySpeed == 0) {
        FLastTickTime = 0;
        QuickScan();
        return TReplayStart::Finished;
    }
    ReplayStepsPerTick = ReplayStepsLeft = ReplaySpeed;
    FModel.DAXOType.SetLogRate(rate);
    UpdateCountdown = LiveCountdown(UpdateRate);
    FReplayTimer.setInterval(std::max(1, int(std::trunc(1000.0 / rate))));
    FReplayTimer.start();
    return TReplayStart::Started;
}

void TLapTimingSession::QuickScan()
{
    FQuickScan = true;
    const QPointer<TLapTimingSession> alive(this);
    while (!ReplayStep()) {
        if (ReplayIndex % QuickScanYield == 0) {
            QCoreApplication::processEvents();
            if (!alive)
                return;
        }
    }
    FQuickScan = false;
}

void TLapTimingSession::StopReplay()
{
    // The map is drawn on display samples only, up to a second of the file apart, while the
    // times are up to date: a stop draws the samples since the last one.
    if (Halt())
        emit DisplaySample();
}

bool TLapTimingSession::Halt()
{
    FReplayTimer.stop();
    const bool was = FReplaying;
    FReplaying = false;
    FQuickScan = false;
    FLastTickTime = 0;
    if (ShowProgress)
        ShowProgress(false, 0);
    if (was)
        emit ReplayStateChanged(false);
    return was;
}

void TLapTimingSession::EndReplay()
{
    ReplayIndex = 0;
    Halt();
    Timer.ResetData();
    FModel.SplitInfo.ReportGateValue = 0;
    emit DisplaySample();
}

TLapSample FileSample(const TGlobalVariables &model, int index)
{
    // The main run (slot 1) matches the working copy sample for sample only until the report
    // generator loads a file into slot 0 alone or the graph copies a section of slot 0 into
    // slot 1: its time and speed would then belong to another sample, or another run.
    constexpr int slot = ReplaySlot;
    TLapSample s;
    // A sample the satellites column does not reach has no count, rather than a count of 0
    // that would take every position of the run for a lost fix.
    if (index < model.GetChannelSampleCount(ChSatellites, slot))
        s.Satellites = int(model.GetChannelValue(ChSatellites, slot, index));
    else
        s.Satellites.reset();
    s.Heading = model.GetChannelValue(ChHeading, slot, index);
    s.Latitude = model.GetChannelValue(ChLatitude, slot, index);
    s.Longitude = model.GetChannelValue(ChLongitude, slot, index);
    if (index < model.GetChannelSampleCount(ChTime, slot)) {
        s.TimeHms = model.GetChannelValue(ChTime, slot, index);
        s.Time = HmsToSeconds(s.TimeHms);
    } else {
        // A file logged without a time of day: its clock standing at 0 would time every lap,
        // split and sector as 00:00.00. The run time the reader builds from the rate is a
        // clock of the same samples.
        s.Time = model.GetChannelValue(ChRunTime, slot, index);
        s.TimeHms = SecondsToHms(s.Time);
    }
    s.SpeedKnots =
        model.UnitsOfMeasurement.SpeedToKmh(model.GetChannelValue(ChSpeed, slot, index)) /
        model.Constants.KmhPerKnot;
    return s;
}

bool TLapTimingSession::ReplayStep()
{
    const int count = FModel.FileData.GetSampleCount(ReplaySlot);
    // Compared with >= so that an empty run ends the replay instead of running on.
    if (ReplayIndex >= count) {
        EndReplay();
        return true;
    }
    Process(FileSample(FModel, ReplayIndex), false);
    ++ReplayIndex;
    if (ReplayIndex % QuickScanYield == 0 && MoveProgress)
        MoveProgress(ReplayIndex);
    if (ReplayIndex >= count) {
        EndReplay();
        return true;
    }
    return !FReplaying;
}

void TLapTimingSession::TimerTick()
{
    const double rate = FModel.FileData.GetLogRate(ReplaySlot);
    while (ReplayStepsLeft != 0) {
        FTickTime = NowSeconds();
        Throttle(rate);
        --ReplayStepsLeft;
        if (ReplayStep() || !FReplaying)
            break;
    }
    ReplayStepsLeft = ReplayStepsPerTick;
    if (FReplaying)
        FReplayTimer.start();
}
