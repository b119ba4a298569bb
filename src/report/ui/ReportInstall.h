#pragma once
// The report generator's install: its state (test definition, memory stores) for the life of
// the program, the window factory in TServices::Report and the report section of configuration
// files. Called once by the application after the main window and the data model exist.
class TGlobalVariables;
class TMathsFunctions;
class TShell;
struct TReportGeneratorState;
struct TServices;

// `maths` may be null: the report then uses one of its own on the model.
TReportGeneratorState &InstallReportGenerator(TServices &services, TShell &shell,
                                              TGlobalVariables &model,
                                              TMathsFunctions *maths = nullptr);
