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
    const double rate = run.LogRate;
    if (rate <= 0.0 || count == 0)
        return;
    const double period = 1.0 / rate;
    const bool speedDerived = run.D[ChSpeed].size() >= count &&
                              run.F[ChLongAccFromSpeed].size() >= count &&
                              run.D[ChDistance].size() >= count && run.D[ChLongAcc].size() >= count;
    const bool headingDerived = run.D[ChHeading].size() >= count && run.D[ChLatAcc].size() >= count;
    // Storing a speed converts it back from km/h; the speeds given stay as they are.
    const auto speeds = run.D[ChSpeed];
    kvo::TSpeedState state;
    for (size_t j = 0; j < count; ++j) {
        const double kmh = model.UnitsOfMeasurement.SpeedToKmh(run.Get(ChSpeed, j));
        if (speedDerived)
            kvo::StoreSpeedSample(run, j, kmh, period, settings.Units, state);
        if (headingDerived)
            kvo::StoreHeadingSample(run, j, run.D[ChHeading][j], kmh, period, state);
    }
    run.D[ChSpeed] = speeds;
    kvo::RunWholeRunPasses(run, count, kvo::PassesFor(columns), settings);
}
