#pragma once
// The live windows' own channel codes and the value each reads. The numbering is the windows'
// own: 0..31 stream channels, 32..64 CAN channels, 70..72 lap-timing speeds, 100..107 serial
// status and calculated channels, 121..125 maths channels, 200..1000 report-generator result
// columns (values only through the report generator's own message), 1001..1010 memory stores.
// A code outside the table reads nothing, and a window showing it stays as it was.
#include "core/model/ChannelCatalogue.h"

#include <QString>

#include <optional>

class TComms;
class TGlobalVariables;
class TRepGenService;
class TUnitsOfMeasurement;
struct TDAXOLiveData;

inline constexpr int ChannelLostCode = 100; // also marks a CAN window whose channel went away
inline bool IsResultColumnCode(int code)
{
    return code >= 200 && code <= 1000;
}
inline bool IsCANCode(int code)
{
    return code >= 32 && code <= 64;
}
// Channels that go round a circle, and are smoothed on it (SmoothStep): the heading in degrees
// and the time of day in seconds, which starts again at midnight. 0 for every other channel.
inline double SmoothingPeriod(int code)
{
    return code == 5 ? 360.0 : code == 1 ? 86400.0 : 0.0;
}

// The value of `code` in the latest sample; empty for a code the live values do not carry
// (and for result columns, which the report generator hands over itself). Memory stores come
// from the report generator while it is open and holds them, else from the data model.
std::optional<double> LiveChannelValue(int code, const TComms &comms, const TGlobalVariables &model,
                                       const TRepGenService *repGen = nullptr);
// Which unit setting the value of `code` is read in: the speed unit for the speeds (the
// vertical velocity and the gate speeds among them), the distance unit for heights, distances,
// the deviation and the radius; Unitless for everything the live values give unconverted.
TUnitKind LiveChannelUnit(int code);
// A window's range and alert levels were typed in the unit of the values it shows: brought from
// the units `from` to `to`, so an alert set at 120 km/h still sounds at that speed in mph. False
// when the window's channel follows neither unit change.
bool ConvertLiveRecordUnits(TDAXOLiveData &record, const TUnitsOfMeasurement &from,
                            const TUnitsOfMeasurement &to);

// Name of memory store n (1..10), from the same place as its value.
QString MemoryStoreName(int n, const TGlobalVariables *model, const TRepGenService *repGen);

// Seconds since midnight as the number hhmmss.cc (14:05:03.456 gives 140503.46).
double TimeAsNumber(double seconds);
// "hh:mm:ss.cc" with the given decimal separator.
QString TimeText(double seconds, QChar separator);
