#include "report/ReportFeeds.h"

#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "link/LiveValues.h"
#include "report/ReportEngine.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopedValueRollback>

#include <cmath>
#include <numbers>

Q_LOGGING_CATEGORY(lcReportFeed, "report.feed")

namespace
{
constexpr int kYieldEvery = 512;
constexpr double kFeedKmhPerMps = 3.6;
}

double SecondsToHhmmss(double t)
{
    const double h = std::trunc(t / 3600.0);
    const double m = std::trunc((t - 3600.0 * h) / 60.0);
    const double s = t - (3600.0 * h + 60.0 * m);
    return 10000.0 * h + 100.0 * m + s;
}

// ---- The data model as a source ----

TModelSampleSource::TModelSampleSource(const TGlobalVariables &model, int slot)
    : FRate(model.FileData.GetLogRate(slot) > 0.0 ? model.FileData.GetLogRate(slot) : 20.0)
{
    auto view = [&](int id) { return TSeriesView::Of(model, id, slot); };
    FSatellites = view(ChSatellites);
    FTrigger = view(ChTriggerFlag);
    FStatusBit5 = view(ChBit5Flag);
    FTime = view(ChTime);
    FLatitude = view(ChLatitude);
    FLongitude = view(ChLongitude);
    FSpeed = view(ChSpeed);
    FHeading = view(ChHeading);
    FHeight = view(ChHeight);
    FVerticalVelocity = view(ChVerticalVelocity);
    FEventTime = view(ChEventTime);
    FRelativeHeight = view(ChRelativeHeight);
    // Yaw rate and slip angle as the maths channels name them.
    FYawRate = view(ChYawRate);
    FSlipAngle = view(ChSlipAngle);
    FRadiusOfTurn = view(ChRadiusOfTurn);
    FDistance = view(ChDistance);
    FSpeedQuality = view(ChSpeedQuality);
    for (int k = 0; k < 32; ++k)
        FChannels[static_cast<size_t>(k)] = view(FirstCANChannelId + k);
}

int TModelSampleSource::SampleCount() const
{
    return static_cast<int>(FSpeed.Size());
}

double TModelSampleSource::LogRate() const
{
    return FRate;
}

double TModelSampleSource::Velocity(int index) const
{
    return FSpeed[static_cast<size_t>(index)];
}

void TModelSampleSource::Sample(int i, TReportSample &out) const
{
    const size_t at = static_cast<size_t>(i);
    out.Satellites = static_cast<uint8_t>(FSatellites[at]);
    out.Trigger = FTrigger[at] != 0.0;
    out.DGPS = false;
    out.StatusBit5 = FStatusBit5[at] == 1.0;
    // The run holds the logger's clock as the number hhmmss.ss; the feeds work in seconds.
    out.Clock = FTime[at];
    out.Time = TMathsFunctions::HHMMSSToSeconds(*out.Clock);
    out.Latitude = FLatitude[at];
    out.Longitude = FLongitude[at];
    out.Velocity = FSpeed[at];
    out.Heading = FHeading[at];
    out.Height = FHeight[at];
    out.VerticalVelocity = FVerticalVelocity[at];
    out.EventTime = FEventTime[at];
    out.RelativeHeight = FRelativeHeight[at];
    out.YawRate = FYawRate[at];
    out.SlipAngle = FSlipAngle[at];
    out.RadiusOfTurn = FRadiusOfTurn[at];
    out.Distance = FDistance[at];
    out.SpeedQuality = FSpeedQuality[at];
    for (int k = 0; k < 32; ++k) {
        const TSeriesView &channel = FChannels[static_cast<size_t>(k)];
        out.Channels[static_cast<size_t>(k)] = channel.Empty() ? 0.0 : channel[at];
    }
}

int ReportVariableChannel(int variable)
{
    // As Sample() fills the sample and WriteSample the ring rows the formulas read.
    switch (variable) {
    case 0:
        return ChSatellites;
    case 1:
    case 26:
        return ChTime;
    case 2:
        return ChSpeed;
    case 3:
        return ChHeading;
    case 4:
        return ChHeight;
    case 5:
        return ChVerticalVelocity;
    case 6:
        return ChEventTime;
    case 7:
        return ChRelativeHeight;
    case 15:
        return ChRadiusOfTurn;
    case 24:
        return ChSlipAngle;
    case 25:
        return ChYawRate;
    case 27:
        return ChDistance;
    case 28:
        return ChSpeedQuality;
    default:
        break;
    }
    if (variable >= 29 && variable < 29 + 32)
        return FirstCANChannelId + (variable - 29);
    return -1;
}

// ---- The feed ----

TReportFeed::TReportFeed(TReportEngine &engine, QObject *parent) : QObject(parent), FEngine(engine)
{
    FReplayTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FReplayTimer, &QTimer::timeout, this, [this] { ReplayTick(); });
}

void TReportFeed::Start()
{
    FEngine.StartTest();
    FRunning = true;
    // A run resumed goes on in the same ring, so the sample before the pause stays the
    // predecessor of the next: a pause at a yield leaves the ring at position 0, where a cleared
    // flag would lose a line or trigger crossed across the pause. Reset clears it for a new run.
    // Only the live feed ends a warm-up: a live run past it holds its samples in the ring, and a
    // new warm-up would pass over the first one not yet processed (and over every one below the
    // warm-up's position after a wrap). It goes on processing where it was.
    if (FFilePosition == 0 && FRingWarmUp)
        FEngine.Data.RingWrapped = false;
    FEngine.Data.ReprocessSample = false;
}

void TReportFeed::Pause()
{
    FRunning = false;
    FReplayTimer.stop();
}

void TReportFeed::Reset()
{
    Pause();
    FEngine.ResetRunState();
    FRingIndex = 0;
    FRingWarmUp = true;
    FFilePosition = 0;
    FDeviation = 0.0;
    FPrevTrigger = false;
    FLiveRate = 0.0;
    FLiveRateProvisional = false;
    FReplaySource = nullptr;
    FCacheSource = nullptr;
    FCacheIndex = -1;
    FLookAheadFrom = -1;
}

void TReportFeed::Stopped()
{
    Pause();
    if (OnStopped)
        OnStopped();
}

void TReportFeed::Process(uint8_t index)
{
    FEngine.ProcessSample(index);
    if (FEngine.Data.ReprocessSample) {
        FEngine.Data.ReprocessSample = false;
        FEngine.ProcessSample(index);
    }
}

void TReportFeed::WriteSample(uint8_t p, const TReportSample &s)
{
    TSampleRing &ring = FEngine.Ring;
    const TUnitsOfMeasurement *units = FEngine.Env.Units;
    ring.At(rrTime, p) = s.Clock.value_or(SecondsToHhmmss(s.Time));
    ring.At(rrSeconds, p) = s.Time;
    ring.At(rrLatitude, p) = s.Latitude;
    ring.At(rrLongitude, p) = s.Longitude;
    ring.At(rrVelocity, p) = s.Velocity;
    ring.At(rrHeading, p) = s.Heading;
    ring.At(rrHeight, p) = units ? units->DistanceToMetres(s.Height) : s.Height;
    // Its column is headed km/h whatever the chosen speed unit.
    ring.At(rrVertVelocity, p) = units ? units->SpeedToKmh(s.VerticalVelocity) : s.VerticalVelocity;
    ring.At(rrEventTime, p) = s.EventTime;
    ring.At(rrIntegratedDistance, p) = s.RelativeHeight;
    ring.At(rrYawRate, p) = s.YawRate;
    ring.At(rrAuxValue, p) = s.SlipAngle;
    ring.At(rrTurnRadius, p) = s.RadiusOfTurn;
    ring.At(rrDistance, p) = s.Distance;
    ring.At(rrSpeedQuality, p) = s.SpeedQuality;
    for (int k = 0; k < 32; ++k)
        ring.At(rrChannel1 + k, p) = s.Channels[static_cast<size_t>(k)];
}

void TReportFeed::FeedFileSample(const TReportSampleSource &source, int i, bool process)
{
    TSampleRing &ring = FEngine.Ring;
    const uint8_t p = FRingIndex;
    const int count = source.SampleCount();
    TReportSample s;
    // Past the last sample the next position reads as nothing: no satellites, trigger off, so
    // a trigger held to the end of the data is let go there.
    TReportSample next;
    const bool inside = i < count;
    // The sample read ahead for the status of the next position is this call's sample next
    // time: each sample is read from the source once.
    if (inside) {
        if (FCacheSource == &source && FCacheIndex == i)
            s = FCache;
        else
            source.Sample(i, s);
    }
    const int j = i + 1;
    if (j < count) {
        source.Sample(j, next);
        FCache = next;
        FCacheIndex = j;
        FCacheSource = &source;
    }
    ring.At(rrStatus, p) = s.Satellites;
    ring.At(rrStatus, static_cast<uint8_t>(p + 1)) = next.Satellites + (next.Trigger ? 64 : 0);
    WriteSample(p, s);
    if (s.Trigger)
        ring.At(rrStatus, p) += 64;

    // Centre-line deviation, accumulated here and never written back into the loaded data. It
    // goes on from the previous sample's value in the ring, which a deviation column zeroes
    // where a test starts.
    double deviation = 0.0;
    const uint8_t pp = static_cast<uint8_t>(p - 1);
    if (s.Trigger && !FPrevTrigger && i > 0) {
        deviation = FEngine.Data.TestInProgress && FEngine.Conditions.EndTriggerOn
                        ? ring.At(rrDeviation, pp)
                        : 0.0;
    } else if (i == 0) {
        deviation = 0.0;
        FEngine.Data.DeviationRestart = false;
    } else {
        double previous = ring.At(rrDeviation, pp);
        if (FEngine.Data.DeviationRestart) {
            previous = 0.0;
            FEngine.Data.DeviationRestart = false;
        }
        const TUnitsOfMeasurement *units = FEngine.Env.Units;
        const double v = ring.At(rrVelocity, pp);
        const double reference =
            FEngine.Env.DeviationHeading ? FEngine.Env.DeviationHeading() : 0.0;
        deviation =
            previous + std::sin((reference - ring.At(rrHeading, pp)) * std::numbers::pi / 180.0) *
                           (units ? units->SpeedToKmh(v) : v) / 3.6 / source.LogRate();
    }
    FDeviation = deviation;
    FPrevTrigger = s.Trigger;
    ring.At(rrDeviation, p) = deviation;

    // These two unit types tell their timing by the status flag, which the file carries per
    // sample; the timing constant the engine corrects with follows it.
    TReportEnvironment &env = FEngine.Env;
    if (inside && (env.UnitType == 41 || env.UnitType == 58) && env.SetStatusFlag)
        env.TimingConstant = env.SetStatusFlag(s.StatusBit5 ? 1 : 0);

    // Look-ahead: the speeds of the next ten samples. After the first sample of a pass only the
    // tenth is new; the others were written by the samples before.
    if (FLookAheadFrom == i) {
        ring.At(rrVelocity, static_cast<uint8_t>(p + 10)) = source.Velocity(i + 10);
    } else {
        for (int k = 1; k <= 10; ++k)
            ring.At(rrVelocity, static_cast<uint8_t>(p + k)) = source.Velocity(i + k);
    }
    FLookAheadFrom = i + 1;

    if (process) {
        if (FRingIndex == 255)
            FEngine.Data.RingWrapped = true;
        Process(FRingIndex);
    }
}

void TReportFeed::AdvanceFile()
{
    ++FRingIndex;
    if (FRingIndex == 255)
        FEngine.Data.RingFirstPass = false;
    ++FEngine.Data.SamplesFed;
    ++FFilePosition;
}

void TReportFeed::ScanFile(const TReportSampleSource &source)
{
    FEngine.FileFed = true;
    FRingWarmUp = true;
    FEngine.SamplesAhead = 10;
    FEngine.ReportLogRate = source.LogRate();
    WriteTestNameLine();
    PrefillRingAtFileStart(source);
    const int count = source.SampleCount();
    int sinceYield = 0;
    while (FRunning && FFilePosition < count) {
        FeedFileSample(source, FFilePosition, true);
        if (FEngine.RepeatStopRuleHolds())
            break;
        AdvanceFile();
        if (FEngine.Table.GridFull)
            break;
        if (++sinceYield == kYieldEvery) {
            sinceYield = 0;
            if (Yield)
                Yield(FFilePosition, count);
        }
    }
    if (Yield)
        Yield(FFilePosition, count);
    if (!FRunning)
        return; // paused or reset by the user
    qCDebug(lcReportFeed) << "scan stopped at sample" << FFilePosition << "of" << count;
    Stopped();
}

// A picked test heads the rows of every file run with its name, whether the file is scanned
// or replayed.
void TReportFeed::WriteTestNameLine()
{
    if (!TestNameLinePending)
        return;
    TPutLine &line = FEngine.PutLine;
    line.LineRingIndex = 0;
    line.SampleCount = 0;
    line.LineTime = -1.0; // no run number on this line
    line.LineValue = 0.0;
    line.LineDistance = 0.0;
    line.Label = QFileInfo(FEngine.Env.TestFileName).completeBaseName();
    FEngine.WriteReportLine();
}

// A file scan and a replay that begin at the first sample fill the ring with the opening
// samples, unprocessed, the same way; one that resumes finds the ring as it was left.
void TReportFeed::PrefillRingAtFileStart(const TReportSampleSource &source)
{
    const int prefill = FEngine.ReportLogRate > 20.0 ? 50 : 10;
    if (FFilePosition == 0) {
        FEngine.Data.RingWrapped = false;
        for (int k = 0; k <= prefill; ++k) {
            FRingIndex = static_cast<uint8_t>(k);
            FeedFileSample(source, k, false);
        }
        FRingIndex = 0;
        FPrevTrigger = false;
        FDeviation = 0.0;
    }
}

void TReportFeed::StartReplay(const TReportSampleSource &source, double factor)
{
    FReplaySource = &source;
    FEngine.FileFed = true;
    FRingWarmUp = true;
    FEngine.SamplesAhead = 10;
    FEngine.ReportLogRate = source.LogRate();
    WriteTestNameLine();
    PrefillRingAtFileStart(source);
    const double hz = source.LogRate() * (factor > 0.0 ? factor : 1.0);
    FReplayTimer.start(std::max(1, static_cast<int>(std::lround(1000.0 / hz))));
}

void TReportFeed::ReplayTick()
{
    // A window following the replay may let events through within the step, and this timer's
    // next tick with them: taken then, it would feed the sample being shown again and skip
    // the next. It waits for the step to end (the timer fires again).
    if (!FReplaySource || FInReplayStep)
        return;
    const QScopedValueRollback<bool> step(FInReplayStep, true);
    if (FEngine.RepeatStopRuleHolds() || FEngine.Table.GridFull) {
        Stopped();
        return;
    }
    if (!FRunning)
        return;
    if (FFilePosition >= FReplaySource->SampleCount()) {
        AdvanceFile();
        Stopped();
        return;
    }
    FeedFileSample(*FReplaySource, FFilePosition, true);
    if (OnReplaySample)
        OnReplaySample(FFilePosition);
    AdvanceFile();
}

TReportSample TReportFeed::FromLiveValues(const TComms &comms, const TUnitsOfMeasurement *units)
{
    TReportSample s;
    s.Satellites = comms.Satellites;
    s.Trigger = comms.BrakeTrigger != 0;
    s.DGPS = comms.DGPS != 0;
    s.Time = comms.Time;
    s.Latitude = comms.Latitude;
    s.Longitude = comms.Longitude;
    s.Velocity = comms.Velocity;
    s.Heading = comms.Heading;
    s.Height = comms.Height;
    const double verticalKmh = comms.VerticalVelocity * kFeedKmhPerMps;
    s.VerticalVelocity = units ? units->KmhToSpeed(verticalKmh) : verticalKmh;
    s.EventTime = comms.ChannelValues[0];
    s.Deviation = comms.CentreLineDeviation;
    // The relative height stays 0: the stream carries none, and its integrated distance would
    // show every metre driven as a metre climbed.
    s.YawRate = comms.GetYawRate(1);
    s.SlipAngle = comms.Spare1Value;
    s.RadiusOfTurn = comms.RadiusOfTurn;
    s.Distance = comms.Distance;
    s.SpeedQuality = comms.SpeedQuality;
    for (int k = 0; k < 4; ++k)
        s.Analog[static_cast<size_t>(k)] = comms.GetAnalogInput(static_cast<uint8_t>(k + 1));
    for (int k = 0; k < 32; ++k)
        s.Channels[static_cast<size_t>(k)] = comms.GetChannelValue(static_cast<uint8_t>(k + 1));
    return s;
}

void TReportFeed::LiveSample(const TReportSample &sample, double loggerRate, bool rateSettled)
{
    FEngine.FileFed = false;
    TSampleRing &ring = FEngine.Ring;
    const uint8_t p = FRingIndex;
    WriteSample(p, sample);
    ring.At(rrStatus, p) = sample.Satellites + (sample.Trigger ? 64 : 0);
    ring.At(rrTrigger, p) = sample.Trigger ? 1.0 : 0.0;
    ring.At(rrDGPS, p) = sample.DGPS ? 1.0 : 0.0;
    ring.At(rrDeviation, p) = sample.Deviation;
    for (int k = 0; k < 4; ++k)
        ring.At(rrAnalog1 + k, p) = sample.Analog[static_cast<size_t>(k)];
    // The run's clock counts samples at one rate from its first sample to its reset: the window
    // takes the logger's rate again at every start, and a resumed run that counted on at another
    // would move every time measured across the pause.
    // A run started before the stream has settled on its rate (the first samples after the
    // logger or a relaying PC comes on, the model still holding an earlier file's rate) takes
    // the rate only for a while: until the ring has warmed up nothing has been timed by it.
    const double rate = loggerRate > 0.0 ? loggerRate : 20.0;
    if (FRunning && (FLiveRate == 0.0 || (FLiveRateProvisional && FRingWarmUp))) {
        FLiveRate = rate;
        FLiveRateProvisional = !rateSettled;
    }
    FEngine.ReportLogRate = FLiveRate > 0.0 ? FLiveRate : rate;
    const int lag = FEngine.ReportLogRate > 20.0 ? 10 : 2;
    const int warmUp = FEngine.ReportLogRate > 20.0 ? 50 : 10;
    FEngine.SamplesAhead = lag;
    if (FEngine.RepeatStopRuleHolds() || FEngine.Table.GridFull) {
        if (FRunning)
            Stopped();
    }
    if (!FRunning) {
        if (FRingWarmUp)
            FEngine.Data.RingWrapped = false;
        return;
    }
    if (!FRingWarmUp)
        Process(static_cast<uint8_t>(FRingIndex - lag));
    else if (FRingIndex >= lag + warmUp)
        FRingWarmUp = false;
    ++FRingIndex;
    if (FRingIndex == 255) {
        FEngine.Data.RingWrapped = true;
        FEngine.Data.RingFirstPass = false;
    }
    ++FEngine.Data.SamplesFed;
}
