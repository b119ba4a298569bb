#include "report/ReportEngine.h"

#include "core/model/LoggerGroups.h"
#include "core/model/UnitsOfMeasurement.h"
#include "core/numeric/CalcExpress.h"
#include "core/numeric/MathsFunctions.h"
#include "core/numeric/SampleSteps.h"
#include "link/LiveValues.h"
#include "report/Conditions.h"
#include "report/ReportTexts.h"
#include "report/TimeTexts.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

Q_LOGGING_CATEGORY(lcReportEngine, "report.engine")

namespace
{
constexpr double kGravity = 9.8065;
constexpr double kEngineKmhPerKnot = 1.852;
constexpr double kStandstillKmh = 0.27 * kEngineKmhPerKnot;
constexpr double kFeet = 0.3048;
constexpr size_t kHeadingVariable = 3; // the formulas' "D"

} // namespace

TReportEngine::TReportEngine(TTestConditions &conditions, TMemoryStoreSet &stores, int gridRows)
    : Conditions(conditions), Stores(stores), Table(gridRows)
{
    ResetRunState();
}

TReportEngine::~TReportEngine() = default;

double TReportEngine::SpeedToKmh(double v) const
{
    return Env.Units ? Env.Units->SpeedToKmh(v) : v;
}

double TReportEngine::KmhToSpeed(double v) const
{
    return Env.Units ? Env.Units->KmhToSpeed(v) : v;
}

double TReportEngine::DistanceToMetres(double d) const
{
    return Env.Units ? Env.Units->DistanceToMetres(d) : d;
}

double TReportEngine::MetresToDistance(double m) const
{
    return Env.Units && Env.Units->DistanceUnit == DistanceFeet ? m / kFeet : m;
}

double TReportEngine::Standstill() const
{
    return KmhToSpeed(kStandstillKmh);
}

uint8_t TReportEngine::Prev(uint8_t index) const
{
    if (Data.RingFirstPass && index == 0)
        return 0;
    return static_cast<uint8_t>(index - 1);
}

// Normally the step into the sample straddles the threshold, and the crossing lies inside it. A
// falling or rising trend is told from the speed up to a second before, though, so a start or an
// end found on it can come samples after the speed crept past the value, with the step into its
// sample wholly beyond it. The crossing is then projected back along that step, as ever, but
// never after the sample (a step against the trend would put it there) nor before the last step
// that really straddles the value, no further back than `maxSteps` (the test's own start, for
// whatever lies inside a test) nor than the ring still holds: a hundredth of a km/h of noise in
// a near-flat step would otherwise send it seconds away.
TReportEngine::TSpeedCrossing TReportEngine::SpeedCrossingBefore(uint8_t index, double threshold,
                                                                 double maxSteps) const
{
    const double v = V(index);
    const double p = V(Prev(index));
    const double step = Data.TestDistance - Data.PrevTestDistance;
    const double f = CrossingFraction(v, p, threshold);
    if (std::min(v, p) <= threshold && threshold <= std::max(v, p))
        return {f, step * f};
    if (!(f > 0.0))
        return {};
    // The look-ahead speeds the feeds write lie just ahead of the sample in the ring.
    constexpr int kRingReach = 200;
    const int reach = Data.RingFirstPass ? std::min<int>(index, kRingReach) : kRingReach;
    const bool below = v < threshold;
    const double dt = 1.0 / ReportLogRate;
    // Step k back runs from sample index - k - 1 to index - k; its distance from the speeds.
    auto stepDistance = [&](int k) {
        const auto to = static_cast<uint8_t>(index - k);
        const auto from = static_cast<uint8_t>(to - 1);
        return MetresToDistance((SpeedToKmh(V(from)) + SpeedToKmh(V(to))) / 3.6 / 2.0 * dt);
    };
    double limit = std::min<double>(reach, maxSteps);
    for (int k = 1; k < reach && k < maxSteps; ++k) {
        const auto to = static_cast<uint8_t>(index - k);
        const auto before = static_cast<uint8_t>(to - 1);
        if (below ? V(before) >= threshold : V(before) <= threshold) {
            limit = std::min(limit, k + CrossingFraction(V(to), V(before), threshold));
            break;
        }
    }
    const double back = std::min(f, limit);
    if (back <= 1.0)
        return {back, step * back};
    double distance = step;
    for (int k = 1;; ++k) {
        const double d = stepDistance(k);
        if (back <= k + 1)
            return {back, distance + d * (back - k)};
        distance += d;
    }
}

bool TReportEngine::TriggerOn(uint8_t index) const
{
    return TriggerBit(Ring.At(rrStatus, index));
}

TRunTime &TReportEngine::RunTimeSlot(int fileIndex, int runNumber)
{
    fileIndex = std::max(fileIndex, 0);
    runNumber = std::max(runNumber, 0);
    if (FRunTimes.size() <= static_cast<size_t>(fileIndex))
        FRunTimes.resize(static_cast<size_t>(fileIndex) + 1);
    auto &runs = FRunTimes[static_cast<size_t>(fileIndex)];
    if (runs.size() <= static_cast<size_t>(runNumber))
        runs.resize(static_cast<size_t>(runNumber) + 1);
    return runs[static_cast<size_t>(runNumber)];
}

const TRunTime &TReportEngine::RunTimeOf(int fileIndex, int runNumber) const
{
    static const TRunTime none;
    if (fileIndex < 0 || runNumber < 0 || static_cast<size_t>(fileIndex) >= FRunTimes.size())
        return none;
    const auto &runs = FRunTimes[static_cast<size_t>(fileIndex)];
    return static_cast<size_t>(runNumber) < runs.size() ? runs[static_cast<size_t>(runNumber)]
                                                        : none;
}

bool TReportEngine::LostFixAt(uint8_t index) const
{
    return TMathsFunctions::LostFix(Ring.At(rrLatitude, index), Ring.At(rrLongitude, index),
                                    static_cast<int>(SatelliteCount(Ring.At(rrStatus, index))));
}

void TReportEngine::TakeFix(uint8_t index)
{
    // A sample processed once more steps from where it stepped from the first time.
    if (FFixTakenIn == Data.SamplesFed)
        return;
    FFixTakenIn = Data.SamplesFed;
    FFixBefore = FLastFix;
    if (!LostFixAt(index))
        FLastFix = TFix{Ring.At(rrLatitude, index), Ring.At(rrLongitude, index)};
}

bool TReportEngine::GateCrossed(int gate, uint8_t index)
{
    if (!Env.GateCrossed || LostFixAt(index))
        return false;
    TGateSegment segment;
    if (FFixTakenIn == Data.SamplesFed && FFixBefore) {
        segment.PrevLatitude = FFixBefore->Latitude;
        segment.PrevLongitude = FFixBefore->Longitude;
    } else {
        // No good fix taken in yet: the samples before the first processed one (a live run's
        // warm-up) are still in the ring.
        const uint8_t prev = Prev(index);
        if (LostFixAt(prev))
            return false;
        segment.PrevLatitude = Ring.At(rrLatitude, prev);
        segment.PrevLongitude = Ring.At(rrLongitude, prev);
    }
    segment.Latitude = Ring.At(rrLatitude, index);
    segment.Longitude = Ring.At(rrLongitude, index);
    segment.Time = Ring.At(rrTime, index);
    // The ring is in the chosen unit; the data model keeps gate speeds in knots, as lap timing
    // takes them from the logger.
    segment.Speed = SpeedToKmh(V(index)) / kEngineKmhPerKnot;
    return Env.GateCrossed(gate, segment);
}

TComms *TReportEngine::LiveComms() const
{
    // A file fed while the logger is connected keeps its own deviation and channel layout.
    if (FileFed || !Env.LiveValues)
        return nullptr;
    return Env.LiveValues();
}

// The live feed processes a sample some packets after it came, and the stream's deviation went
// on over those packets: measured again from the start sample, they and the stream lose its
// value, as a file's deviation restarts there. A trigger edge among them restarted the stream on
// its own; from there on the values already measure from it.
void TReportEngine::RestartLiveDeviation(uint8_t index, TComms &live)
{
    // A start on a trigger edge is where the stream restarted: what follows measures from it.
    if (TriggerOn(index) && !TriggerOn(Prev(index)))
        return;
    const double base = Ring.At(rrDeviation, index);
    const int ahead = std::clamp(SamplesAhead, 0, 10);
    for (int k = 1; k <= ahead; ++k) {
        const auto at = static_cast<uint8_t>(index + k);
        if (TriggerOn(at) && !TriggerOn(static_cast<uint8_t>(at - 1)))
            return;
        Ring.At(rrDeviation, at) -= base;
    }
    live.SetCentreLineDeviation(live.CentreLineDeviation - base);
}

void TReportEngine::ResetRunState()
{
    Data = TTestData{};
    FSampleTakenIn = -1;
    FLastFix.reset();
    FFixBefore.reset();
    FFixTakenIn = -1;
    // The next run numbers its tests from 1 again, under rows that stay: its use flags are
    // keyed apart, or ticking a box of one run would tick or untick another's.
    Data.FileRunIndex = static_cast<int>(FRunTimes.size());
    Data.DeviationRestart = !Conditions.HideStartLine;
    Data.RepeatsLeft = Conditions.RepeatCount;
    Ring.Clear();
    PutLine.Pending.clear();
    FFormulaErrorsTold.fill(false);
    LineVisible = true;
    ResetMathsAccumulators();
    ClearSpeedColumnState();
}

void TReportEngine::CloseRunRows()
{
    if (Table.Row + 1 < Table.RowCount()) {
        ++Table.Row;
        ++Table.RowsWritten;
    }
    const bool laps = Conditions.EndCrossStartFinish && !Conditions.StartCrossFinish;
    if (!laps && !FSummaryTakenAway)
        return;
    // Only where they were taken away: results that still end with their summary keep it once.
    for (int r = std::min(Table.Row, Table.RowCount()) - 1; r > Conditions.CommentRows; --r) {
        bool empty = true;
        for (int column = 0; column < ResultColumnCount; ++column) {
            const QString text = Table.Text(column, r);
            if (IsSummaryText(text))
                return;
            empty = empty && text.isEmpty();
        }
        if (!empty)
            break;
    }
    // The writer only runs after an end line; which end it was does not change the rows.
    PutLine.Label = ReportText("IDS_LINE_END");
    WriteSummaryRows();
}

void TReportEngine::ClearResults()
{
    const int first = std::clamp(Conditions.CommentRows, 0, MaxCommentRows) + 1;
    Table.ClearRowsFrom(first);
    for (int r = first; r < Table.RowCount(); ++r)
        Table.Rows[static_cast<size_t>(r)] = TRowData{};
    for (TColumnData &col : Table.Columns)
        col.LastValue = col.DeltaBase = 0.0;
    Table.Row = Table.RowsWritten = Table.TestFirstRow = first;
    Table.GridFull = false;
    Table.ClearBeforeNextTest = false;
    FSummaryTakenAway = false;
    FRunTimes.clear();
}

void TReportEngine::ResultRowDeleted(int row)
{
    // A withdrawal with hidden resets removes the rows from `Row` back to the test's first row
    // (and the blank row written above it). Both move up with a delete above them: a first row
    // left behind keeps the test's start row, whose run number the next test then takes again,
    // and a blank row that is gone must not be looked for in the row of the test before.
    if (row >= Table.TestFirstRow)
        return;
    if (row == Table.TestFirstRow - 1)
        Data.BlankRowBeforeTest = false;
    --Table.TestFirstRow;
}

void TReportEngine::StartTest()
{
    if (Conditions.AccelSmoothing == 0)
        Conditions.AccelSmoothing = 2;
    Conditions.SpeedColumnsInUse = false;
    MathsInUse = Conditions.StartMaths1BelowOn || Conditions.StartMaths1AboveOn ||
                 Conditions.LineMaths1AboveOn || Conditions.LineMaths1BelowOn ||
                 Conditions.LineMaths2AboveOn || Conditions.LineMaths2BelowOn;
    FMathsColumnShown.fill(false);
    for (const TColumnData &col : Table.Columns) {
        if (col.ColType > 200 && (col.ColType <= 1000 || col.ColType > 1010))
            Conditions.SpeedColumnsInUse = true;
        if (col.ColType >= 17 && col.ColType <= 21) {
            MathsInUse = true;
            FMathsColumnShown[static_cast<size_t>(col.ColType - 17)] = true;
        }
    }
    // Formulas are parsed once per run; the evaluator is then only run per sample. A formula
    // that does not parse, or reads what the samples do not hold, is told once here and counts
    // as 0 for the whole run.
    for (int m = 0; m < ReportMathsCount; ++m) {
        const TReportMathsFormula &def = Env.Maths[static_cast<size_t>(m)];
        QString text = def.Formula.trimmed();
        if (def.RateOfChange && text.startsWith(QLatin1String("ROC "), Qt::CaseInsensitive))
            text = text.mid(4);
        // A rate of change keeps its memory store in the quotes the maths window wrote
        // ("ROC \"M1\""); the evaluator knows the store by its bare name.
        text.replace(QLatin1Char('"'), QLatin1Char(' '));
        FFormulaUsable[static_cast<size_t>(m)] = false;
        FRateOfHeading[static_cast<size_t>(m)] =
            def.RateOfChange &&
            text.trimmed().compare(Env.FormulaIdentifiers.value(kHeadingVariable),
                                   Qt::CaseInsensitive) == 0;
        if (text.isEmpty()) {
            FFormulas[static_cast<size_t>(m)].reset();
            continue;
        }
        auto calc = std::make_unique<TCalcExpress>();
        calc->SetUseDegrees(Env.MathsUseDegrees);
        bool failed = false;
        calc->SetErrorHandler([&failed](const QString &) { failed = true; });
        calc->SetVariables(Env.FormulaIdentifiers);
        calc->SetFormula(text);
        // A name that is no variable, or a quantity the samples do not hold, reads 0 at every
        // sample: "C+V" on a file without yaw rate would be written as a worked-out value.
        QString missing;
        if (!failed && !calc->NamesUndeclared() && Env.VariableHeld) {
            for (const int v : calc->VariablesRead())
                if (!Env.VariableHeld(v)) {
                    missing = Env.FormulaIdentifiers.value(v).toUpper();
                    break;
                }
        }
        if (failed || calc->NamesUndeclared() || !missing.isEmpty()) {
            if (!FFormulaErrorsTold[static_cast<size_t>(m)]) {
                qCWarning(lcReportEngine)
                    << "maths channel" << m + 1 << "formula refused" << missing;
                if (OnMessage)
                    OnMessage(missing.isEmpty()
                                  ? ReportText("IDS_FORMULA_ERROR").arg(m + 1)
                                  : ReportText("IDS_FORMULA_NOT_HELD").arg(m + 1).arg(missing));
                FFormulaErrorsTold[static_cast<size_t>(m)] = true;
            }
            FFormulas[static_cast<size_t>(m)].reset();
            continue;
        }
        FFormulaUsable[static_cast<size_t>(m)] = true;
        FFormulas[static_cast<size_t>(m)] = std::move(calc);
    }
}

bool TReportEngine::RepeatStopRuleHolds() const
{
    return Data.TestEnded && !Conditions.ContinuousTesting && Data.RepeatsLeft == 0;
}

void TReportEngine::ResetMathsAccumulators()
{
    for (TMathsState &m : Maths)
        m = TMathsState{};
}

void TReportEngine::RestartMathsForTest(uint8_t index)
{
    // The start condition has counted the start sample in the test's statistics already, and
    // the divisors keep it: the channels' statistics must keep it too. It counts with the value
    // the start line shows: a channel that sums, rates or smooths starts again from 0 there.
    const bool startCounted =
        Data.StatLastCount == (Data.StatSamplesFromStart == 0 ? 1 : Data.StatSamplesFromStart);
    // A formula's value was worked out before the start moved the run number, the trigger
    // speed and the distance on: the start line shows it worked out again, and so it counts.
    std::array<double, ReportMathsCount> start{};
    for (int m = 0; m < ReportMathsCount; ++m) {
        const TReportMathsFormula &def = Env.Maths[static_cast<size_t>(m)];
        if (MathsInUse && !def.Accumulative && !def.RateOfChange && def.Smoothing <= 1)
            start[static_cast<size_t>(m)] = PlainFormulaNow(m);
    }
    ResetMathsAccumulators();
    // The start sample keeps its value in the history: a line found on the next sample is
    // placed between the two, and from a wiped 0 it would land anywhere, even before the start.
    for (int m = 0; m < ReportMathsCount; ++m)
        Maths[static_cast<size_t>(m)].History[index] = start[static_cast<size_t>(m)];
    if (!startCounted)
        return;
    for (int m = 0; m < ReportMathsCount; ++m)
        AddMathsStatistics(Maths[static_cast<size_t>(m)], start[static_cast<size_t>(m)]);
}

void TReportEngine::ClearSpeedColumnState()
{
    for (TSpeedColumn &sc : Conditions.SpeedColumns) {
        sc.Running = false;
        sc.Ended = false;
        sc.SeenAbove = false;
        sc.StartTime = -1.0;
    }
}

// ---- The per-sample step ----

void TReportEngine::ProcessSample(uint8_t index)
{
    const TTestConditions &c = Conditions;
    const uint8_t next = static_cast<uint8_t>(index + 1);
    // Before anything may pass the sample over: the gates' next step starts from its fix.
    TakeFix(index);
    if (c.LinesOnlyDuringTrigger && !TriggerOn(index)) {
        const double v = V(index);
        if (!Data.TriggerBreak) {
            Data.TriggerBreak = true;
            Data.BreakFrom = Data.BreakLowest = Data.BreakHighest = V(Prev(index));
        }
        Data.BreakLowest = std::min(Data.BreakLowest, v);
        Data.BreakHighest = std::max(Data.BreakHighest, v);
        return;
    }
    if (Ring.At(rrStatus, index) == 0.0 && V(index) == 0.0 && Ring.At(rrTime, index) == 0.0 &&
        Ring.At(rrStatus, next) == 0.0 && V(next) == 0.0 && Ring.At(rrTime, next) == 0.0)
        return;

    // The stream restarts its deviation at every trigger edge; a test that ends on the trigger
    // shows the deviation it reached there, as a file's test does.
    if (!FileFed && Data.TestInProgress && c.EndTriggerOn && TriggerOn(index) &&
        !TriggerOn(Prev(index)))
        Ring.At(rrDeviation, index) = Ring.At(rrDeviation, Prev(index));

    UpdateSpeedTrend(index);
    // A lap that ends on the line has its sample processed once more, to start the next lap on
    // it. That sample's step was driven and smoothed already: both rows show the one sample,
    // and the smoothed accelerations and the distance take it in once.
    const bool again = Data.SamplesFed == FSampleTakenIn;
    FSampleTakenIn = Data.SamplesFed;
    if (!again)
        IntegrateMotion(index);
    EvaluateMathsChannels(index, again);
    CheckSpeedResets(index);

    const bool wasRunning = Data.TestInProgress;
    CheckStartConditions(index);
    if (!Data.TestInProgress) {
        if (OnValuesChanged)
            OnValuesChanged();
        Data.TestLineCount = 0;
        return;
    }
    bool startLineVisible = false;
    if (!wasRunning) {
        if ((c.Beep & TTestConditions::BeepAtStart) && OnBeep)
            OnBeep(TTestConditions::BeepAtStart);
        Data.TestStartSampleCount = Data.SamplesFed;
        Data.LinesOwedFromCrossing = Now() > Data.TestStartTime;
        // The start sample is the test's first: its speed counts in the test's top speed, which
        // the and-speed rule and the hidden end line go by too.
        Data.TestVMax = V(index);
        // A falling end speed is reached only from above it, and only this test's speeds say
        // whether it was there: one the last test ran above, ending on its time or distance or
        // withdrawn, would end a test started below it on its first falling sample, at a speed
        // it never had.
        Data.EndSpeedSeenAbove = V(index) >= c.EndSpeed;
        // An MFDD belongs to the test that measured it: a stop that crosses no reference speed
        // has none, and neither its end line nor a formula may show the previous stop's.
        Data.MFDDValue = 0.0;
        Data.MFDDMeasured = false;
        MathsVariables[13] = 0.0;
        // So does a corrected distance: a test that ends on time, or was triggered at
        // standstill, has none to scale.
        Data.CorrectedDistance = 0.0;
        Data.CorrectedDistanceMeasured = false;
        MathsVariables[14] = 0.0;
        // The formulas were worked out before the start moved these on: the start row's must
        // read this test's run and trigger speed, and the distance the row starts from (a
        // distance column puts its own start value here), not what was driven since the last.
        MathsVariables[11] = 0.0;
        MathsVariables[12] = Data.RunNumber;
        MathsVariables[21] = Data.TriggerSpeed;
        // A store bound to the n-th line takes this test's n-th line. A lap starts on the sample
        // the last one ended on, a maths start on the next: no idle sample restarts the count.
        Data.TestLineCount = 0;
        RestartMathsForTest(index);
        TRunTime &run = RunTimeSlot(Data.FileRunIndex, Data.RunNumber);
        run.Used = true;
        run.StartTime = Ring.At(rrTime, index);
        // The stream restarts its deviation only at a trigger edge; a test started any other
        // way must measure from its own start too.
        if (TComms *live = LiveComms())
            RestartLiveDeviation(index, *live);
        Data.DeviationRestart = true;
        // A listed time inside the first interval fires in every test, not only the first.
        Data.PrevElapsed = 0.0;
        PutLine.LineRingIndex = index;
        PutLine.SampleCount = Data.SamplesFed;
        PutLine.LineTime = 0.0;
        PutLine.LineDistance = 0.0;
        LineVisible = !c.HideStartLine;
        startLineVisible = LineVisible;
        WriteReportLine();
        LineVisible = true;
        if (!c.SpeedColumnsInUse)
            RemoveSummaryRows();
    }
    if (c.SpeedColumnsInUse) {
        StartSpeedColumns(index);
        EndSpeedColumns(index);
    }
    UpdateRunStatistics(index);
    Data.StatSamplesFromStart += 1;
    // A visible start line restarted the between-lines sums after the start sample was added,
    // so that sample is counted in neither the sum nor the divisor.
    if (wasRunning || !startLineVisible)
        Data.StatSamplesBetween += 1;
    TrackMFDDSpeeds(index);
    if (OnValuesChanged)
        OnValuesChanged();

    if (wasRunning) {
        const double sampleDistance = Data.TestDistance;
        if (CheckEndConditions(index)) {
            PutLine.LineRingIndex = index;
            PutLine.SampleCount = Data.SamplesFed;
            WriteLinesBeforeEnd(index, sampleDistance);
            if (Table.Row >= 0 && Table.Row < Table.RowCount())
                Table.Rows[static_cast<size_t>(Table.Row)].RowFileName = Env.DataFileName;
            const bool endLineShown = !(
                c.HideEndLine && (c.HideEndLineSpeed == 0.0 || Data.TestVMax < c.HideEndLineSpeed));
            LineVisible = endLineShown;
            WriteReportLine();
            LineVisible = true;
            EndTest(index, endLineShown);
            if ((c.Beep & TTestConditions::BeepAtEnd) && OnBeep)
                OnBeep(TTestConditions::BeepAtEnd);
            if (Table.Row > c.CommentRows + 1 && !c.NoBlankLine &&
                Table.Row < Table.RowCount() - 1) {
                LeaveBlankRow();
            }
            return;
        }
        // A test the end check withdrew ("Test Reset") has no lines on the sample that did it.
        if (Data.TestInProgress) {
            if (!c.SpeedColumnsInUse)
                CheckLineConditions(index);
            FlushPendingLines();
        }
    }
    if (Table.RowCount() - 1 <= Table.Row && !Table.GridFull) {
        Table.GridFull = true;
        if (OnMessage)
            OnMessage(ReportText("IDS_GRIDFULL"));
    }
}

void TReportEngine::UpdateSpeedTrend(uint8_t index)
{
    auto back = [&](int k) -> uint8_t {
        if (Data.RingFirstPass && index < k)
            return 0;
        return static_cast<uint8_t>(index - k);
    };
    TTrendInput in;
    in.Current = V(index);
    in.Ahead = V(static_cast<uint8_t>(index + std::clamp(SamplesAhead, 0, 10)));
    in.Back2 = V(back(2));
    in.Back10 = V(back(10));
    in.Back50 = V(back(50));
    in.Rate = ReportLogRate;
    in.Index = index;
    const auto [rising, falling] = SpeedTrend(in);
    Data.SpeedRising = rising;
    Data.SpeedFalling = falling;
}

void TReportEngine::IntegrateMotion(uint8_t index)
{
    const uint8_t prev = Prev(index);
    double &v = Ring.At(rrVelocity, index);
    if (v < Standstill())
        v = 0.0;
    if (v > Data.TestVMax)
        Data.TestVMax = v;
    Data.PrevTestDistance = Data.TestDistance;
    const double dt = 1.0 / ReportLogRate;
    const double a = SpeedToKmh(v - V(prev)) / 3.6 / dt;
    const double u = SpeedToKmh(V(prev)) / 3.6;
    Data.TestDistance =
        MetresToDistance(DistanceToMetres(Data.TestDistance) + u * dt + a * dt * dt / 2.0);
    const double n = Conditions.AccelSmoothing > 0 ? Conditions.AccelSmoothing : 2;
    Data.LongAccInstant = a / kGravity;
    Data.LongAccSum += Data.LongAccInstant;
    Ring.At(rrLongAcc, index) = Data.LongAccSum / n;
    Data.LongAccSum -= Ring.At(rrLongAcc, index);
    Data.SlowAccSum += Data.LongAccInstant;
    Data.SlowLongAcc = Data.SlowAccSum / 10.0;
    Data.SlowAccSum -= Data.SlowLongAcc;
    double dh = Ring.At(rrHeading, index) - Ring.At(rrHeading, prev);
    if (dh > 300.0)
        dh -= 360.0;
    else if (dh < -300.0)
        dh += 360.0;
    if (dh == 0.0)
        dh = 0.00001;
    Data.LatAccInstant = -u * dh / dt * std::numbers::pi / 180.0 / kGravity;
    Data.LatAccSum += Data.LatAccInstant;
    Ring.At(rrLatAcc, index) = Data.LatAccSum / n;
    Data.LatAccSum -= Ring.At(rrLatAcc, index);
    // Samples passed over (no trigger, with lines only during it) make one step here.
    const double heading = Ring.At(rrHeading, index);
    if (FTurnFromHeading)
        FHeadingTurned += HeadingStep(*FTurnFromHeading, heading);
    FTurnFromHeading = heading;
    FHeadingTurnedAt[index] = FHeadingTurned;
}

void TReportEngine::EvaluateMathsChannels(uint8_t index, bool again)
{
    // Only formulas read the variables; without maths in the test nothing reads them.
    if (!MathsInUse)
        return;
    auto &vars = MathsVariables;
    auto ring = [&](int row) { return static_cast<long double>(Ring.At(row, index)); };
    vars[0] = ring(rrStatus);
    vars[1] = ring(rrTime);
    vars[2] = ring(rrVelocity);
    vars[kHeadingVariable] = ring(rrHeading);
    vars[4] = ring(rrHeight);
    vars[5] = ring(rrVertVelocity);
    vars[6] = ring(rrEventTime);
    vars[7] = ring(rrIntegratedDistance);
    vars[8] = ring(rrLongAcc);
    vars[9] = ring(rrLatAcc);
    vars[10] = Now();
    vars[11] = Data.TestDistance;
    vars[12] = Data.RunNumber;
    vars[13] = Data.MFDDValue;
    vars[14] = Data.CorrectedDistance;
    vars[15] = ring(rrTurnRadius);
    for (int m = 0; m < ReportMathsCount; ++m)
        vars[16 + m] = Maths[static_cast<size_t>(m)].History[index];
    vars[21] = Data.TriggerSpeed;
    vars[22] = std::numbers::pi_v<long double>;
    vars[23] = ring(rrDeviation);
    vars[24] = ring(rrAuxValue);
    vars[25] = ring(rrYawRate);
    vars[26] = ring(rrSeconds);
    vars[27] = ring(rrDistance);
    vars[28] = ring(rrSpeedQuality);
    for (int k = 0; k < 32; ++k)
        vars[29 + k] = ring(rrChannel1 + k);
    // A family-1 logger streams its four analogue inputs after its extra channels, and formulas
    // find them in the variables that follow those channels. The memory stores are set after
    // them, so inputs pushed past the last channel variable never hide a store.
    if (Env.LoggerFamily == 1) {
        if (const TComms *live = LiveComms()) {
            const int n = std::clamp<int32_t>(live->CANValueCount, 0, 32);
            for (int k = 0; k < 4; ++k)
                vars[29 + n + k] = ring(rrAnalog1 + k);
        }
    }
    for (int n = 1; n <= MemoryStoreCount; ++n)
        vars[60 + n] = Stores.Store(n).Value;
    const uint8_t prev = Prev(index);
    const size_t varCount = std::min<size_t>(
        vars.size(), static_cast<size_t>(std::max<qsizetype>(Env.FormulaIdentifiers.size(), 0)));
    for (int m = 0; m < ReportMathsCount; ++m) {
        TMathsState &st = Maths[static_cast<size_t>(m)];
        const TReportMathsFormula &def = Env.Maths[static_cast<size_t>(m)];
        // The end of a test cleared the sample's results, which the next test may start from:
        // they are worked out again, but a rate of change taken against the sample itself would
        // read 0 and a smoothing would count the sample twice.
        TMathsCarry &carry = FMathsBeforeSample[static_cast<size_t>(m)];
        if (again) {
            st.PrevRaw = carry.PrevRaw;
            st.HavePrevRaw = carry.HavePrevRaw;
            st.SmoothSum = carry.SmoothSum;
        } else {
            carry = {st.PrevRaw, st.HavePrevRaw, st.SmoothSum};
        }
        double result = 0.0;
        if (FFormulaUsable[static_cast<size_t>(m)]) {
            const long double x = FFormulas[static_cast<size_t>(m)]->Calc(
                std::span<const long double>(vars.data(), varCount));
            double raw = std::isfinite(static_cast<double>(x)) ? static_cast<double>(x) : 0.0;
            if (def.RateOfChange) {
                // A heading from 359 to 1 has turned 2 degrees, not -358.
                const double step = FRateOfHeading[static_cast<size_t>(m)]
                                        ? HeadingStep(st.PrevRaw, raw)
                                        : raw - st.PrevRaw;
                result = st.HavePrevRaw ? step * ReportLogRate : 0.0;
                st.PrevRaw = raw;
                st.HavePrevRaw = true;
            } else {
                result = raw;
            }
        }
        if (def.Smoothing != 0) {
            st.SmoothSum += result;
            result = st.SmoothSum / def.Smoothing;
            st.SmoothSum -= result;
        }
        st.History[index] = def.Accumulative ? st.History[prev] + result : result;
        st.Latest = st.History[index];
        if (Env.MathsValue)
            Env.MathsValue(m, st.Latest);
        if (FMathsColumnShown[static_cast<size_t>(m)])
            vars[16 + m] = st.History[index];
    }
}

// ---- Resets ----

void TReportEngine::CheckSpeedResets(uint8_t index)
{
    const TTestConditions &c = Conditions;
    const uint8_t next = static_cast<uint8_t>(index + 1);
    const uint8_t nextN = static_cast<uint8_t>(index + (ReportLogRate > 20.0 ? 5 : 2));
    auto back = [&](int k) -> uint8_t {
        if (index > k || Data.RingWrapped)
            return static_cast<uint8_t>(index - k);
        return index;
    };
    const double v = V(index);
    const double vs = Standstill();
    const int n = Data.SamplesFed - Data.TestStartSamples;

    if (Data.TestInProgress && !c.StartTriggerOn && c.StartSpeedOn) {
        bool r1 = false;
        if (c.StartIncreasing && Data.SeenBelowStart && v < c.StartSpeed &&
            V(next) < c.StartSpeed && V(nextN) < c.StartSpeed &&
            (c.EndOfAcceleration || (c.EndSpeedOn && c.StartSpeed < c.EndSpeed)))
            r1 = true;
        if (c.StartSpeed == 0.0 && v < vs &&
            ((c.EndSpeedOn && c.StartSpeed < c.EndSpeed) || c.EndDistanceOn) &&
            (!c.EndSpeedOn || Data.TestVMax < c.EndSpeed))
            r1 = true;
        if (c.StartSpeed == 0.0 && v < vs && c.EndOfAcceleration)
            r1 = true;
        if (r1)
            WithdrawTest(index, TResetKind::StoppedAcceleration);
    }
    if (c.StartSpeedOn && v >= c.StartSpeed && V(back(2)) >= c.StartSpeed && Data.SeenAboveStart &&
        Data.TestInProgress && c.StartSpeed > c.EndSpeed && c.StartDecreasing && c.EndSpeedOn &&
        !c.StartTriggerOn)
        WithdrawTest(index, TResetKind::DecelerationRestarted);
    if (c.StartSpeedOn && v >= c.StartSpeed)
        Data.SeenAboveStart = true;
    if (c.StartSpeedOn && v <= c.StartSpeed)
        Data.SeenBelowStart = true;
    if (Data.TestInProgress && n > 3 * ReportLogRate && v > vs && !c.EndTriggerOn &&
        c.StartTriggerOn && TriggerOn(index) && !TriggerOn(back(1)) && !c.LinesOnlyDuringTrigger)
        WithdrawTest(index, TResetKind::RepeatedTrigger);
    // A trigger test whose end speed was passed while the trigger was up cannot end any more:
    // going on would write the stop with the wait for the next press in it, or two stops as
    // one. It goes as a repeated trigger's does, and this press may start the next test.
    if (Data.TriggerBreak) {
        Data.TriggerBreak = false;
        if (Data.TestInProgress && c.StartTriggerOn && c.EndSpeedOn &&
            EndSpeedPassedWhileReleased())
            WithdrawTest(index, TResetKind::RepeatedTrigger);
    }
}

bool TReportEngine::EndSpeedPassedWhileReleased() const
{
    const TTestConditions &c = Conditions;
    const double s = c.EndSpeed;
    if (NearlyZero(s))
        return Data.BreakLowest <= KmhToSpeed(0.8);
    const bool down = Data.BreakLowest <= s && s < Data.BreakFrom;
    const bool up = Data.BreakFrom < s && s <= Data.BreakHighest;
    return (c.EndDecreasing && down) || (c.EndIncreasing && up) ||
           (!c.EndIncreasing && !c.EndDecreasing && (down || up));
}

void TReportEngine::WithdrawTest(uint8_t index, TResetKind kind)
{
    const TTestConditions &c = Conditions;
    if (!c.HideResets) {
        Table.ClearRow(Table.Row);
        for (TColumnData &col : Table.Columns)
            col.LastValue = 0.0;
        PutLine.LineRingIndex = index;
        PutLine.SampleCount = Data.SamplesFed;
        PutLine.LineTime = 0.0;
        PutLine.LineValue = 0.0;
        PutLine.LineDistance = 0.0;
        PutLine.Label = ReportText("IDS_TEST_RESET");
        WriteReportLine();
    } else {
        const int firstResultRow = c.CommentRows + 1;
        if (c.SpeedColumnsInUse) {
            // A test writes all its lines into the current row, which advances only at its end:
            // the withdrawn test's row is `Row` itself, whatever withdrew it. Left standing, it
            // would show the withdrawn start and column times as a result, and hand those times
            // to the next test written into it.
            ++Table.Row;
            ++Table.RowsWritten;
            DeleteLastResultRow();
        } else if (kind == TResetKind::RepeatedTrigger) {
            // The blank row a trigger start wrote above its test goes with it; a row of the
            // previous test standing there when none was written stays.
            const int lowest =
                Data.BlankRowBeforeTest ? Table.TestFirstRow - 1 : Table.TestFirstRow;
            while (Table.Row > lowest && Table.Row > firstResultRow)
                DeleteLastResultRow();
        } else {
            // With blank rows or without, the withdrawn test's rows go, its start row included.
            while (Table.Row > Table.TestFirstRow && Table.Row > firstResultRow)
                DeleteLastResultRow();
        }
        Data.RunNumber -= 1;
    }
    SetTestInProgress(false);
    ClearSpeedColumnState();
    Data.TestDistance = 0.0;
    Data.PrevTestDistance = 0.0;
    // The deceleration counted towards an end of acceleration is the withdrawn test's, as at an
    // end: left, a stop short of a second's braking ended the next standing start a few
    // tenths after it pulled away.
    Data.SlowLongAcc = Data.SlowAccSum = 0.0;
    Data.SlowDecelCount = 0;
    if (kind != TResetKind::StoppedAcceleration) {
        Data.MFDDRefSpeed1 = Data.MFDDRefSpeed2 = 0.0;
        Data.MFDDRefDistance1.reset();
        Data.MFDDRefDistance2.reset();
        Data.MFDDSpeed1 = Data.MFDDSpeed2 = 0.0;
    }
    if (kind == TResetKind::DecelerationRestarted || kind == TResetKind::RepeatedTrigger) {
        Data.MFDDValue = 0.0;
        Data.MFDDMeasured = false;
        MathsVariables[13] = 0.0;
        Data.TestStartSpeedKmh = 0.0;
    }
}

// ---- Starts ----

// A blank row between tests is stamped with the current run and file like a written row, so that
// whatever goes by a row's run treats it alike.
void TReportEngine::LeaveBlankRow()
{
    TRowData &row = Table.Rows[static_cast<size_t>(Table.Row)];
    row.RunNumber = Data.RunNumber;
    row.FileRunIndex = Data.FileRunIndex;
    ++Table.Row;
    ++Table.RowsWritten;
}

void TReportEngine::WriteBlankRowBeforeTest()
{
    const TTestConditions &c = Conditions;
    Data.BlankRowBeforeTest = false;
    if (!c.SpeedColumnsInUse && Table.Row > c.CommentRows + 1 && !c.NoBlankLine &&
        Table.Row < Table.RowCount() - 1) {
        LeaveBlankRow();
        Data.BlankRowBeforeTest = true;
    }
}

void TReportEngine::CheckStartConditions(uint8_t index)
{
    if (Data.TestInProgress)
        return;
    const TTestConditions &c = Conditions;
    const uint8_t prev = Prev(index);
    const TSpeedStep step{V(index), V(prev), Data.SpeedRising, Data.SpeedFalling};

    // With the trigger ticked the start speed is only the trigger's lower bound: the trigger
    // check below decides alone, and a speed start taken first would count a run (or clear
    // the results) for a test that is not, or is started again over it.
    if (c.StartSpeedOn && !c.StartTriggerOn) {
        SetTestInProgress(SpeedStartCrossed(c, step, c.StartSpeed, Data.SeenAboveStart,
                                            index == 0 && prev == 0, Standstill()));
        if (Data.TestInProgress) {
            Data.RunNumber += 1;
            const TSpeedCrossing crossing =
                c.StartSpeed != 0.0 ? SpeedCrossingBefore(index, c.StartSpeed,
                                                          std::numeric_limits<double>::infinity())
                                    : TSpeedCrossing{};
            Data.TestStartTime = Now() - crossing.Steps / ReportLogRate;
            ResetRunStatistics();
            UpdateRunStatistics(index);
            ClearResultsIfPending();
            Data.BlankRowBeforeTest = false;
            Table.TestFirstRow = Table.Row;
            PutLine.Label = ReportText("IDS_SPEED_START");
            PutLine.LineValue = c.StartSpeed;
            Data.StartLineSpeed = c.StartSpeed;
            if (c.StartSpeed != 0.0) {
                // The distance since the crossing; the sample before lies the last step behind
                // it, so whatever else this step crosses (an MFDD speed, a speed column's
                // start) is placed from the crossing too.
                const double step = Data.TestDistance - Data.PrevTestDistance;
                Data.TestDistance = crossing.Distance;
                Data.PrevTestDistance = Data.TestDistance - step;
            } else {
                Data.TestDistance = Data.PrevTestDistance = Data.CorrectedDistance = 0.0;
            }
            Data.TestStartSpeedKmh = SpeedToKmh(c.StartSpeed);
            const auto [r1, r2] =
                MFDDReferenceSpeeds(c, SpeedToKmh(c.StartSpeed), SpeedToKmh(c.MFDDStartSpeed),
                                    SpeedToKmh(c.MFDDEndSpeed));
            Data.MFDDRefSpeed1 = r1;
            Data.MFDDRefSpeed2 = r2;
            ArmFirstLines(SpeedLinesFromSpeedStart(c), Data.TestStartTime);
        }
    }
    if (c.StartTriggerOn) {
        SetTestInProgress(
            TriggerStartAccepted(c, step, TriggerOn(index) && !TriggerOn(prev), c.StartSpeed));
        if (Data.TestInProgress) {
            PutLine.Label = ReportText("IDS_TRIGGER_START");
            CommonTriggerStart(index, false);
            return;
        }
    }
    if (c.StartImmediately && !Data.TestInProgress) {
        SetTestInProgress(true);
        PutLine.Label = ReportText("IDS_START");
        CommonTriggerStart(index, true);
        return;
    }
    if (Data.TestInProgress)
        return;
    if (c.StartCrossStartFinish && GateCrossed(0, index)) {
        LineStart(index, "IDS_LINE_START", true);
        return;
    }
    if (c.StartCrossFinish && GateCrossed(Env.NumberOfSplits + 1, index)) {
        LineStart(index, "IDS_LINE_START", true);
        return;
    }
    if (c.StartMaths1AboveOn || c.StartMaths1BelowOn) {
        const double x = Maths[0].History[index];
        if ((c.StartMaths1AboveOn && x > c.StartMaths1Above) ||
            (c.StartMaths1BelowOn && x < c.StartMaths1Below))
            LineStart(index, "IDS_MATHS_START", false);
    }
}

// The distance between a trigger edge and the sample that reports it, from the event time the
// logger stamps (seconds or 1/11570 of a sample by logger kind), less the logger's timing
// constant: a trigger start counts it in, a trigger end takes it off.
double TReportEngine::TriggerOffsetMetres(uint8_t index) const
{
    const double u = SpeedToKmh(V(index)) / 3.6;
    const double ev = Ring.At(rrEventTime, index);
    const double r = ReportLogRate;
    const double d1 =
        TriggerLagSeconds(ev, r, EventTimeInSeconds(Env.LoggerFamily, Env.UnitType)) * u;
    const double d2 = u * Env.TimingConstant;
    return d1 - d2;
}

void TReportEngine::CommonTriggerStart(uint8_t index, bool immediate)
{
    const TTestConditions &c = Conditions;
    ResetRunStatistics();
    Data.RunNumber += 1;
    // Only a trigger edge lies inside the step before its sample; a test started at once
    // begins on the sample itself and has driven nothing yet.
    Data.TestDistance = immediate ? 0.0 : MetresToDistance(TriggerOffsetMetres(index));
    Data.PrevTestDistance = Data.TestDistance;
    Data.TriggerSpeed = V(index);
    Data.CorrectedSpeedInUse =
        c.AutoCorrectedStartSpeed ? RoundToTen(Data.TriggerSpeed) : c.CorrectedStartSpeed;
    Data.TestStartSpeedKmh = SpeedToKmh(V(index));
    const auto [r1, r2] = MFDDReferenceSpeeds(c, SpeedToKmh(V(index)), SpeedToKmh(c.MFDDStartSpeed),
                                              SpeedToKmh(c.MFDDEndSpeed));
    Data.MFDDRefSpeed1 = r1;
    Data.MFDDRefSpeed2 = r2;
    if (!immediate) {
        Data.MFDDSpeed1 = r1;
        Data.MFDDSpeed2 = r2;
    }
    Data.TestStartTime = Now();
    UpdateRunStatistics(index);
    OpenTestRows(index);
}

void TReportEngine::LineStart(uint8_t index, const char *labelId, bool gate)
{
    const TTestConditions &c = Conditions;
    SetTestInProgress(true);
    ResetRunStatistics();
    Data.RunNumber += 1;
    Data.TestStartTime = Now();
    UpdateRunStatistics(index);
    Data.TestDistance = Data.PrevTestDistance = 0.0;
    OpenTestRows(index);
    PutLine.Label = ReportText(labelId);
    if (gate) {
        // MFDD of a test that starts on a line is measured from the speed at the line, like
        // every other MFDD, and reported only once both reference speeds have been crossed.
        Data.TestStartSpeedKmh = SpeedToKmh(V(index));
        const auto [r1, r2] = MFDDReferenceSpeeds(
            c, Data.TestStartSpeedKmh, SpeedToKmh(c.MFDDStartSpeed), SpeedToKmh(c.MFDDEndSpeed));
        Data.MFDDRefSpeed1 = Data.MFDDSpeed1 = r1;
        Data.MFDDRefSpeed2 = Data.MFDDSpeed2 = r2;
        Data.MFDDRefDistance1.reset();
        Data.MFDDRefDistance2.reset();
    }
}

// Every start kind opens its rows and arms its first speed, distance and time lines from the
// start sample alike; only what the start measures before this differs.
void TReportEngine::OpenTestRows(uint8_t index)
{
    const TTestConditions &c = Conditions;
    ClearResultsIfPending();
    WriteBlankRowBeforeTest();
    Table.TestFirstRow = Table.Row;
    PutLine.LineValue = 0.0;
    Data.StartLineSpeed = V(index);
    Data.TestStartSamples = Data.SamplesFed;
    ArmFirstLines(SpeedLinesFromSample(c, V(index)), Now());
}

// The first speed, distance and time lines of a test; a speed start takes its speed lines from
// the start speed and its time from the crossing, the other kinds from the start sample.
void TReportEngine::ArmFirstLines(std::pair<double, double> speedLines, double startTime)
{
    const TTestConditions &c = Conditions;
    if (c.LineSpeedStep != 0.0) {
        Data.NextSpeedLineUp = speedLines.first;
        Data.NextSpeedLineDown = speedLines.second;
    }
    if (c.LineDistanceStep != 0)
        Data.NextDistanceLine = c.LineDistanceStep;
    if (c.LineTimeStep != 0.0) {
        Data.NextTimeLineSteps = 1.0;
        Data.NextTimeLine = startTime + c.LineTimeStep;
    }
}
