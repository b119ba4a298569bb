#pragma once
// Channels computed from the measured speed, heading and vertical velocity of a run: per
// sample while the loader stores a line (speed in the chosen unit, acceleration from speed,
// distance, longitudinal and lateral g), and in passes over the whole run afterwards
// (accumulated heading and radius of turn, relative height, centre-line deviation).
//
// Works on a TRunData only; the loader and the file routines' Recalculate call it.
#include <QString>

#include <cstddef>
#include <vector>

#include "core/files/KvoFormat.h"

class TProgress;

namespace kvo
{

struct TUnitsSetting {
    int SpeedUnit = 1;    // 0 mph, 1 km/h, 2 knots
    int DistanceUnit = 0; // 0 metres, 1 feet

    double SpeedToKmh(double speed) const;
    double KmhToSpeed(double kmh) const;
    double DistanceToMetres(double value) const
    {
        return DistanceUnit == 1 ? value * 0.3048 : value;
    }
    double MetresToDistance(double metres) const
    {
        return DistanceUnit == 1 ? metres / 0.3048 : metres;
    }
};

struct TDerivedSettings {
    TUnitsSetting Units;
    double MaxTurnRadius = 1000.0;
    int TurnRadiusSmoothBy = 1;
    double DeviationHeading = 0.0;
};

// Working values carried from sample to sample of one load.
struct TSpeedState {
    double PrevKmh = 0.0;
    double PrevAccG = 0.0;
    double RunningDistance = 0.0; // metres, or feet when the speed unit is mph
    double PrevHeading = 0.0;
    bool HeadingStarted = false;
};

// Stores channel 4 and computes 105, 106 and 103 at index i. `kmh` is the speed already
// converted to km/h (and checked against the plausible maximum by the caller).
void StoreSpeedSample(TRunData &run, size_t i, double kmh, double period,
                      const TUnitsSetting &units, TSpeedState &state);

// Stores channel 5 and computes 104 at index i from the speed of the same sample.
void StoreHeadingSample(TRunData &run, size_t i, double heading, double kmh, double period,
                        TSpeedState &state);

// Continuation values for samples appended after `count` samples already in the run.
TSpeedState ContinueFrom(const TRunData &run, size_t count, const TUnitsSetting &units,
                         double period);

// Moving mean of 2 * width + 1 samples over values[0 .. count), edge samples repeated.
std::vector<double> SmoothValues(const std::vector<double> &values, size_t count, int width);

// Which whole-run passes a run needs, from its column map.
struct TPassSelection {
    bool RadiusOfTurn = false;   // heading column, no radius column
    bool RelativeHeight = false; // vertical-velocity column
    bool CentreLine = false;     // no deviation column, speed and heading present
    bool HasSatellites = false;
};
TPassSelection PassesFor(const TVar_To_Load &map);

// Where the whole-run passes report: each pass starts the progress with its caption and then
// moves it, with "<LinesLoaded> i / count" as the second caption, at every sample index that is
// a multiple of the larger of count / 200 and 512.
struct TPassProgress {
    TProgress *Progress = nullptr;
    QString CentreLineLabel = QStringLiteral("Calculating Centre Line Deviation");
    QString TurnRadiusLabel = QStringLiteral("Calculating Radius of Turn");
    QString RelHeightLabel = QStringLiteral("Calculating Relative Height");
    QString LinesLoaded = QStringLiteral("Lines Loaded :");
};

// The passes after the line loop, in their order.
void RunWholeRunPasses(TRunData &run, size_t count, const TPassSelection &passes,
                       const TDerivedSettings &settings, const TPassProgress &progress = {});

// Accumulated heading (108) and radius of turn (111).
void ComputeRadiusOfTurn(TRunData &run, size_t count, bool hasSatellites,
                         const TDerivedSettings &settings, const TPassProgress &progress = {});
// Relative height (102) from the vertical velocity (7).
void ComputeRelativeHeight(TRunData &run, size_t count, const TDerivedSettings &settings,
                           const TPassProgress &progress = {});
// Centre-line deviation (112): drift across the reference heading, restarted at each rising
// edge of the trigger flag (100).
void ComputeCentreLineDeviation(TRunData &run, size_t count, const TDerivedSettings &settings,
                                const TPassProgress &progress = {});

// Over the first `count` samples of a run whose speeds and headings are in place, at `rate`:
// acceleration from speed, distance, Long G and Lat G from each sample, then the whole-run
// passes `map` (the run's column map) says a load computes rather than reads. The speeds stay
// as they are; the run takes `rate` as its own. For a tool that replaced the samples (a
// repair, the smoother) or a run made without a load (the logger's RAM).
void DeriveFromSamples(TRunData &run, size_t count, double rate, const TVar_To_Load &map,
                       const TDerivedSettings &settings);

// Recomputes 105, 106 and 103 from the speeds already in the run, then the whole-run passes.
void RecalculateRun(TRunData &run, const TVar_To_Load &map, const TDerivedSettings &settings,
                    const TPassProgress &progress = {});

} // namespace kvo
