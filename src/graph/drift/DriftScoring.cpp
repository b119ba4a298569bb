#include "graph/drift/DriftScoring.h"

#include "core/numeric/MathsFunctions.h"

#include <algorithm>

double DriftScore(double averageAngle, double averageG)
{
    const double a = std::fabs(averageAngle);
    const double angleTerm = 0.000037 * a * a * a - 0.008093 * a * a + 0.59536 * a - 5.0;
    const double g = std::fabs(averageG);
    const double gTerm = 6.7 * g * g * g - 24.11 * g * g + 29.979 * g - 2.9;
    const double score = 0.58 * angleTerm + 0.45 * gTerm;
    if (!(score >= 0.0))
        return 0.0;
    return std::min(score, 10.0);
}

void TDriftScoring::ClearResults()
{
    for (TSectorResults &r : Results) {
        const double minimum = r.MinimumSpeed;
        r = TSectorResults{};
        r.MinimumSpeed = minimum;
    }
}

void TDriftScoring::StartPass()
{
    LateralGFilter = 0.0;
    CurrentLatitude = CurrentLongitude = 0.0;
    PreviousLatitude = PreviousLongitude = 0.0;
    PositionKnown = false;
}

void TDriftScoring::Accumulate(TSectorResults &r, double speed, double angle, double g)
{
    ++r.Count;
    r.AverageSpeed += speed;
    r.AverageAngle += angle;
    r.AverageG += g;
    if (speed < r.MinimumSpeed)
        r.MinimumSpeed = speed;
    if (angle > r.PeakAngle) {
        r.PeakAngle = angle;
        r.SpeedAtPeak = speed;
    }
    if (std::fabs(g) > r.PeakG)
        r.PeakG = std::fabs(g);
}

void TDriftScoring::Arm(TSectorResults &r, double speed)
{
    r.State = TSectorResults::Armed;
    r.Count = 0;
    r.AverageSpeed = r.AverageAngle = r.AverageG = 0.0;
    r.PeakAngle = r.PeakG = 0.0;
    r.MinimumSpeed = speed;
}

void TDriftScoring::End(TSectorResults &r, double kmhPerUnit)
{
    if (r.MinimumSpeed * kmhPerUnit < MinimumScoringKmh) {
        // Too slow for a drift: no score, and the sector stays armed so that the next end-gate
        // crossing scores the longer stretch.
        r.Score = 0.0;
        return;
    }
    r.Duration = r.Count * 0.1;
    r.State = TSectorResults::Scored;
    if (r.Count == 0) {
        // Start and end gate on the same sample: a sector without samples, shown as zeros
        // like an armed one before its first sample (a division would put NaN in every cell).
        r.Score = 0.0;
        return;
    }
    r.AverageSpeed /= r.Count;
    r.AverageAngle /= r.Count;
    r.AverageG /= r.Count;
    r.Score = DriftScore(r.AverageAngle, r.AverageG);
    if (r.AverageAngle > Best.AverageAngle)
        Best = {r.AverageSpeed, r.AverageAngle, r.AverageG};
}

TSectorAverages ShownAverages(const TSectorResults &r)
{
    if (!(r.State & TSectorResults::Armed) || r.Count == 0)
        return {r.AverageSpeed, r.AverageAngle, r.AverageG};
    const double n = r.Count;
    return {r.AverageSpeed / n, r.AverageAngle / n, r.AverageG / n};
}

TModelSectorGates::TModelSectorGates(TGlobalVariables &model, TMathsFunctions &maths)
    : FModel(model), FMaths(maths)
{
}

void TModelSectorGates::SetMovement(const TDriftScoring &scoring, const TDriftSample &to)
{
    const TSplitInfo &info = FModel.SplitInfo;
    // The gate test's own guard only knows offsets of 0; the end of a pass over a loop, or
    // of another file, is a real position and would cross any gate between there and here.
    FMoved = scoring.PositionKnown && IsGoodFix(to.Latitude, to.Longitude);
    FPrevLat = scoring.CurrentLatitude - info.RefLatitude;
    FPrevLong = scoring.CurrentLongitude - info.RefLongitude;
    FCurLat = to.Latitude - info.RefLatitude;
    FCurLong = to.Longitude - info.RefLongitude;
    FTime = to.Time;
}

bool TModelSectorGates::operator()(int sector, bool endGate)
{
    if (!FMoved)
        return false;
    TSplitInfo &info = FModel.SplitInfo;
    const TSector &s = FModel.SectorTable[static_cast<size_t>(sector - 1)];
    const TSectorGate &gate = endGate ? s.EndGate : s.StartGate;
    // The crossing test only counts a crossing within the gate width of the gate's first
    // point; a position further away than that in latitude or in longitude alone cannot
    // cross, and most samples of a run are, so they skip the full test. The margin keeps
    // rounding at the edge on the side of the full test.
    constexpr double metresPerMinute = 1853.3404;
    const double reach = info.GateWidth * 1.001 + 0.001;
    const double curLat = FCurLat + info.RefLatitude, curLong = FCurLong + info.RefLongitude;
    if (std::fabs(gate.Lat1 - curLat) * metresPerMinute > reach ||
        std::fabs(gate.Long1 - curLong) * metresPerMinute * info.LongitudeScale > reach)
        return false;
    // The crossing test converts these fields in place, so they are filled for every gate.
    info.GateLong1 = gate.Long1 - info.RefLongitude;
    info.GateLat1 = gate.Lat1 - info.RefLatitude;
    info.GateLong2 = gate.Long2 - info.RefLongitude;
    info.GateLat2 = gate.Lat2 - info.RefLatitude;
    info.PrevLat = FPrevLat;
    info.PrevLong = FPrevLong;
    info.CurLat = FCurLat;
    info.CurLong = FCurLong;
    info.GateTestTime = FTime;
    return FMaths.IsGateSet(sector, true);
}

TDriftSample DriftSampleAt(const TGlobalVariables &model, int slot, int index)
{
    const TStandardChannel &c = model.StandardChannel;
    return {c.GetValue(ChLatitude, slot, index), c.GetValue(ChLongitude, slot, index),
            c.GetValue(ChSpeed, slot, index),    c.GetValue(ChSlipAngle, slot, index),
            c.GetValue(ChLatAcc, slot, index),   c.GetValue(ChTime, slot, index)};
}

bool MainRunHoldsDriftAngle(const TGlobalVariables &model)
{
    return model.GetChannelSampleCount(ChSlipAngle, 1) > 0;
}

TSectorEvents ScoreSample(TDriftScoring &scoring, TGlobalVariables &model, TMathsFunctions &maths,
                          int index)
{
    if (!MainRunHoldsDriftAngle(model))
        return {};
    const TDriftSample sample = DriftSampleAt(model, 1, index);
    TModelSectorGates gates(model, maths);
    gates.SetMovement(scoring, sample);
    return scoring.Step(sample, model.UnitsOfMeasurement.SpeedToKmh(1.0), gates);
}

void ScoreRun(TDriftScoring &scoring, TGlobalVariables &model, TMathsFunctions &maths,
              const std::function<void(const TSectorEvents &)> &shown)
{
    scoring.StartPass();
    // The samples scored are the main run's: the working copy may hold a file the report
    // generator read on its own, of another length.
    const int count = model.FileData.GetSampleCount(1);
    for (int i = 0; i < count; ++i) {
        const TSectorEvents events = ScoreSample(scoring, model, maths, i);
        if (shown && std::any_of(events.begin(), events.end(),
                                 [](const TSectorEvent &e) { return e.Armed || e.Ended; }))
            shown(events);
    }
}
