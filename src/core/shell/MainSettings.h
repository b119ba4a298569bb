#pragma once
// The settings the main window reads when it is created and writes when it closes, applied to
// and taken from the data model. Kept out of the window so that the defaults a first start
// writes can be checked without a display.
#include "platform/WindowPlacement.h"

#include <QPoint>
#include <QRect>
#include <QString>

class TGlobalVariables;
struct TEditionLayout;

struct TMainStartupSettings {
    int Language = 1; // as stored: 1 English, 2 French, 3 German, 4 Italian
    char DecimalSeparator = '.';
    bool TelemetryMode = false;
};

// Reads, in the main window's order, language, decimal separator, units, file type, the
// disk-logging option (off in editions without it), wide screen, body-angle option and
// telemetry mode; every missing value is written with its default. `systemDecimal` is the decimal
// separator of the user's locale ('\0' when unknown). Sets the program's language and decimal
// separator and the data model's units and options.
TMainStartupSettings ReadMainStartupSettings(TGlobalVariables &model, const TEditionLayout &layout,
                                             QChar systemDecimal);

// The rest of the start-up settings, which nothing needs before the main window is up: the
// maths channels (editions that have them), the memory stores and the split lines. On a first
// start these are most of the defaults written.
void ReadLaterStartupSettings(TGlobalVariables &model, const TEditionLayout &layout,
                              TMainStartupSettings &settings);

// Whether the program starts with the live logger: editions that switch sources start with
// files when they were given a file, else as "\Options" "Real Time Mode" says.
bool ReadStartInLiveMode(const TEditionLayout &layout, bool haveArguments);

// The main window's stored top-left corner and width, the work area's as defaults, as stored:
// PlaceOnScreens decides where that really puts the window.
// The main window's client area as the last run left it; the work area's corner and width when
// nothing was stored (`stored` false), where the frame, not the client area, belongs.
TStoredPlacement ReadMainWindowPlacement(const QRect &workArea, int height,
                                         bool *stored = nullptr);
void WriteMainWindowPlacement(const QRect &geometry);
// Any other window's place under "\Window Positions\<name>": "Top", "Left", "Width" and
// "Height", each missing value written as `defaults` has it, then put on `screens` as
// PlaceOnScreens does: the stored place may be on a monitor that is gone.
QRect ReadWindowPlacement(const QString &name, const QRect &defaults, const TScreenAreas &screens);
void WriteWindowPlacement(const QString &name, const QRect &geometry);

// Writes the model's memory stores back.
void WriteMemoryStores(const TGlobalVariables &model);

// Reads (load) or writes the split lines 1..n, then "Start" and "Finish", under
// "\Lap Timing\SplitInfo\<name>" with "x", "y", "x - 10", "y - 10".
void LoadSaveSplitInfo(TGlobalVariables &model, bool load);
