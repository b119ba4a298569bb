#pragma once
// The program's data model with the live logger as its data source, as the stream tests need
// it; the test destroys it with DestroyGlobalVariables().
#include "core/model/GlobalVariables.h"
#include "link/LiveValues.h"

// With live values given, their stream also counts as started and their port as an ordinary
// one, so every packet fed is decoded.
inline void CreateLiveModel(TComms *comms = nullptr)
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    CreateGlobalVariables(setup);
    GlobalVariables->SetRealTimeMode(1);
    if (comms) {
        comms->SetPortKind(0);
        comms->StreamReady = 1;
    }
}
