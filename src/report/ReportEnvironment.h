#pragma once
// Fills the report engine's environment from the program's data model: units, the logger that
// produced the data, the maths formulas, the file's names and the lap-timing gates (tested with
// the model's own gate test). Called by whoever installs the engine, again whenever the file,
// the logger or the gates change.
#include "report/ReportEngine.h"

class TDAXOType;
class TGlobalVariables;
class TMathsFunctions;

// The connected logger's rate as its stream tells it: the rate the stream settled on, not the
// last packet's step; until it has settled, the step is all there is.
double StreamLogRate(const TDAXOType &type);

// The model and the helpers must outlive the environment (the gate test holds them).
// `liveValues` answers the connected logger's live values (or null); the environment offers
// them only while the model is in real-time mode.
TReportEnvironment ReportEnvironmentFor(TGlobalVariables &model, TMathsFunctions &maths,
                                        std::function<TComms *()> liveValues = {});
