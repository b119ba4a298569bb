#pragma once
// The program's data model with the live logger as its data source, as the stream tests need
// it; the test destroys it with DestroyGlobalVariables().
#include "core/model/GlobalVariables.h"
#include "link/LiveValues.h"

// With live values given, they belong to the model, their stream also counts as started and
// their port as an ordinary one, so every packet fed is decoded. A model that exists already is
// kept, so a fixture may make it early for members that need it.
inline TGlobalVariables &CreateLiveModel(TComms *comms = nullptr)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    TGlobalVariables &model = *CreateGlobalVariables(setup);
    model.SetRealTimeMode(1);
    if (comms) {
        comms->SetModel(&model);
        comms->SetPortKind(0);
        comms->StreamReady = 1;
    }
    return model;
}
