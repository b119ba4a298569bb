/*
 * Fills a derived-channel settings record from the model's speed and distance units, largest turn
 * radius, its smoothing and the deviation heading, then reruns the derivation over the run in
 * place.
 */
#include "graph/analysis/RecomputeDerived.h"

#include "core/files/DerivedChannels.h"
#include "core/model/GlobalVariables.h"

void RecomputeDerivedChannels(const TGlobalVariables &model, kvo::TRunData &run, size_t count,
                              const kvo::TVar_To_Load &columns)
{
    kvo::TDerivedSettings settings;
    settings.Units.SpeedUnit = model.UnitsOfMeasurement.SpeedUnit;
    settings.Units.DistanceUnit = model.UnitsOfMeasurement.DistanceUnit;
    settings.MaxTurnRadius = model.MaxTurnRadius;
    settings.TurnRadiusSmoothBy = model.TurnRadiusSmoothBy;
    settings.DeviationHeading = model.DeviationHeading;
    kvo::DeriveFromSamples(run, count, run.LogRate, columns, settings);
}
