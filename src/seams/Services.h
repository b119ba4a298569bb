#pragma once
// TServices: the seams through which the subsystems reach each other, in one struct the
// application owns (src/app builds one and hands it to every Install... call). A subsystem puts
// its factories and open windows into its own part at install; the others read them there.
// Nothing here is global: whoever needs a seam is given the struct, or the part of it it
// needs, by reference. Everything runs on the user-interface thread.
#include "seams/ConfigSeams.h"
#include "seams/GraphSeams.h"
#include "seams/LapTimingSeams.h"
#include "seams/LiveSeams.h"
#include "seams/PcLoggingSeams.h"
#include "seams/ReportSeams.h"
#include "seams/SavedSections.h"
#include "seams/SetupSeams.h"

class TDataSource;
class TUnitsAndOptions;

struct TServices {
    TGraphSeams Graph;
    TReportSeams Report;
    TSetupSeams Setup;
    TConfigSeams Config;
    TLapTimingSeams LapTiming;
    TLiveSeams Live;
    TPcLoggingSeams PcLogging;
    // The source switch and the units and options changes (core/CoreServices.h); set while
    // the application's TCoreServices exists.
    TDataSource *Source = nullptr;
    TUnitsAndOptions *Units = nullptr;
    // What a configuration file can save and restore.
    TSavedSections Sections;
};
