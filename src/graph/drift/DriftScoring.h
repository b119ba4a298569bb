#pragma once
// Drift scoring of the six sectors: each sector is armed when the main run crosses its start
// gate, sums speed, angle and filtered lateral G while armed, and is scored when the run leaves
// through its end gate having never dropped below 25 km/h. The scores are compared between
// sessions, so the filter, the rounding and the score polynomial must stay exactly as they are.
//
// TDriftScoring holds the results that outlive one pass (the sector results, the best sector
// and the lateral filter); Step scores one sample. Who calls it: "Drift Mode" once per sample
// of the main run, and the cursor moves of the replay while the results window is open.
#include "core/model/GlobalVariables.h"
#include "graph/model/GatePositions.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

class TMathsFunctions;

struct TSectorResults {
    enum StateBits : uint8_t { Armed = 1, Scored = 2 };
    uint8_t State = 0;
    uint32_t Count = 0;
    double Duration = 0.0;
    double SpeedAtPeak = 0.0;
    double PeakAngle = 0.0;
    double PeakG = 0.0;
    // Sums while armed, averages once scored.
    double AverageSpeed = 0.0;
    double AverageAngle = 0.0;
    double AverageG = 0.0;
    double MinimumSpeed = 0.0;
    double Score = 0.0;
};

struct TBestSector {
    double AverageSpeed = 0.0;
    double AverageAngle = 0.0;
    double AverageG = 0.0;
};

// One sample of the main run as the scoring reads it: speed in the chosen unit, drift angle
// in degrees, lateral acceleration in g, time of day as hhmmss.ss.
struct TDriftSample {
    double Latitude = 0.0;
    double Longitude = 0.0;
    double Speed = 0.0;
    double DriftAngle = 0.0;
    double LateralG = 0.0;
    double Time = 0.0;
};

// What one sample did to one sector, for the results window.
struct TSectorEvent {
    bool Armed = false; // the start gate was crossed
    bool Ended = false; // the end gate was crossed while armed (scored, or score 0)
};
using TSectorEvents = std::array<TSectorEvent, SectorCount>;

// 0.58 A + 0.45 B of the angle and G polynomials, held to 0..10 (NaN gives 0).
double DriftScore(double averageAngle, double averageG);

// The minimum speed a sector needs for a score.
inline constexpr double MinimumScoringKmh = 25.0;

class TDriftScoring
{
public:
    std::array<TSectorResults, SectorCount> Results{};
    TBestSector Best;
    double LateralGFilter = 0.0;
    // The run's position as the gates see it: a lost fix stands at the last good one, where the
    // map draws it and the graph's gate scan tests it, so a dropout near a gate neither fakes
    // nor hides a crossing.
    double CurrentLatitude = 0.0, CurrentLongitude = 0.0;
    double PreviousLatitude = 0.0, PreviousLongitude = 0.0;
    // False until this pass has had a good fix: the position above is then another pass's.
    bool PositionKnown = false;

    // "Drift Mode" starts each pass from empty results; the minimum speeds and the best
    // sector stay.
    void ClearResults();
    // A pass over the run starts here (Drift Mode, and the replay or cursor at sample 0): the
    // lateral filter from 0, and no position, so that the first sample moves from nowhere
    // rather than from where the last pass, or another file, ended.
    void StartPass();

    // Scores one sample. `crosses(sector 1..6, endGate)` answers whether the movement from
    // the previous to the current position crossed that gate; `kmhPerUnit` turns the chosen
    // speed unit into km/h for the minimum-speed rule.
    template <typename Crossing>
    TSectorEvents Step(const TDriftSample &sample, double kmhPerUnit, Crossing &&crosses)
    {
        PreviousLatitude = CurrentLatitude;
        PreviousLongitude = CurrentLongitude;
        if (IsGoodFix(sample.Latitude, sample.Longitude)) {
            CurrentLatitude = sample.Latitude;
            CurrentLongitude = sample.Longitude;
            PositionKnown = true;
        }
        const double speed = std::round(sample.Speed);
        const double angle = std::round(std::fabs(sample.DriftAngle));
        LateralGFilter += sample.LateralG;
        const double g = LateralGFilter / 5.0;
        LateralGFilter -= g;

        TSectorEvents events{};
        for (int n = 1; n <= SectorCount; ++n) {
            TSectorResults &r = Results[static_cast<size_t>(n - 1)];
            if (r.State & TSectorResults::Armed)
                Accumulate(r, speed, angle, g);
            if (crosses(n, false)) {
                Arm(r, speed);
                events[static_cast<size_t>(n - 1)].Armed = true;
            }
            if (crosses(n, true) && (r.State & TSectorResults::Armed)) {
                End(r, kmhPerUnit);
                events[static_cast<size_t>(n - 1)].Ended = true;
            }
        }
        return events;
    }

private:
    static void Accumulate(TSectorResults &r, double speed, double angle, double g);
    static void Arm(TSectorResults &r, double speed);
    void End(TSectorResults &r, double kmhPerUnit);
};

// The gate test of the program's data model: fills the crossing-test fields of its split
// information with the movement and the sector's gate, each as an offset from the reference
// point, and asks the model's crossing test in sector mode.
class TModelSectorGates
{
public:
    TModelSectorGates(TGlobalVariables &model, TMathsFunctions &maths);
    bool operator()(int sector, bool endGate);
    // The movement of the sample about to be scored: from the last position to `to`, or
    // none before the pass's first good fix or while the fix is lost (the run then stands at
    // the last good one), which crosses no gate.
    void SetMovement(const TDriftScoring &scoring, const TDriftSample &to);

private:
    TGlobalVariables &FModel;
    TMathsFunctions &FMaths;
    bool FMoved = false;
    double FPrevLat = 0, FPrevLong = 0, FCurLat = 0, FCurLong = 0, FTime = 0;
};

// Sample `index` of a file slot as the scoring reads it.
TDriftSample DriftSampleAt(const TGlobalVariables &model, int slot, int index);

// Whether the main run (file slot 1) holds a drift angle. The score is mostly made of it: a run
// logged without one would read an angle of 0 at every sample and be scored as if it had been
// driven straight.
bool MainRunHoldsDriftAngle(const TGlobalVariables &model);

// Scores one sample of the main run (file slot 1) against the model's six sectors; nothing is
// scored on a main run without a drift angle.
TSectorEvents ScoreSample(TDriftScoring &scoring, TGlobalVariables &model, TMathsFunctions &maths,
                          int index);

// "Drift Mode"'s pass: a fresh start, then every sample of the main run in order;
// `shown` hears of each sample that armed or ended a sector.
void ScoreRun(TDriftScoring &scoring, TGlobalVariables &model, TMathsFunctions &maths,
              const std::function<void(const TSectorEvents &)> &shown = {});

// The averages a results column shows: those of a scored sector, or the sums so far divided
// by the samples so far while it is armed.
struct TSectorAverages {
    double Speed = 0.0, Angle = 0.0, G = 0.0;
};
TSectorAverages ShownAverages(const TSectorResults &r);
