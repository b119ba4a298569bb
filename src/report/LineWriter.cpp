// The report engine's line writer: one result row per report line, the pending-line queue,
// summary rows, row removal and memory-store capture.
#include "core/model/LoggerGroups.h"
#include "core/model/UnitsOfMeasurement.h"
#include "core/numeric/CalcExpress.h"
#include "report/Conditions.h"
#include "report/ReportEngine.h"
#include "report/TimeTexts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QFileInfo>

namespace
{
constexpr double kWriterGravity = 9.8065;
constexpr double kFtPerS2PerG = 32.17404856;
constexpr double kSecondsPerDay = 86400.0;

QString WriterFixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// The ring row a channel column shows, -1 for other types. Slip angle and yaw rate read the
// rows that carry those quantities in every feed.
int ChannelRow(int type)
{
    switch (type) {
    case 4:
        return rrVelocity;
    case 6:
        return rrHeading;
    case 7:
        return rrHeight;
    case 8:
        return rrVertVelocity;
    case 9:
        return rrTime;
    case 10:
        return rrStatus;
    case 11:
        return rrLatAcc;
    case 12:
        return rrLongAcc;
    case 28:
        return rrDeviation;
    case 29:
        return rrAuxValue;
    case 30:
        return rrYawRate;
    case 32:
        return rrIntegratedDistance;
    case 36:
        return rrSeconds;
    case 38:
        return rrTurnRadius;
    case 39:
        return rrDistance;
    case 40:
        return rrSpeedQuality;
    case 41:
        return rrLatitude;
    case 42:
        return rrLongitude;
    default:
        break;
    }
    if (type >= 43 && type <= 100)
        return type - 43 < RingRowCount ? type - 43 : -1;
    if (type >= 101 && type <= 199)
        return type - 59 < RingRowCount ? type - 59 : -1;
    return -1;
}

int ChannelDecimals(int type)
{
    switch (type) {
    case 6:
    case 7:
    case 8:
        return 1;
    case 10:
        return 0;
    case 41:
    case 42:
        return 5;
    default:
        return 2;
    }
}
} // namespace

void TReportEngine::QueuePendingLine()
{
    PutLine.Pending.push_back({PutLine.LineRingIndex, PutLine.LineTime, PutLine.LineValue,
                               PutLine.LineDistance, PutLine.Label, PutLine.SplitIndex});
}

void TReportEngine::LoadPendingLine(const TPendingLine &line)
{
    PutLine.LineRingIndex = line.RingIndex;
    PutLine.LineTime = line.Time;
    PutLine.LineValue = line.Value;
    PutLine.LineDistance = line.Distance;
    PutLine.Label = line.Label;
    PutLine.SplitIndex = line.SplitIndex;
}

// The queued times do not compare: a trigger, gate or maths line is queued with 0 for "on this
// sample", the latest moment of the step, or for a time its row works out later. What compares
// is the time the line's row shows.
double TReportEngine::PendingLineTime(const TPendingLine &line)
{
    LoadPendingLine(line);
    return LineTimeFor(line.Label).value_or(line.Time);
}

void TReportEngine::FlushPendingLines()
{
    if (PutLine.Pending.empty())
        return;
    // Here rather than where lines are found: lines found past a test's end are dropped unheard.
    if ((Conditions.Beep & TTestConditions::BeepAtLine) && OnBeep)
        OnBeep(TTestConditions::BeepAtLine);
    const std::vector<TPendingLine> lines = std::move(PutLine.Pending);
    PutLine.Pending.clear();
    // In the order of the times and distances the rows show; lines at one moment keep the
    // order they were found in.
    struct TOrdered {
        double Time;
        double Distance;
        size_t Line;
    };
    std::vector<TOrdered> order;
    order.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const double time = PendingLineTime(lines[i]);
        order.push_back({time, LineDistanceFor(lines[i].Label).value_or(lines[i].Distance), i});
    }
    std::stable_sort(order.begin(), order.end(), [](const TOrdered &a, const TOrdered &b) {
        if (a.Time != b.Time)
            return a.Time < b.Time;
        return a.Distance < b.Distance;
    });
    for (const TOrdered &o : order) {
        LoadPendingLine(lines[o.Line]);
        LineVisible = !Conditions.HideLineLines;
        WriteReportLine();
        LineVisible = true;
    }
}

void TReportEngine::WriteReportLine()
{
    if (!(Table.Row < Table.RowCount() - 1) || PutLine.Label.isEmpty())
        return;
    FLabelClass = ClassifyLabel(PutLine.Label);
    // Without blank rows between speed-column tests the summary rows stay right below the test
    // just ended, and the next test's row is the first of them: a cell this test leaves empty
    // (a speed column it never finishes) must not go on showing the summary.
    if (Conditions.SpeedColumnsInUse && RowHoldsSummary(Table.Row))
        Table.ClearRow(Table.Row);
    bool lineCounted = false;
    auto typeOf = [this](int column) { return Table.Columns[static_cast<size_t>(column)].ColType; };
    if (PutLine.LineTime == -1.0) {
        // The picked test's name above a file's rows: no sample stands behind it (the ring
        // holds the reset's zeros, or an old sample on a resume), so it shows its name only,
        // and a column's average never counts a value from it.
        for (int column = 0; column < ResultColumnCount; ++column)
            if (typeOf(column) == 5)
                WriteColumn(column, lineCounted);
    } else {
        // The maths columns come after every other column, so a formula reading the line's
        // time, distance or speed sees this line's, wherever its column stands.
        auto isMaths = [&](int column) { return typeOf(column) >= 17 && typeOf(column) <= 21; };
        for (int column = 0; column < ResultColumnCount; ++column)
            if (!isMaths(column))
                WriteColumn(column, lineCounted);
        for (int column = 0; column < ResultColumnCount; ++column)
            if (isMaths(column))
                WriteColumn(column, lineCounted);
        for (int column = 0; column < ResultColumnCount; ++column) {
            const int type = typeOf(column);
            if (type < 1001 || type > 1010)
                continue;
            const double value = Stores.Store(type - 1000).Value;
            // A hidden line has no row: the next row shown writes the store anyway, and after
            // a hidden end line, or a hidden start the run ends in, no row would cover a figure
            // left here. With speed columns the row is the test's own, hidden lines or not.
            if (LineVisible || Conditions.SpeedColumnsInUse)
                Table.SetText(column, Table.Row, WriterFixed(value, 2));
            // "View as Live Data" on the column shows this.
            if (LineVisible)
                Table.Columns[static_cast<size_t>(column)].LastValue = value;
        }
    }
    if (!LineVisible)
        return;
    TRowData &row = Table.Rows[static_cast<size_t>(Table.Row)];
    row.RunNumber = Data.RunNumber;
    row.FileRunIndex = Data.FileRunIndex;
    if (!Conditions.SpeedColumnsInUse) {
        ++Table.Row;
        ++Table.RowsWritten;
    }
    RestartBetweenLines();
}

void TReportEngine::PutText(int column, const QString &text)
{
    if (LineVisible)
        Table.SetText(column, Table.Row, text);
}

// With lines only while the trigger is held, the samples without it were skipped and the test
// stood still over them; a line that fell due among them is found on the first sample after,
// and placed any further back than that sample's step it would be worked back from a distance
// that never grew. It lies where the test stood. Elsewhere a fraction past 1 is a line inside a
// speed start's step, rightly worked back along the next one.
double TReportEngine::BackAlongStep(uint8_t prev, double fraction) const
{
    if (Conditions.LinesOnlyDuringTrigger && !TriggerOn(prev))
        return std::min(fraction, 1.0);
    return fraction;
}

// A line found on a test's first check can lie behind the step into its sample, in the step
// that brought the start's crossing. It lies along that step, at that step's speeds and length:
// the step into the sample may be longer, or hold its speed, and worked back along it a line
// would take that step's speed and land short of where the test had driven to it. Only steps
// the test drove are gone back over: a step without length, or one the trigger was released
// over, stops the walk, and whatever lies beyond is placed along the last step walked.
bool TReportEngine::StepBack(TStepWalk &walk) const
{
    constexpr int kRingReach = 200;
    if (walk.Steps >= kRingReach || walk.From == walk.To || !(walk.Length > 0.0) ||
        (Conditions.LinesOnlyDuringTrigger && !TriggerOn(walk.From)))
        return false;
    walk.Distance -= walk.Length;
    walk.Steps += 1;
    walk.To = walk.From;
    walk.From = Prev(walk.To);
    walk.Length = MetresToDistance((SpeedToKmh(V(walk.From)) + SpeedToKmh(V(walk.To))) / 3.6 / 2.0 /
                                   ReportLogRate);
    return true;
}

TReportEngine::TPointBack TReportEngine::PointBack(uint8_t index, uint8_t prev, double back) const
{
    TStepWalk walk{index, prev, Data.TestDistance, Data.TestDistance - Data.PrevTestDistance};
    while (back - walk.Steps > 1.0 && StepBack(walk)) {
    }
    const double rest = back - walk.Steps;
    return {V(walk.To) + rest * (V(walk.From) - V(walk.To)), walk.Distance - walk.Length * rest};
}

double TReportEngine::StepsBackTo(uint8_t index, uint8_t prev, double distance) const
{
    TStepWalk walk{index, prev, Data.TestDistance, Data.TestDistance - Data.PrevTestDistance};
    while (walk.Distance - walk.Length > distance && StepBack(walk)) {
    }
    return walk.Steps + (walk.Length != 0.0 ? (walk.Distance - distance) / walk.Length : 0.0);
}

// Where between the line's two ring rows a maths line's channel crossed its threshold, for
// the time and the distance of the line alike; nothing for a label that is no maths line.
std::optional<double> TReportEngine::MathsLineFraction(const QString &label) const
{
    const uint8_t l = static_cast<uint8_t>(PutLine.LineRingIndex);
    const uint8_t lp = static_cast<uint8_t>(l - 1);
    const TTestConditions &c = Conditions;
    const struct {
        const char *Id;
        int Channel;
        double Threshold;
    } maths[] = {{"IDS_MATHS_GREATER_LINE1", 0, c.LineMaths1Above},
                 {"IDS_MATHS_LESS_LINE1", 0, c.LineMaths1Below},
                 {"IDS_MATHS_GREATER_LINE2", 1, c.LineMaths2Above},
                 {"IDS_MATHS_LESS_LINE2", 1, c.LineMaths2Below}};
    for (const auto &m : maths) {
        if (label == ReportText(m.Id)) {
            const auto &h = Maths[static_cast<size_t>(m.Channel)].History;
            // The first check of a test fires on a channel already past the value; it crossed
            // nothing in this step, and the line lies on the sample that saw it.
            if (!(std::min(h[l], h[lp]) <= m.Threshold && m.Threshold <= std::max(h[l], h[lp])))
                return 0.0;
            return CrossingFraction(h[l], h[lp], m.Threshold);
        }
    }
    return std::nullopt;
}

// How far back from the sample at `index` its speed passed `line`, in steps. A speed that holds
// reaches no line off its own speed: such a line was passed before the sample before (on a
// test's first check, between the start's crossing and its sample, or behind the start) and is
// looked for along the step before, as far as that one moved. Placed on the held sample, a stop
// from 73.4 km/h wrote a 75 km/h line.
double TReportEngine::SpeedLineFraction(uint8_t index, double line) const
{
    const uint8_t prev = Prev(index);
    const double v = V(index);
    const double vp = V(prev);
    if (v != vp || line == v)
        return CrossingFraction(v, vp, line);
    const double before = V(Prev(prev));
    if (before == vp)
        return std::numeric_limits<double>::infinity();
    return 1.0 + CrossingFraction(vp, before, line);
}

std::optional<double> TReportEngine::LineTimeFor(const QString &label) const
{
    const double n = PutLine.SampleCount / ReportLogRate;
    const uint8_t l = static_cast<uint8_t>(PutLine.LineRingIndex);
    const double r = ReportLogRate;
    const TTestConditions &c = Conditions;
    auto is = [&](const char *id) { return label == ReportText(id); };
    // A time line falls between samples and carries the time its speed and distance were
    // taken at. The ends below lie on their sample, timed from the test's start as interpolated,
    // the origin the row's distance is counted from (a speed start's crossing, not its sample).
    if (is("IDS_TIME_LINE"))
        return PutLine.LineTime;
    if (is("IDS_TIME_END") || is("IDS_LINE_END") || is("IDS_ACCEL_END"))
        return n - Data.TestStartTime;
    if (is("IDS_SPEED_LINE"))
        return n - Data.TestStartTime - SpeedLineFraction(l, PutLine.LineValue) / r;
    if (is("IDS_SPEED_END")) {
        const double back =
            c.EndSpeed != 0.0
                ? SpeedCrossingBefore(l, PutLine.LineValue, (n - Data.TestStartTime) * r).Steps
                : 0.0;
        return n - Data.TestStartTime - back / r;
    }
    if (is("IDS_DISTANCE_LINE") || is("IDS_DISTANCE_END"))
        return n - Data.TestStartTime - StepsBackTo(l, Prev(l), PutLine.LineDistance) / r;
    if (const auto f = MathsLineFraction(label))
        return n - Data.TestStartTime - *f / r;
    if (is("IDS_TRIGGER_LINE") || is("IDS_TRIGGER_END") || is("IDS_START_LINE") ||
        is("IDS_FINISH_LINE") || is("IDS_SPLIT_LINE"))
        return n - Data.TestStartTime;
    return std::nullopt;
}

std::optional<double> TReportEngine::LineDistanceFor(const QString &label) const
{
    const uint8_t l = static_cast<uint8_t>(PutLine.LineRingIndex);
    const uint8_t lp = static_cast<uint8_t>(l - 1);
    const double d = Data.TestDistance;
    const double dp = Data.PrevTestDistance;
    auto is = [&](const char *id) { return label == ReportText(id); };
    if (is("IDS_SPEED_END") && PutLine.LineValue != 0.0) {
        const double steps =
            (PutLine.SampleCount / ReportLogRate - Data.TestStartTime) * ReportLogRate;
        return d - SpeedCrossingBefore(l, PutLine.LineValue, steps).Distance;
    }
    if (is("IDS_SPEED_LINE") || is("IDS_SPEED_END")) {
        const double f = PutLine.LineValue == 0.0
                             ? 0.0
                             : BackAlongStep(lp, SpeedLineFraction(l, PutLine.LineValue));
        return PointBack(l, Prev(l), f).Distance;
    }
    if (is("IDS_TIME_LINE") || is("IDS_TIME_END") || is("IDS_TRIGGER_END") ||
        is("IDS_TRIGGER_LINE") || is("IDS_LINE_END") || is("IDS_START_LINE") ||
        is("IDS_FINISH_LINE") || is("IDS_SPLIT_LINE") || is("IDS_ACCEL_END"))
        return PutLine.LineDistance != 0.0 ? PutLine.LineDistance : d;
    if (is("IDS_DISTANCE_LINE") || is("IDS_DISTANCE_END"))
        return PutLine.LineDistance;
    if (const auto f = MathsLineFraction(label))
        return d - (d - dp) * *f;
    return std::nullopt;
}

double TReportEngine::LineSpeedFor(const QString &label) const
{
    const uint8_t l = static_cast<uint8_t>(PutLine.LineRingIndex);
    const uint8_t lp = static_cast<uint8_t>(l - 1);
    const double d = Data.TestDistance;
    const double dp = Data.PrevTestDistance;
    auto is = [&](const char *id) { return label == ReportText(id); };
    if (is("IDS_SPEED_START") || is("IDS_SPEED_END") || is("IDS_SPEED_LINE"))
        return PutLine.LineValue;
    if (is("IDS_DISTANCE_END") || is("IDS_DISTANCE_LINE")) {
        const double at = is("IDS_DISTANCE_END") ? Conditions.EndDistance : PutLine.LineDistance;
        return d != dp ? PointBack(l, lp, StepsBackTo(l, lp, at)).Speed : V(l);
    }
    return PutLine.LineValue != 0.0 ? PutLine.LineValue : V(l);
}

double TReportEngine::ColumnStatistic(TColumnData &col, int ringRow, double sample, bool startLabel)
{
    // A statistic with nothing seen yet shows the line's own sample, never a restart marker.
    auto seen = [&](double value) { return StatisticSeen(value) ? value : sample; };
    if (col.Max)
        return seen(Ring.Stat(ringRow, RunMax));
    if (col.Min)
        return seen(Ring.Stat(ringRow, RunMin));
    // The span restarts once the whole shown line is written (RestartBetweenLines), so a second
    // column on the same quantity reads the same span as the first.
    if (col.MaxBetween)
        return seen(Ring.Stat(ringRow, BetweenMax));
    if (col.MinBetween)
        return seen(Ring.Stat(ringRow, BetweenMin));
    if (col.AvgFromStart)
        return Ring.Stat(ringRow, RunAverage);
    if (col.AvgBetween) {
        // The sum restarts with the sample count, after shown lines only: a hidden line
        // emptying the sum alone would divide the samples since it by all since the last
        // shown line. A second line on the sample the line above it was taken from has no
        // sample of its own to average, and the restart's 0 is no value: it shows its sample,
        // as the maximum and minimum do.
        const double value = startLabel                     ? 0.0
                             : Data.StatSamplesBetween == 0 ? sample
                                                            : Ring.Stat(ringRow, BetweenAverage);
        if (LineVisible)
            Ring.Stat(ringRow, BetweenSum) = 0.0;
        return value;
    }
    return sample;
}

// A Delta column shows the change since the row before it on screen: a hidden line leaves the
// base where the last shown row put it. A start always sets it, shown or not, so a test never
// steps from the previous test.
bool TReportEngine::MovesDeltaBase() const
{
    return LineVisible || FLabelClass == TLabelClass::Start;
}

double TReportEngine::ChannelCell(int column, int ringRow, double sample, int decimals, bool accel,
                                  bool &lineCounted, double unit, bool timeOfDay)
{
    TColumnData &col = Table.Columns[static_cast<size_t>(column)];
    const bool startLabel = LabelContainsStart(PutLine.Label);
    double value = ColumnStatistic(col, ringRow, sample, startLabel) * unit;
    sample *= unit;
    if (col.Delta) {
        value -= col.DeltaBase;
        if (timeOfDay && value < 0.0)
            value += kSecondsPerDay;
        if (MovesDeltaBase())
            col.DeltaBase = sample;
    }
    if (accel) {
        if (Conditions.AccelUnits == 1)
            value *= kWriterGravity;
        else if (Conditions.AccelUnits == 2)
            value *= kFtPerS2PerG;
    }
    value = value * col.Multiplier + col.Offset;
    const QString text = WriterFixed(value, decimals);
    if (LineVisible) {
        Table.SetText(column, Table.Row, text);
        col.LastValue = value;
    }
    const double written = text.toDouble();
    CaptureMemoryStores(column, FLabelClass, lineCounted, written);
    return written;
}

double TReportEngine::PlainFormulaNow(int channel)
{
    if (!FFormulaUsable[static_cast<size_t>(channel)])
        return 0.0;
    const size_t count =
        std::min<size_t>(MathsVariables.size(), static_cast<size_t>(Env.FormulaIdentifiers.size()));
    const long double x = FFormulas[static_cast<size_t>(channel)]->Calc(
        std::span<const long double>(MathsVariables.data(), count));
    return std::isfinite(static_cast<double>(x)) ? static_cast<double>(x) : 0.0;
}

double TReportEngine::MathsColumnValue(int column, int channel, const QString &label)
{
    TColumnData &col = Table.Columns[static_cast<size_t>(column)];
    const TMathsState &st = Maths[static_cast<size_t>(channel)];
    const TReportMathsFormula &def = Env.Maths[static_cast<size_t>(channel)];
    const uint8_t l = static_cast<uint8_t>(PutLine.LineRingIndex);
    double value = 0.0;
    if (def.Accumulative || def.RateOfChange || def.Smoothing > 1)
        value = st.History[l];
    else
        value = PlainFormulaNow(channel);
    const TTestConditions &c = Conditions;
    auto is = [&](const char *id) { return label == ReportText(id); };
    if (channel == 0 && is("IDS_MATHS_GREATER_LINE1"))
        value = c.LineMaths1Above;
    else if (channel == 0 && is("IDS_MATHS_LESS_LINE1"))
        value = c.LineMaths1Below;
    else if (channel == 1 && is("IDS_MATHS_GREATER_LINE2"))
        value = c.LineMaths2Above;
    else if (channel == 1 && is("IDS_MATHS_LESS_LINE2"))
        value = c.LineMaths2Below;
    const double sample = value;
    auto seen = [&](double v) { return StatisticSeen(v) ? v : sample; };
    if (col.Max)
        value = seen(st.Max);
    else if (col.Min)
        value = seen(st.Min);
    else if (col.MaxBetween)
        value = seen(st.BetweenMax);
    else if (col.MinBetween)
        value = seen(st.BetweenMin);
    else if (col.AvgFromStart)
        value = st.Average;
    else if (col.AvgBetween) {
        value = LabelContainsStart(label)      ? 0.0
                : Data.StatSamplesBetween == 0 ? sample
                                               : st.BetweenAverage;
        if (LineVisible) // as for the ring rows: with the sample count, never without it
            Maths[static_cast<size_t>(channel)].BetweenSum = 0.0;
    }
    if (col.Delta) {
        value -= col.DeltaBase;
        if (MovesDeltaBase())
            col.DeltaBase = sample;
    }
    return value * col.Multiplier + col.Offset;
}

void TReportEngine::WriteColumn(int column, bool &lineCounted)
{
    TColumnData &col = Table.Columns[static_cast<size_t>(column)];
    const int type = col.ColType;
    const QString &label = PutLine.Label;
    const TLabelClass cls = FLabelClass;
    const uint8_t l = static_cast<uint8_t>(PutLine.LineRingIndex);
    const bool visible = LineVisible;
    TRowData &row = Table.Rows[static_cast<size_t>(Table.Row)];
    auto numeric = [&](double value, int decimals) {
        if (visible) {
            Table.SetText(column, Table.Row, WriterFixed(value, decimals));
            col.LastValue = value;
        }
        CaptureMemoryStores(column, cls, lineCounted, value);
    };
    // A value of the whole test has no samples behind it for the other statistics; its Delta
    // steps from the row above in the column, as a channel's does, before any scaling.
    auto testValue = [&](double raw, bool scaled, int decimals) {
        double value = raw;
        if (col.Delta) {
            value -= col.DeltaBase;
            if (MovesDeltaBase())
                col.DeltaBase = raw;
        }
        if (scaled)
            value = value * col.Multiplier + col.Offset;
        numeric(value, decimals);
    };

    switch (type) {
    case 0:
        return;
    case 1: { // time
        if (cls == TLabelClass::Start) {
            if (visible) {
                Table.SetText(column, Table.Row, QStringLiteral("0"));
                col.LastValue = 0.0;
                row.RowTime = 0.0;
            }
            // A Delta column measures the test's first line from its start, not from the
            // previous test's last line.
            col.DeltaBase = 0.0;
            MathsVariables[10] = 0.0;
            Data.LastLineTime = 0.0;
            CaptureMemoryStores(column, cls, lineCounted, 0.0);
            return;
        }
        const std::optional<double> raw = LineTimeFor(label);
        if (!raw)
            return;
        double t = *raw;
        if (visible)
            row.RowTime = t;
        if (col.Delta) {
            t -= col.DeltaBase;
            if (MovesDeltaBase())
                col.DeltaBase = *raw;
        }
        MathsVariables[10] = t;
        if (visible) {
            Table.SetText(column, Table.Row,
                          Conditions.TimeFormat == 1 ? FormatMinSec(t) : WriterFixed(t, 2));
            col.LastValue = t;
        }
        CaptureMemoryStores(column, cls, lineCounted, t);
        Data.LastLineTime = t;
        return;
    }
    case 2: { // distance
        if (cls == TLabelClass::Start) {
            MathsVariables[11] = col.Offset;
            numeric(col.Offset, 2);
            // A Delta column measures the test's first line from the distance its start shows,
            // shown or hidden: the row above may be the previous test's end.
            col.DeltaBase = col.Offset;
            if (!col.Delta && !col.Max && !col.Min)
                Data.LastLineDistance = col.Offset;
            return;
        }
        const std::optional<double> raw = LineDistanceFor(label);
        if (!raw)
            return;
        double d = *raw * col.Multiplier + col.Offset;
        if (col.Delta) {
            const double shown = d;
            d -= col.DeltaBase;
            if (visible)
                col.DeltaBase = shown;
        }
        MathsVariables[11] = d;
        numeric(d, 2);
        if (!col.Delta && !col.Max && !col.Min)
            Data.LastLineDistance = d;
        return;
    }
    case 3:
        if (visible)
            Table.SetText(column, Table.Row, QString::number(Data.RunNumber));
        CaptureMemoryStores(column, cls, lineCounted, Data.RunNumber);
        return;
    case 4: { // speed
        if (cls == TLabelClass::None)
            return;
        const double s = LineSpeedFor(label);
        double value = ColumnStatistic(col, rrVelocity, s, LabelContainsStart(label));
        // A Delta column steps from the line's own speed, not from a column's statistic of it.
        // A start shows its speed and sets the base, shown or hidden: the row above may be the
        // previous test's end or a blank row.
        if (col.Delta) {
            if (cls != TLabelClass::Start)
                value -= col.DeltaBase;
            if (MovesDeltaBase())
                col.DeltaBase = s;
        }
        MathsVariables[2] = value;
        value = value * col.Multiplier + col.Offset;
        // The stores and the next lines take the speed as the cell shows it, as the other
        // channel cells give it.
        const QString text = WriterFixed(value, 2);
        if (visible) {
            Table.SetText(column, Table.Row, text);
            col.LastValue = value;
        }
        const double written = text.toDouble();
        CaptureMemoryStores(column, cls, lineCounted, written);
        Data.LastLineSpeed = written;
        return;
    }
    case 5: {
        QString text = label;
        if (label == ReportText("IDS_SPLIT_LINE") && Env.SplitName)
            text = Env.SplitName(PutLine.SplitIndex);
        PutText(column, text);
        return;
    }
    case 6:
        // Compass readings do not subtract either: from 359° to 0° the car turned 1°, not -359°.
        // A Delta column shows the turn made along the samples since the row above it, so a
        // loop and a quarter between two rows reads 450.
        if (col.Delta) {
            ChannelCell(column, rrHeading, FHeadingTurnedAt[l], 1, false, lineCounted);
            return;
        }
        break;
    case 7: { // height, kept in metres in the ring, its statistics too
        const bool feet = Env.Units && Env.Units->DistanceUnit == DistanceFeet;
        ChannelCell(column, rrHeight, Ring.At(rrHeight, l), 1, false, lineCounted,
                    feet ? 1.0 / 0.3048 : 1.0);
        return;
    }
    case 9:
        // The time of day shows as hhmmss.ss, and those numbers do not subtract (10:01:00.50
        // less 10:00:59.50 would be 41): a Delta column takes the time elapsed from the seconds
        // of the day, a day later when it passes midnight.
        if (col.Delta) {
            ChannelCell(column, rrSeconds, Ring.At(rrSeconds, l), 2, false, lineCounted, 1.0, true);
            return;
        }
        break;
    case 36: // the seconds of the day start again at midnight: a Delta across it is a day later
        ChannelCell(column, rrSeconds, Ring.At(rrSeconds, l), 2, false, lineCounted, 1.0, true);
        return;
    case 10:
        ChannelCell(column, rrSatelliteCount, SatelliteCount(Ring.At(rrStatus, l)), 0, false,
                    lineCounted);
        return;
    case 11:
    case 12:
        ChannelCell(column, ChannelRow(type), Ring.At(ChannelRow(type), l), 2, true, lineCounted);
        return;
    case 13:
        // A test without an MFDD leaves the cell empty: a 0 would read as a measurement.
        if (cls == TLabelClass::End && Data.MFDDMeasured)
            testValue(Data.MFDDValue, true, 2);
        return;
    case 14:
        if (cls == TLabelClass::End && Data.CorrectedDistanceMeasured)
            testValue(Data.CorrectedDistance, true, 2);
        return;
    case 15:
    case 31:
    case 33:
    case 34:
    case 35:
    case 37: {
        const bool write = (cls == TLabelClass::Start && (col.UserTextFlags & 1)) ||
                           (cls == TLabelClass::Line && (col.UserTextFlags & 4)) ||
                           (cls == TLabelClass::End && (col.UserTextFlags & 2));
        if (!write)
            return;
        QString text;
        switch (type) {
        case 15:
            text = Env.FileTimeText;
            break;
        case 31:
            text = col.Caption;
            break;
        case 33:
            text = QFileInfo(Env.DataFileName).completeBaseName();
            break;
        case 34:
            text = Env.SerialNumber;
            break;
        case 35:
            text = Env.FileDateText;
            break;
        default:
            text = QFileInfo(Env.TestFileName).completeBaseName();
            break;
        }
        if (visible) {
            Table.SetText(column, Table.Row, text);
            col.LastValue = type == 15 ? Env.FileTimeValue : 0.0;
        }
        if (type != 31)
            CaptureMemoryStores(column, cls, lineCounted, type == 15 ? Env.FileTimeValue : 0.0);
        return;
    }
    case 16: {
        if (label != ReportText("IDS_TRIGGER_START"))
            return;
        const double e = Ring.At(rrEventTime, l);
        double value = 0.0;
        if (e != 0.0)
            value = EventTimeInSeconds(Env.LoggerFamily, Env.UnitType)
                        ? e
                        : e / 11570.0 / ReportLogRate;
        testValue(value, false, 4);
        return;
    }
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        numeric(MathsColumnValue(column, type - 17, label), 2);
        return;
    case 22:
    case 23:
        return; // at the end of the test
    case 24:
        if (cls == TLabelClass::End && visible) {
            const TRunTime &run = RunTimeOf(Data.FileRunIndex, Data.RunNumber);
            Table.SetCell(column, Table.Row,
                          {QString(), TCellKind::UseBox, run.StartTime, run.EndTime});
        }
        return;
    case 25:
        if (IsKnownLabel(cls))
            testValue(Data.TriggerSpeed, true, 2);
        return;
    case 26:
        if (cls == TLabelClass::End) {
            const double u = SpeedToKmh(Data.StartLineSpeed) / 3.6;
            const double w = SpeedToKmh(V(l)) / 3.6;
            const double d = DistanceToMetres(Data.TestDistance);
            double a = d != 0.0 ? (w * w - u * u) / (2.0 * d) : 0.0;
            if (Conditions.AccelUnits == 0)
                a /= kWriterGravity;
            else if (Conditions.AccelUnits == 2)
                a *= 3.280839895;
            testValue(a, true, 2);
        }
        return;
    case 27:
        if (IsKnownLabel(cls))
            testValue(Data.TestVMax, true, 2);
        return;
    case 28:
        if (Data.DeviationRestart) {
            Ring.At(rrDeviation, l) = 0.0;
            Data.DeviationRestart = false;
        }
        // Both feeds keep the drift in metres, as the stream gives it; the graph and the live
        // windows show it in the chosen distance unit.
        ChannelCell(column, rrDeviation, Ring.At(rrDeviation, l), 2, false, lineCounted,
                    MetresToDistance(1.0));
        return;
    default:
        break;
    }
    if (type >= 201 && type <= 220)
        return;
    if (type >= 1001 && type <= 1010)
        return;
    const int ringRow = ChannelRow(type);
    if (ringRow >= 0)
        ChannelCell(column, ringRow, Ring.At(ringRow, l), ChannelDecimals(type), false,
                    lineCounted);
}

void TReportEngine::CaptureMemoryStores(int column, TLabelClass labelClass, bool &lineCounted,
                                        double value, bool columnAverage)
{
    for (int n = 1; n <= MemoryStoreCount; ++n) {
        TMemoryStore &store = Stores.Store(n);
        if (store.CapturedColumn != column)
            continue;
        if (columnAverage) {
            if (store.CaptureFlags & TMemoryStore::ColumnAverage)
                store.Value = value;
            continue;
        }
        bool take = false;
        switch (labelClass) {
        case TLabelClass::Start:
            take = store.CaptureFlags & TMemoryStore::AtStart;
            break;
        case TLabelClass::Line:
            if (!lineCounted) {
                Data.TestLineCount += 1;
                lineCounted = true;
            }
            take = (store.CaptureFlags & TMemoryStore::AtLine) &&
                   (store.LineNumber == 0 || Data.TestLineCount == store.LineNumber);
            break;
        case TLabelClass::End:
            take = store.CaptureFlags & TMemoryStore::AtEnd;
            break;
        default:
            break;
        }
        if (take) {
            store.Value = value;
            MathsVariables[static_cast<size_t>(60 + n)] = value;
        }
    }
}

// ---- Rows ----

void TReportEngine::PutSaveGraphCells(int target)
{
    if (target < 1 || target >= Table.RowCount())
        return;
    const TRunTime &run = RunTimeOf(Data.FileRunIndex, Data.RunNumber);
    for (int column = 0; column < ResultColumnCount; ++column) {
        const int type = Table.Columns[static_cast<size_t>(column)].ColType;
        if (type != 22 && type != 23)
            continue;
        TRowData &row = Table.Rows[static_cast<size_t>(target)];
        TGridCell cell{type == 22 ? QStringLiteral("SAVE") : QStringLiteral("GRAPH"),
                       type == 22 ? TCellKind::Save : TCellKind::Graph, run.StartTime, run.EndTime};
        if (FileFed) {
            cell.SectionStartSample = Data.TestStartSampleCount;
            cell.SectionEndSample = Data.SamplesFed;
        }
        Table.SetCell(column, target, cell);
        row.RowFileName = Env.DataFileName;
        row.RowRunNumber = Data.RunNumber;
    }
}

void TReportEngine::ClearResultsIfPending()
{
    if (Table.ClearBeforeNextTest) {
        Table.Row = Table.RowsWritten = Conditions.CommentRows + 1;
        Table.ClearRowsFrom(Conditions.CommentRows + 1);
        for (int r = Conditions.CommentRows + 1; r < Table.RowCount(); ++r)
            Table.Rows[static_cast<size_t>(r)] = TRowData{};
        for (TColumnData &col : Table.Columns)
            col.LastValue = 0.0;
        FSummaryTakenAway = false;
    }
    Table.ClearBeforeNextTest = false;
}

void TReportEngine::DeleteLastResultRow()
{
    const int row = Table.Row - 1;
    if (row >= 1) {
        Table.ClearRow(row);
        Table.Rows[static_cast<size_t>(row)] = TRowData{};
    }
    for (TColumnData &col : Table.Columns)
        col.LastValue = 0.0;
    if (Table.Row > Conditions.CommentRows + 1) {
        --Table.Row;
        --Table.RowsWritten;
    }
}

// The rows of a column fall into groups: a cell in the button-face colour (the window gives it
// to separator and summary rows) closes the group it ends, and the last group runs to `Row`. Every
// group's summary is written into the same summary rows, one after the other, so what stays is
// the last group's: the test just finished, not the earlier tests the window has closed off.
void TReportEngine::WriteSummaryRows()
{
    if (ClassifyLabel(PutLine.Label) != TLabelClass::End)
        return;
    const TTestConditions &c = Conditions;
    const int o = c.SpeedColumnsInUse ? 1 : 0;
    const QString avgText = ReportText("IDS_AVG");
    const QString sdText = ReportText("IDS_STDDEV");
    bool anyAverage = false;
    bool anyStdDev = false;
    int lastRun = 0;
    int lastFile = 0;
    struct TGroup {
        std::vector<double> Values;
        int LastRun = 0; // of the last counted row with a run number when the group closed
        int LastFile = 0;
    };
    const auto setSummaryRow = [&](int column, int r, const QString &text, const TGroup &group) {
        Table.SetText(column, r, text);
        Table.Rows[static_cast<size_t>(r)].RunNumber = group.LastRun;
        Table.Rows[static_cast<size_t>(r)].FileRunIndex = group.LastFile;
    };
    for (int column = 0; column < ResultColumnCount; ++column) {
        TColumnData &col = Table.Columns[static_cast<size_t>(column)];
        if (!col.ColAvg && !col.StdDev)
            continue;
        std::vector<TGroup> groups(1);
        bool timeColumn = false;
        for (int r = c.CommentRows + 1; r <= Table.Row && r < Table.RowCount(); ++r) {
            const TRowData &rowData = Table.Rows[static_cast<size_t>(r)];
            const bool counted =
                rowData.RunNumber == 0 || RunTimeOf(rowData.FileRunIndex, rowData.RunNumber).Used;
            const QString text = Table.Text(column, r);
            if (counted && rowData.RunNumber != 0) {
                lastRun = rowData.RunNumber;
                lastFile = rowData.FileRunIndex;
            }
            if (counted && !text.isEmpty() && !IsSummaryText(text)) {
                bool ok = false;
                const double value = text.toDouble(&ok);
                if (ok) {
                    groups.back().Values.push_back(value);
                } else if (text.contains(QLatin1Char(':'))) {
                    if (const auto secs = ParseMinSec(text)) {
                        groups.back().Values.push_back(*secs);
                        timeColumn = true;
                    }
                }
            }
            // A closing row of an unused run still closes: unticking the last run of a test
            // must not merge that test into the next one.
            if (Table.Colour(column, r) == CellButtonFaceColour) {
                groups.back().LastRun = lastRun;
                groups.back().LastFile = lastFile;
                groups.emplace_back();
            }
        }
        groups.back().LastRun = lastRun;
        groups.back().LastFile = lastFile;

        std::vector<double> means;
        for (const TGroup &group : groups) {
            double sum = 0.0;
            for (double v : group.Values)
                sum += v;
            const double mean =
                group.Values.empty() ? sum : sum / static_cast<double>(group.Values.size());
            means.push_back(mean);
            if (!col.ColAvg)
                continue;
            // Nothing to average leaves the row's figure empty, as the grid's own recompute
            // does, and no 0 goes to the column's stores as if it were an average. Only the
            // last group's figures stay, so only they reach the stores.
            const bool any = !group.Values.empty();
            const int r = Table.Row + o;
            if (r < Table.RowCount()) {
                QString text = avgText + QLatin1Char('=');
                if (any)
                    text += timeColumn ? FormatMinSec(mean) : WriterFixed(mean, 2);
                setSummaryRow(column, r, text, group);
                anyAverage = true;
            }
            if (!any || &group != &groups.back())
                continue;
            col.LastValue = mean;
            bool lineCounted = true;
            CaptureMemoryStores(column, TLabelClass::None, lineCounted, mean, true);
        }
        if (!col.StdDev)
            continue;
        const int sdRow = Table.Row + o + (col.ColAvg ? 1 : 0);
        for (size_t g = 0; g < groups.size(); ++g) {
            // A sample deviation needs two values; with fewer the row stays without a figure,
            // as the grid's recompute leaves it.
            const size_t n = groups[g].Values.size();
            double squares = 0.0;
            for (double v : groups[g].Values)
                squares += (v - means[g]) * (v - means[g]);
            const double sd = n > 1 ? std::sqrt(squares / static_cast<double>(n - 1)) : 0.0;
            if (sdRow < Table.RowCount()) {
                QString text = sdText + QLatin1Char('=');
                if (n > 1)
                    text += timeColumn ? FormatMinSec(sd) : WriterFixed(sd, 3);
                setSummaryRow(column, sdRow, text, groups[g]);
                anyStdDev = true;
            }
            if (n > 1 && g + 1 == groups.size())
                col.LastValue = sd;
        }
    }
    const int q = (anyAverage ? 1 : 0) + (anyStdDev ? 1 : 0);
    if (q > 0)
        FSummaryTakenAway = false;
    if (q == 0 || (c.SpeedColumnsInUse && c.NoBlankLine) || Table.Row + q >= Table.RowCount())
        return;
    Table.Rows[static_cast<size_t>(Table.Row + q)].RunNumber = lastRun;
    Table.Rows[static_cast<size_t>(Table.Row + q)].FileRunIndex = lastFile;
    Table.Row += q;
    Table.RowsWritten += q;
}

bool TReportEngine::RowHoldsSummary(int row) const
{
    for (int column = 0; column < ResultColumnCount; ++column) {
        const TColumnData &col = Table.Columns[static_cast<size_t>(column)];
        if (!col.ColAvg && !col.StdDev)
            continue;
        if (IsSummaryText(Table.Text(column, row)))
            return true;
    }
    return false;
}

void TReportEngine::RemoveSummaryRows()
{
    const TTestConditions &c = Conditions;
    if (!c.NoBlankLine || (c.BatchTest.Active && Data.RunNumber == 1))
        return;
    // Only the rows written as summaries: a batch's name row just above a short test repeats
    // the headers, and one reading "Avg longacc (g)" must stay.
    // The last test's summary rows are the rows from the first one holding a figure, one per
    // kind of figure found, as the writer advanced the row by one per kind. Columns that summarise
    // differently put their figures on different rows of them (a deviation-only column's on the
    // first, another column's under its average), and an average and a deviation of two columns
    // can share the first row and leave the second empty; every one of those rows goes whole.
    bool anyAverage = false;
    bool anyStdDev = false;
    int lower = -1;
    for (int column = 0; column < ResultColumnCount; ++column) {
        const TColumnData &col = Table.Columns[static_cast<size_t>(column)];
        if (!col.ColAvg && !col.StdDev)
            continue;
        for (int r = std::max(1, Table.Row - 3); r <= Table.Row && r < Table.RowCount(); ++r) {
            const TSummaryKind summary = SummaryKindOf(Table.Text(column, r));
            const bool average = summary == TSummaryKind::Average;
            const bool deviation = summary == TSummaryKind::Deviation;
            if (!average && !deviation)
                continue;
            anyAverage = anyAverage || average;
            anyStdDev = anyStdDev || deviation;
            lower = lower < 0 ? r : std::min(lower, r);
        }
    }
    if (lower < 0)
        return;
    const int found = (anyAverage ? 1 : 0) + (anyStdDev ? 1 : 0);
    // A hidden start line wrote no row: the last summary row is then the one above `Row`.
    const int upper = std::min({lower + found - 1, Table.Row - 1, Table.RowCount() - 1});
    const int cleared = upper - lower + 1;
    if (cleared <= 0)
        return;
    for (int r = lower; r <= upper; ++r) {
        Table.ClearRow(r);
        Table.Rows[static_cast<size_t>(r)] = TRowData{};
    }
    if (Table.Row - 1 > upper) {
        Table.MoveRow(Table.Row - 1, lower);
        Table.Rows[static_cast<size_t>(lower)] = Table.Rows[static_cast<size_t>(Table.Row - 1)];
        Table.Rows[static_cast<size_t>(Table.Row - 1)] = TRowData{};
    }
    Table.Row -= cleared;
    Table.RowsWritten -= cleared;
    FSummaryTakenAway = true;
    if (Table.TestFirstRow > lower)
        Table.TestFirstRow = lower;
}

QStringList TReportEngine::ResultRowTexts() const
{
    QStringList rows;
    int last = Conditions.CommentRows;
    for (int r = Conditions.CommentRows + 1; r < Table.RowCount(); ++r)
        for (int c = 0; c < ResultColumnCount; ++c)
            if (!Table.Text(c, r).isEmpty())
                last = r;
    for (int r = Conditions.CommentRows + 1; r <= last; ++r) {
        QStringList cells;
        int lastCell = -1;
        for (int c = 0; c < ResultColumnCount; ++c)
            if (!Table.Text(c, r).isEmpty())
                lastCell = c;
        for (int c = 0; c <= lastCell; ++c)
            cells << Table.Text(c, r);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}
