#pragma once
// The chosen speed and distance units, and the column factors of the file being read. Data is
// held in the chosen units; calculations convert to km/h and metres at the edges with the free
// functions below, which read the units of the global data model (km/h and metres while no
// model exists).
//
// The runs already loaded are held in the units of the moment too: whoever changes a unit brings
// them along with ConvertLoadedRuns, so that writers and calculations never read old values in
// the new unit.
#include <QString>

#include <cstdint>
#include <optional>

#include "core/model/ChannelCatalogue.h"

class TFileData;
class TStandardChannel;

enum TSpeedUnit : uint8_t { SpeedMph = 0, SpeedKmh = 1, SpeedKnots = 2 };
enum TDistanceUnit : uint8_t { DistanceMetres = 0, DistanceFeet = 1 };

class TUnitsOfMeasurement
{
public:
    uint8_t DistanceUnit = DistanceMetres;
    uint8_t SpeedUnit = SpeedKmh;
    uint8_t PreviousSpeedUnit = SpeedKmh;
    double VelocityFactor = 1.0;
    double VerticalVelocityFactor = 1.0;
    double HeightFactor = 1.0;

    void SetDistanceUnit(uint8_t value) { DistanceUnit = value; }
    void SetSpeedUnit(uint8_t value);
    // A factor of 0 is refused; any other value (negative ones too) is stored.
    void SetVelocityFactor(double factor);
    void SetVerticalVelocityFactor(double factor);
    void SetHeightFactor(double factor);

    double SpeedToKmh(double speed) const;
    double KmhToSpeed(double speed) const;
    // A speed the logger gives in knots, in the chosen unit: in knots it is the logger's own
    // figure, not one gone through km/h and back a last binary place away.
    double KnotsToSpeed(double knots) const;
    double DistanceToMetres(double value) const;
    // Names in option language 0..3; empty for an unknown unit or language.
    QString SpeedUnitName(int language) const;
    QString DistanceUnitName(int language) const;
};

// Unit names by unit and option language (0 English, 1 French, 2 German, 3 Italian); empty for
// anything unknown.
QString SpeedUnitText(int speedUnit, int language);
QString DistanceUnitText(int distanceUnit, int language);
// The distance unit a name stands for in any of the languages, letter case aside: a file keeps
// the name of the language it was saved in, whatever language reads it back.
std::optional<TDistanceUnit> DistanceUnitOfName(QStringView name);

// Option language 0..3 as translation-table language 1..4; anything else gives 1.
int TranslationLanguageIndex(int language);

// A value of a channel of the given kind held under the units `from`, as held under `to`
// (unchanged for a kind no unit setting governs). The speed channels follow the speed unit,
// the distance channels (heights, distances, radius, deviation) the distance unit, and the
// acceleration from speed is in ft/s² under mph and in m/s² under any other speed unit. The
// conversion goes through km/h and metres as a load does, so a converted run holds what the
// same file read under `to` holds.
double ConvertHeldValue(TUnitKind kind, double value, const TUnitsOfMeasurement &from,
                        const TUnitsOfMeasurement &to);

// The same for a sample held in single precision: the shortest decimal among the converted
// values the sample stands for, so that a hundredth read from a file and converted, there and
// back or from the unit it was read in, is the float the same file read under `to` gives.
float ConvertHeldSingle(TUnitKind kind, float value, const TUnitsOfMeasurement &from,
                        const TUnitsOfMeasurement &to);

// Brings every file slot's standard channels (the kinds of the channel catalogue) and track
// offsets from the units `from` to `to`. The extra channels carry units of their own and stay.
// Slots that share an array (the working copy and the main run after a load) still share it
// afterwards and each is converted exactly once.
void ConvertLoadedRuns(TStandardChannel &channels, TFileData &files,
                       const TUnitsOfMeasurement &from, const TUnitsOfMeasurement &to);
