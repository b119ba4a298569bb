#pragma once
// Text export of the working run for mapping software: one semicolon-separated line per chosen
// sample (time, latitude, longitude, speed in knots, heading), at a rate picked from a list, or
// at every rising edge of the brake trigger. Numbers carry the program's decimal separator.
#include <QString>

#include <cstdint>

class QIODevice;
class TGlobalVariables;
class TProgress;

enum TMappingRate : int {
    MappingEveryTrigger = 0,
    MappingEvery1Min = 1,
    MappingEvery10Secs = 2,
    MappingEvery5Secs = 3,
    MappingEvery1Sec = 4,
    MappingEvery5Hz = 5,
    MappingEvery20Hz = 6,
    MappingEvery100Hz = 7,
};

// How many of the rate entries a run of this log rate is offered (4, 6, 7 or 8).
int MappingRateCount(double logRate);
// The sample step of a rate entry; 1 for trigger mode, 0 when the entry gives nothing.
int MappingStep(int rate, double logRate);
// The entry's text identifier in the "TAutoRoute" text table.
const char *MappingRateTextId(int rate);

// Writes header and lines of slot 0 to the device; false when writing failed or was cancelled.
bool WriteMappingText(const TGlobalVariables &model, int rate, QIODevice &device,
                      TProgress &progress, char decimalSeparator);

struct TMappingResult {
    bool Ok = false;
    QString Error;
};
// Through a safe save: a failed export leaves what was there.
TMappingResult ExportMappingText(const TGlobalVariables &model, int rate, const QString &fileName,
                                 TProgress &progress);
