// The report engine's line and end conditions, MFDD, the end of a test, speed columns and the
// run statistics (the per-sample step and the starts are in ReportEngine.cpp).
#include "report/Conditions.h"
#include "report/ReportEngine.h"
#include "report/TimeTexts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// ---- Lines ----

void TReportEngine::CheckLineConditions(uint8_t index)
{
    const TTestConditions &c = Conditions;
    const uint8_t prev = (index >= 1 || Data.RingWrapped) ? static_cast<uint8_t>(index - 1) : index;
    const double v = V(index);
    const double vp = V(prev);
    const double r = ReportLogRate;
    const double s0 = c.StartSpeedOn ? c.StartSpeed : 0.0;
    const double e0 = c.EndSpeedOn ? c.EndSpeed : 0.0;
    const double d = Data.TestDistance;
    const double dp = Data.PrevTestDistance;
    auto tl = [&](double fraction) { return Now() - fraction / r - Data.TestStartTime; };
    // A step line on the start's own moment is the start row's. Both times are on the file's
    // clock, whose rounding leaves such a crossing a hair after the start on some samples and
    // not on others; within that rounding it is no later than the start.
    auto afterStart = [&](double fraction) {
        const double at = Now() - fraction / r;
        return at > Data.TestStartTime && !NearlyEqual(at, Data.TestStartTime);
    };
    auto queue = [&](const char *labelId, double time, double speed, double distance,
                     int split = 0) {
        PutLine.LineRingIndex = index;
        PutLine.SampleCount = Data.SamplesFed;
        PutLine.Label = ReportText(labelId);
        PutLine.LineTime = time;
        PutLine.LineValue = speed;
        PutLine.LineDistance = distance;
        PutLine.SplitIndex = split;
        QueuePendingLine();
    };

    // A step from a test file that the set-up dialog would refuse: a negative one writes no
    // lines, and a tiny one no more lines a sample than the grid has rows, then moves past the
    // sample's speed; either would otherwise hold the loop on one sample for ever.
    const double step = c.LineSpeedStep;
    const bool speedStepUsable = step >= 0.0;
    auto skipUpPast = [&] {
        Data.NextSpeedLineUp += (std::floor((v - Data.NextSpeedLineUp) / step) + 1.0) * step;
        if (Data.NextSpeedLineUp <= v)
            Data.NextSpeedLineUp = std::nextafter(v, std::numeric_limits<double>::infinity());
        Data.NextSpeedLineDown = std::max(0.0, Data.NextSpeedLineUp - step);
    };
    // The end row stands for the step line at the end speed or time, so the steps wait there
    // for an end that can come on this sample. One waiting for the speed to go its way may come
    // much later: meanwhile the steps go on past that line, still without writing it.
    const bool endCanComeNow = (!c.EndIncreasing && !c.EndDecreasing) ||
                               (Data.SpeedRising && c.EndIncreasing) ||
                               (Data.SpeedFalling && c.EndDecreasing);
    const bool speedEndWaits = c.EndSpeedOn && !endCanComeNow;
    // 1. Upward speed steps.
    if (c.LineSpeedOn && speedStepUsable && Data.NextSpeedLineUp != 0.0 &&
        (c.EndOfAcceleration || s0 <= e0 || c.EndDistanceOn) &&
        !(c.EndSpeedOn && endCanComeNow && Data.NextSpeedLineUp == e0)) {
        int room = Table.RowCount();
        while (v >= Data.NextSpeedLineUp) {
            if (step > 0.0 && room-- == 0) {
                skipUpPast();
                break;
            }
            const double f = SpeedLineFraction(index, Data.NextSpeedLineUp);
            if (afterStart(f) && !(speedEndWaits && Data.NextSpeedLineUp == e0))
                queue("IDS_SPEED_LINE", tl(f), Data.NextSpeedLineUp, 0.0);
            if (step == 0.0)
                break;
            const double from = Data.NextSpeedLineUp;
            Data.NextSpeedLineUp += step;
            Data.NextSpeedLineDown = std::max(0.0, Data.NextSpeedLineUp - step);
            if (Data.NextSpeedLineUp <= from) {
                skipUpPast();
                break;
            }
        }
    }
    // 2. Downward speed steps.
    if (c.LineSpeedOn && speedStepUsable && Data.NextSpeedLineDown != 0.0 &&
        (c.StartTriggerOn || (s0 > e0 && c.StartSpeedOn && c.EndSpeedOn)) &&
        !(Data.NextSpeedLineUp == e0 && !speedEndWaits)) {
        int room = Table.RowCount();
        while (v < Data.NextSpeedLineDown) {
            const double from = Data.NextSpeedLineDown;
            if (step > 0.0 && room-- == 0) {
                Data.NextSpeedLineDown -= (std::floor((from - v) / step) + 1.0) * step;
            } else {
                const double f = SpeedLineFraction(index, Data.NextSpeedLineDown);
                if (afterStart(f) && !(speedEndWaits && Data.NextSpeedLineDown == e0))
                    queue("IDS_SPEED_LINE", tl(f), Data.NextSpeedLineDown, 0.0);
                if (step == 0.0)
                    break;
                Data.NextSpeedLineDown -= step;
            }
            if (Data.NextSpeedLineDown >= from)
                Data.NextSpeedLineDown =
                    std::nextafter(v, -std::numeric_limits<double>::infinity());
            Data.NextSpeedLineUp = Data.NextSpeedLineDown + 2.0 * step;
            if (Data.NextSpeedLineDown < 0.0)
                Data.NextSpeedLineDown = 0.0;
            if (room < 0)
                break;
        }
    }
    // A test started at a crossing inside the step before its start sample is checked for lines
    // only from the next sample. On that first check, the listed speeds and distances passed
    // between the crossing and the start sample are looked for too, as the step lines are, and
    // placed back along the step the same way; one placed before the start is not the test's.
    const bool sinceCrossing = Data.LinesOwedFromCrossing;
    const double startSpeed = Data.StartLineSpeed;
    // 3. Listed speeds.
    for (double listed : c.LineSpeeds) {
        if (listed == 0.0)
            continue;
        const double t = tl(SpeedLineFraction(index, listed));
        if ((vp < listed && listed <= v) || (v <= listed && listed < vp))
            queue("IDS_SPEED_LINE", t, listed, 0.0);
        else if (sinceCrossing && t > 0.0 &&
                 ((startSpeed < listed && listed <= vp) || (vp <= listed && listed < startSpeed)))
            queue("IDS_SPEED_LINE", t, listed, 0.0);
    }
    // 4. Distance steps.
    if (c.LineDistanceOn && c.LineDistanceStep > 0 &&
        !(c.EndDistanceOn && Data.NextDistanceLine == c.EndDistance)) {
        while (d >= Data.NextDistanceLine) {
            const double next = Data.NextDistanceLine;
            const double back = StepsBackTo(index, prev, next);
            const double t = tl(back);
            const double vl = d != dp ? PointBack(index, prev, back).Speed : v;
            const bool beyondEnd = c.EndSpeedOn && (c.StartTriggerOn || (vl >= e0 && e0 > s0) ||
                                                    (vl <= e0 && e0 < s0));
            if (!beyondEnd)
                queue("IDS_DISTANCE_LINE", t, 0.0, next);
            Data.NextDistanceLine += c.LineDistanceStep;
        }
    }
    // 5. Listed distances.
    for (double listed : c.LineDistances) {
        const double t = tl(StepsBackTo(index, prev, listed));
        if (listed != 0.0 && dp < listed && listed <= d)
            queue("IDS_DISTANCE_LINE", t, 0.0, listed);
        else if (sinceCrossing && t > 0.0 && 0.0 < listed && listed <= dp)
            queue("IDS_DISTANCE_LINE", t, 0.0, listed);
    }
    // 6. Time steps: a small margin so that exact multiples count. A step shorter than the
    // sample period puts several lines in one step, each taken where it falls; left for later
    // samples they would lag further behind with every step and take their values from the wrong
    // one. No more are queued than the grid has rows: the rest of a step far finer than the
    // samples is skipped, so it can neither hold the scan up nor fall due later.
    const double tn = Now() + 0.00001;
    const double el = tn - Data.TestStartTime;
    if (c.LineTimeOn && c.LineTimeStep > 0.0) {
        int room = Table.RowCount();
        auto moveOn = [&](double steps) {
            Data.NextTimeLineSteps += steps;
            Data.NextTimeLine = Data.TestStartTime + Data.NextTimeLineSteps * c.LineTimeStep;
        };
        while (tn >= Data.NextTimeLine) {
            const double t = Data.NextTimeLineSteps * c.LineTimeStep;
            const bool atEndTime = c.EndTimeOn && NearlyEqual(t, c.EndTime);
            if (atEndTime && endCanComeNow)
                break;
            if (room-- == 0) {
                moveOn(std::floor((tn - Data.NextTimeLine) / c.LineTimeStep) + 1.0);
                break;
            }
            if (!atEndTime) {
                const double f =
                    BackAlongStep(prev, CrossingFraction(tn, tn - 1.0 / r, Data.NextTimeLine));
                const TPointBack at = PointBack(index, prev, f);
                queue("IDS_TIME_LINE", t, at.Speed, at.Distance);
            }
            moveOn(1.0);
        }
    }
    // 7. Listed times.
    for (double listed : c.LineTimes) {
        if (listed != 0.0 && Data.PrevElapsed < listed && listed <= el) {
            const double f = BackAlongStep(prev, CrossingFraction(el, el - 1.0 / r, listed));
            const TPointBack at = PointBack(index, prev, f);
            queue("IDS_TIME_LINE", listed, at.Speed, at.Distance);
        }
    }
    Data.PrevElapsed = el;
    Data.LinesOwedFromCrossing = false;
    // 8. Trigger line.
    if (c.LineTriggerOn && TriggerOn(index) && !TriggerOn(prev))
        queue("IDS_TRIGGER_LINE", 0.0, 0.0, 0.0);
    // 9. Maths lines.
    for (int m = 0; m < 2; ++m) {
        TMathsState &st = Maths[static_cast<size_t>(m)];
        const double x = st.History[index];
        const bool aboveOn = m == 0 ? c.LineMaths1AboveOn : c.LineMaths2AboveOn;
        const bool belowOn = m == 0 ? c.LineMaths1BelowOn : c.LineMaths2BelowOn;
        const double above = m == 0 ? c.LineMaths1Above : c.LineMaths2Above;
        const double below = m == 0 ? c.LineMaths1Below : c.LineMaths2Below;
        if (aboveOn) {
            if (x > above) {
                if (!st.AboveLatched) {
                    queue(m == 0 ? "IDS_MATHS_GREATER_LINE1" : "IDS_MATHS_GREATER_LINE2", 0.0, 0.0,
                          0.0);
                    st.AboveLatched = true;
                }
            } else if (c.LineMathsAllowReset) {
                st.AboveLatched = false;
            }
        }
        if (belowOn) {
            if (x < below) {
                if (!st.BelowLatched) {
                    queue(m == 0 ? "IDS_MATHS_LESS_LINE1" : "IDS_MATHS_LESS_LINE2", 0.0, 0.0, 0.0);
                    st.BelowLatched = true;
                }
            } else if (c.LineMathsAllowReset) {
                st.BelowLatched = false;
            }
        }
    }
    // 10 to 12. Gates.
    if (c.LineCrossStartFinish && GateCrossed(0, index))
        queue("IDS_START_LINE", 0.0, 0.0, 0.0);
    if (c.LineCrossFinish && GateCrossed(Env.NumberOfSplits + 1, index))
        queue("IDS_FINISH_LINE", 0.0, 0.0, 0.0);
    if (c.LineCrossSplit)
        for (int s = 1; s <= Env.NumberOfSplits; ++s)
            if (GateCrossed(s, index))
                queue("IDS_SPLIT_LINE", 0.0, 0.0, 0.0, s);
}

// The end's sample may also hold lines that fell before the end, in the step up to it: they are
// written ahead of the end row, each with its own value. Lines at the end or after it belong to
// no test; the end row stands for one at its own value, as it does for a time line at the set
// end time, whichever sample the time end was reached on. A trigger end takes its distance back
// to the trigger's moment, which its time does not show: the lines are found on the sample's own
// distance, and those past the end's distance are after it.
void TReportEngine::WriteLinesBeforeEnd(uint8_t index, double sampleDistance)
{
    if (Conditions.SpeedColumnsInUse)
        return;
    const TPutLine end = PutLine;
    const double endTime = LineTimeFor(end.Label).value_or(Now() - Data.TestStartTime);
    const double endDistance = LineDistanceFor(end.Label).value_or(Data.TestDistance);
    const bool timeEnd = end.Label == ReportText("IDS_TIME_END");
    auto atOrAfter = [](double value, double limit) {
        return !(value < limit) || NearlyEqual(value, limit);
    };
    const double distanceAtEnd = Data.TestDistance;
    Data.TestDistance = sampleDistance;
    CheckLineConditions(index);
    std::erase_if(PutLine.Pending, [&](const TPendingLine &line) {
        const double t = PendingLineTime(line);
        const double d = LineDistanceFor(line.Label).value_or(line.Distance);
        return atOrAfter(t, endTime) || (timeEnd && NearlyEqual(t, Conditions.EndTime)) ||
               (d > endDistance && !NearlyEqual(d, endDistance));
    });
    FlushPendingLines();
    Data.TestDistance = distanceAtEnd;
    PutLine.LineRingIndex = end.LineRingIndex;
    PutLine.SampleCount = end.SampleCount;
    PutLine.LineTime = end.LineTime;
    PutLine.LineValue = end.LineValue;
    PutLine.LineDistance = end.LineDistance;
    PutLine.Label = end.Label;
    PutLine.SplitIndex = end.SplitIndex;
}

// ---- Ends ----

bool TReportEngine::AndSpeedReset(uint8_t index)
{
    if (!(Conditions.StartAndSpeedOn && Data.TestVMax < Conditions.StartAndSpeed))
        return false;
    WithdrawTest(index, TResetKind::AndSpeed);
    return true;
}

bool TReportEngine::CheckEndConditions(uint8_t index)
{
    if (!Data.TestInProgress)
        return false;
    const TTestConditions &c = Conditions;
    Data.EndReached = false;
    const uint8_t prev = Prev(index);
    const uint8_t next = static_cast<uint8_t>(index + 1);
    const TSpeedStep step{V(index), V(prev), Data.SpeedRising, Data.SpeedFalling};
    const int n = Data.SamplesFed - Data.TestStartSampleCount;
    auto pending = [&](const char *labelId, double time, double speed, double distance) {
        PutLine.Label = ReportText(labelId);
        PutLine.LineTime = time;
        PutLine.LineValue = speed;
        PutLine.LineDistance = distance;
        PutLine.SplitIndex = 0;
        Data.EndReached = true;
        return true;
    };
    auto lineMFDD = [&] {
        // Only trigger and line starts measure the speeds the MFDD is worked out from; a test
        // started at a speed or at once crossed its reference speeds, taken from the speed it
        // started at, and those speeds are the MFDD's (its own stay 0).
        if (Data.MFDDSpeed1 == 0.0) {
            Data.MFDDSpeed1 = Data.MFDDRefSpeed1;
            Data.MFDDSpeed2 = Data.MFDDRefSpeed2;
        }
        double mfdd = 0.0;
        if (ComputeMFDD(Data.MFDDSpeed1, Data.MFDDSpeed2, Data.MFDDRefDistance1,
                        Data.MFDDRefDistance2, mfdd)) {
            Data.MFDDValue = mfdd;
            Data.MFDDMeasured = true;
            MathsVariables[13] = mfdd;
        }
    };

    if (c.EndSpeedOn && EndSpeedReached(c, step, n, true, c.EndSpeed, ReportLogRate,
                                        Data.EndSpeedSeenAbove, KmhToSpeed(0.8), Data.TestVMax)) {
        if (AndSpeedReset(index))
            return false;
        // A stop counts as at rest on its first sample under 0.8 km/h, which may still be above
        // a reference speed measured down to rest: that speed is passed by the time the stop is
        // at rest, a millimetre or so on. Left uncrossed, the stop would have no MFDD at all.
        if (NearlyZero(c.EndSpeed) && Data.TestStartSpeedKmh != 0.0 &&
            SpeedToKmh(V(index)) <= 0.8) {
            for (auto [ref, distance] : {std::pair{Data.MFDDRefSpeed1, &Data.MFDDRefDistance1},
                                         std::pair{Data.MFDDRefSpeed2, &Data.MFDDRefDistance2}})
                if (ref > 0.0 && ref <= 0.8 && !*distance)
                    *distance = DistanceToMetres(Data.TestDistance);
        }
        lineMFDD();
        Data.EndDistanceExact =
            c.EndSpeed != 0.0
                ? Data.TestDistance -
                      SpeedCrossingBefore(index, c.EndSpeed, StepsSinceTestStart()).Distance
                : Data.TestDistance;
        // No corrected speed (none set, none taken from the trigger) leaves nothing to scale
        // to, as a trigger at standstill leaves nothing to scale from: 0 m is no result.
        if (Data.TriggerSpeed != 0.0 && Data.CorrectedSpeedInUse != 0.0) {
            Data.CorrectedDistance = Data.CorrectedSpeedInUse * Data.CorrectedSpeedInUse /
                                     (Data.TriggerSpeed * Data.TriggerSpeed) *
                                     Data.EndDistanceExact;
            Data.CorrectedDistanceMeasured = true;
            MathsVariables[14] = Data.CorrectedDistance;
        }
        return pending("IDS_SPEED_END", 0.0, c.EndSpeed, 0.0);
    }
    if (c.EndTriggerOn) {
        const bool edge = c.LinesOnlyDuringTrigger ? (TriggerOn(index) && !TriggerOn(next))
                                                   : (TriggerOn(index) && !TriggerOn(prev));
        const bool accepted =
            edge && ((step.Rising && c.EndIncreasing) || (step.Falling && c.EndDecreasing) ||
                     (!c.EndIncreasing && !c.EndDecreasing));
        if (accepted) {
            if (AndSpeedReset(index))
                return false;
            if (InTriggerWindow(V(index), c.EndTriggerSpeedFrom, c.EndTriggerSpeedBelow)) {
                Data.TestDistance -= MetresToDistance(TriggerOffsetMetres(index));
                return pending("IDS_TRIGGER_END", 0.0, 0.0, 0.0);
            }
        }
    }
    const bool pastStart = Now() - Data.TestStartTime > 2.5;
    if (c.EndCrossStartFinish && pastStart && GateCrossed(0, index)) {
        if (!c.StartCrossFinish)
            Data.ReprocessSample = true; // the next lap can start on this crossing
        if (AndSpeedReset(index))
            return false;
        lineMFDD();
        return pending("IDS_LINE_END", 0.0, 0.0, 0.0);
    }
    if (c.EndCrossFinish && pastStart && GateCrossed(Env.NumberOfSplits + 1, index)) {
        if (AndSpeedReset(index))
            return false;
        lineMFDD();
        return pending("IDS_LINE_END", 0.0, 0.0, 0.0);
    }
    if (c.EndDistanceOn && c.EndDistance != 0.0 && Data.TestDistance >= c.EndDistance) {
        if (AndSpeedReset(index))
            return false;
        return pending("IDS_DISTANCE_END", 0.0, 0.0, c.EndDistance);
    }
    if (c.EndTimeOn && c.EndTime != 0.0 && EndTimeReached(c, step, Now(), Data.TestStartTime)) {
        if (AndSpeedReset(index))
            return false;
        return pending("IDS_TIME_END", c.EndTime, 0.0, 0.0);
    }
    if (c.EndOfAcceleration &&
        EndOfAccelerationStep(Data.SlowDecelCount, Data.SlowLongAcc, ReportLogRate)) {
        if (AndSpeedReset(index))
            return false;
        return pending("IDS_ACCEL_END", 0.0, 0.0, 0.0);
    }
    return false;
}

void TReportEngine::TrackMFDDSpeeds(uint8_t index)
{
    const uint8_t prev = Prev(index);
    const double now = SpeedToKmh(V(index));
    const double before = SpeedToKmh(V(prev));
    // A falling step crosses a reference speed it reaches, and also one the sample before sat on
    // (a start at 100 % of the trigger's speed, a fixed speed the speed held): the speed leaves
    // it there, and no later step crosses it again. A step along a plateau crosses nothing.
    auto track = [&](double ref, std::optional<double> &distance) {
        if (Data.TestStartSpeedKmh != 0.0 && ref > 0.0 && !distance && now <= ref &&
            ref <= before && now < before) {
            const double f = CrossingFraction(now, before, ref);
            const double dm = DistanceToMetres(Data.TestDistance);
            distance = dm - (dm - DistanceToMetres(Data.PrevTestDistance)) * f;
        }
    };
    track(Data.MFDDRefSpeed1, Data.MFDDRefDistance1);
    track(Data.MFDDRefSpeed2, Data.MFDDRefDistance2);
    if (Data.SpeedRising && now > Data.TestStartSpeedKmh) {
        Data.MFDDRefDistance1.reset();
        Data.MFDDRefDistance2.reset();
    }
}

void TReportEngine::EndTest(uint8_t index, bool endLineShown)
{
    TTestConditions &c = Conditions;
    Data.StatSamplesFromStart += 1;
    Data.StatSamplesBetween += 1;
    UpdateRunStatistics(index);
    // In speed-column mode the test's row is the current one (the row advances only below),
    // shown end line or not. Otherwise a hidden end line took no row: the row above is another
    // test's end or a blank row, and marking it would have its SAVE and GRAPH cells, its run
    // and its use box hand over this test's samples. The hidden test then has no row at all.
    const int endRow = c.SpeedColumnsInUse ? Table.Row : endLineShown ? Table.Row - 1 : -1;
    if (endRow >= 0 && endRow < Table.RowCount()) {
        TRowData &row = Table.Rows[static_cast<size_t>(endRow)];
        row.TestEndRow = true;
        row.RunNumber = Data.RunNumber;
        row.FileRunIndex = Data.FileRunIndex;
        row.StartSample = Data.TestStartSampleCount;
        row.EndSample = Data.SamplesFed;
    }
    RunTimeSlot(Data.FileRunIndex, Data.RunNumber).EndTime = Ring.At(rrTime, index);
    PutSaveGraphCells(endRow);
    WriteSummaryRows();
    if (c.AutoSave.Enabled)
        AutoSaveResults();
    for (int m = 0; m < ReportMathsCount; ++m) {
        TMathsState &st = Maths[static_cast<size_t>(m)];
        st.AboveLatched = st.BelowLatched = false;
        st.History[index] = 0.0;
        st.Latest = 0.0;
        if (Env.MathsValue)
            Env.MathsValue(m, 0.0);
    }
    Data.MFDDRefSpeed1 = Data.MFDDRefSpeed2 = 0.0;
    Data.MFDDRefDistance1.reset();
    Data.MFDDRefDistance2.reset();
    Data.MFDDSpeed1 = Data.MFDDSpeed2 = 0.0;
    Data.SeenAboveStart = Data.SeenBelowStart = Data.EndReached = false;
    SetTestInProgress(false);
    ClearSpeedColumnState();
    Data.SlowLongAcc = Data.SlowAccSum = 0.0;
    Data.SlowDecelCount = 0;
    Data.TestEnded = true;
    if (Data.RepeatsLeft > 0)
        Data.RepeatsLeft -= 1;
    ResetRunStatistics();
    if (c.SpeedColumnsInUse && Table.Row < Table.RowCount() - 1) {
        ++Table.Row;
        ++Table.RowsWritten;
    }
}

void TReportEngine::AutoSaveResults()
{
    TAutoSave &save = Conditions.AutoSave;
    const QString name = AutoSaveFileName(save.BaseName, save.FileIndex, save.Extension);
    if (!AutoSaveFolderExists(save.BaseName, save.FileIndex, save.Extension)) {
        if (OnMessage)
            OnMessage(ReportText("IDS_AUTOSAVEDIR_ERR") + QLatin1Char('\n') +
                      ReportText("IDS_AUTOSAVEDIR_ERR2"));
        return;
    }
    const TAutoSaveResult saved = OnAutoSave
                                      ? OnAutoSave(name, save.Format, !Conditions.NewFilePerTest)
                                      : TAutoSaveResult{true, {}, {}};
    if (!saved.Written) {
        if (OnError) {
            QString message = ReportText("IDS_CANTCREATE") + QLatin1Char(' ') +
                              (saved.FileName.isEmpty() ? name : saved.FileName);
            if (!saved.Reason.isEmpty())
                message += QLatin1Char('\n') + saved.Reason;
            OnError(message);
        }
        // The rows were saved nowhere: clearing them would lose the test. They stay for a save
        // by hand, and the next autosave writes them under the same index.
        return;
    }
    if (Conditions.NewFilePerTest) {
        save.FileIndex += 1;
        Table.ClearBeforeNextTest = true;
    }
}

// ---- Speed columns ----

void TReportEngine::StartSpeedColumns(uint8_t index)
{
    const TTestConditions &c = Conditions;
    const uint8_t prev = Prev(index);
    const TSpeedStep step{V(index), V(prev), Data.SpeedRising, Data.SpeedFalling};
    for (const TColumnData &col : Table.Columns) {
        if (col.ColType < 201 || col.ColType > 220)
            continue;
        TSpeedColumn &sc = Conditions.SpeedColumns[static_cast<size_t>(col.ColType - 201)];
        if (sc.Running)
            continue;
        switch (sc.ColumnType) {
        case TSpeedColumn::SpeedToSpeed:
        case TSpeedColumn::SpeedToDist: {
            // A falling start needs the column's own start value reached first: in this test
            // since the column last started, or on the sample before (a trigger may follow the
            // crossing). Until the column first ends, a speed start at or above that value
            // counts too: reaching the test's reached the column's. Speeds passed before a test
            // of another kind started are no crossing of it, and an ended column must be crossed
            // anew, or it would start again at once and overwrite its time.
            const bool seenAbove =
                sc.SeenAbove || V(prev) >= sc.StartValue ||
                (!sc.Ended && Data.SeenAboveStart && sc.StartValue <= c.StartSpeed);
            if (SpeedStartCrossed(c, step, sc.StartValue, seenAbove, index == 0 && prev == 0,
                                  Standstill())) {
                sc.Running = true;
                sc.SeenAbove = false;
                const TSpeedCrossing crossing =
                    (index == 0 && prev == 0) || NearlyZero(sc.StartValue)
                        ? TSpeedCrossing{}
                        : SpeedCrossingBefore(index, sc.StartValue, StepsSinceTestStart());
                sc.StartTime = Now() - crossing.Steps / ReportLogRate;
                // Measured from the crossing, as the time is: from the sample after it, a
                // distance column ran up to a step long.
                sc.StartDistance = Data.TestDistance - crossing.Distance;
            } else if (V(index) >= sc.StartValue) {
                sc.SeenAbove = true;
            }
            break;
        }
        case TSpeedColumn::TrigToSpeed:
        case TSpeedColumn::TrigToDist:
            if (TriggerStartAccepted(c, step, TriggerOn(index) && !TriggerOn(prev),
                                     sc.StartValue)) {
                sc.Running = true;
                sc.StartDistance = Data.TestDistance;
                sc.StartTime = Now();
            }
            break;
        case TSpeedColumn::DistToDist:
            if (NearlyZero(sc.StartValue)) {
                sc.Running = true;
                sc.StartDistance = 0.0;
                sc.StartTime = Data.TestStartTime;
            } else if (Data.PrevTestDistance <= sc.StartValue &&
                       sc.StartValue < Data.TestDistance) {
                sc.Running = true;
                sc.StartDistance = 0.0;
                sc.StartTime = Now() - CrossingFraction(Data.TestDistance, Data.PrevTestDistance,
                                                        sc.StartValue) /
                                           ReportLogRate;
            }
            break;
        default:
            break;
        }
        // A start distance below the test's zero is kept: a trigger start's distance begins
        // at the edge less the logger's delay, which can lie after the sample the column's
        // time starts on, and a column measured from 0 then counted that stretch twice.
    }
}

void TReportEngine::EndSpeedColumns(uint8_t index)
{
    const TTestConditions &c = Conditions;
    const uint8_t prev = Prev(index);
    const TSpeedStep step{V(index), V(prev), Data.SpeedRising, Data.SpeedFalling};
    for (int column = 0; column < ResultColumnCount; ++column) {
        TColumnData &col = Table.Columns[static_cast<size_t>(column)];
        if (col.ColType < 201 || col.ColType > 220)
            continue;
        TSpeedColumn &sc = Conditions.SpeedColumns[static_cast<size_t>(col.ColType - 201)];
        if (!sc.Running)
            continue;
        bool ended = false;
        double f = 0.0;
        if (sc.ColumnType == TSpeedColumn::SpeedToSpeed ||
            sc.ColumnType == TSpeedColumn::TrigToSpeed) {
            bool seenAbove = Data.EndSpeedSeenAbove;
            if (EndSpeedReached(c, step, 1, false, sc.EndValue, ReportLogRate, seenAbove,
                                KmhToSpeed(0.8), Data.TestVMax)) {
                ended = true;
                f = NearlyZero(sc.EndValue)
                        ? 0.0
                        : SpeedCrossingBefore(index, sc.EndValue,
                                              (Now() - sc.StartTime) * ReportLogRate)
                                  .Steps /
                              ReportLogRate;
            }
        } else {
            const double dd = Data.TestDistance - sc.StartDistance;
            const double pd = Data.PrevTestDistance - sc.StartDistance;
            if (pd < sc.EndValue && sc.EndValue <= dd) {
                ended = true;
                f = CrossingFraction(dd, pd, sc.EndValue) / ReportLogRate;
            }
        }
        if (!ended)
            continue;
        sc.Running = false;
        sc.Ended = true;
        const double value = (Now() - sc.StartTime - f) * col.Multiplier + col.Offset;
        Table.SetText(column, Table.Row, QString::number(value, 'f', 2));
        col.LastValue = value;
        bool lineCounted = false;
        CaptureMemoryStores(column, TLabelClass::Line, lineCounted, value);
    }
}

// ---- Statistics ----

void TReportEngine::ResetRunStatistics()
{
    Ring.RestartStatistics();
    for (TMathsState &st : Maths) {
        st.Max = st.BetweenMax = StatMaxRestart;
        st.Min = st.BetweenMin = StatMinRestart;
        st.Sum = st.Average = st.BetweenSum = st.BetweenAverage = 0.0;
    }
    Data.StatSamplesFromStart = 1;
    Data.StatSamplesBetween = 0;
    // The guard against adding one sample twice compares sample counts, which restart here: a
    // count left from a test withdrawn right after its start would skip the next start sample.
    Data.StatLastCount = 0;
}

void TReportEngine::UpdateRunStatistics(uint8_t index)
{
    const int n = Data.StatSamplesFromStart == 0 ? 1 : Data.StatSamplesFromStart;
    const int m = Data.StatSamplesBetween + 1;
    if (n == Data.StatLastCount)
        return;
    Data.StatLastCount = n;
    // Two divisions per row and sample were most of the scan's time; a reciprocal is as exact
    // as the texts the averages end up in.
    const double perSample = 1.0 / n;
    const double perBetween = 1.0 / m;
    auto add = [&](int row, double x) {
        double &runMax = Ring.Stat(row, RunMax);
        double &runMin = Ring.Stat(row, RunMin);
        double &betweenMax = Ring.Stat(row, BetweenMax);
        double &betweenMin = Ring.Stat(row, BetweenMin);
        runMax = std::max(runMax, x);
        runMin = std::min(runMin, x);
        betweenMax = std::max(betweenMax, x);
        betweenMin = std::min(betweenMin, x);
        Ring.Stat(row, RunSum) += x;
        Ring.Stat(row, RunAverage) = Ring.Stat(row, RunSum) * perSample;
        Ring.Stat(row, BetweenSum) += x;
        Ring.Stat(row, BetweenAverage) = Ring.Stat(row, BetweenSum) * perBetween;
    };
    for (int row = 0; row < RingRowCount; ++row)
        add(row, Ring.At(row, index));
    add(rrSatelliteCount, SatelliteCount(Ring.At(rrStatus, index)));
    for (TMathsState &st : Maths)
        AddMathsStatistics(st, st.History[index]);
}

void TReportEngine::AddMathsStatistics(TMathsState &st, double x) const
{
    const int n = Data.StatSamplesFromStart == 0 ? 1 : Data.StatSamplesFromStart;
    const int m = Data.StatSamplesBetween + 1;
    st.Max = std::max(st.Max, x);
    st.Min = std::min(st.Min, x);
    st.BetweenMax = std::max(st.BetweenMax, x);
    st.BetweenMin = std::min(st.BetweenMin, x);
    st.Sum += x;
    st.Average = st.Sum / n;
    st.BetweenSum += x;
    st.BetweenAverage = st.BetweenSum / m;
}

void TReportEngine::RestartBetweenLines()
{
    // Every row restarts, the accelerations included, so an average between lines never
    // reaches back to the start of the test. Only after shown lines: a hidden line restarting
    // the span would leave the next shown row the extreme since that line, not since the row
    // above it.
    for (int row = 0; row < RingStoredRowCount; ++row) {
        Ring.Stat(row, BetweenSum) = 0.0;
        Ring.Stat(row, BetweenAverage) = 0.0;
        Ring.Stat(row, BetweenMax) = StatMaxRestart;
        Ring.Stat(row, BetweenMin) = StatMinRestart;
    }
    // The maths channels' maximum and minimum restart here too, after the shown line's columns
    // read them, so a row shows the extremes of every sample since the row above it on screen.
    for (TMathsState &st : Maths) {
        st.BetweenSum = st.BetweenAverage = 0.0;
        st.BetweenMax = StatMaxRestart;
        st.BetweenMin = StatMinRestart;
    }
    Data.StatSamplesBetween = 0;
}
