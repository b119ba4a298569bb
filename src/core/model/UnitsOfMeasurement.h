#pragma once
// The chosen speed and distance units, and the column factors of the file being read. Data is
// held in the chosen units; calculations convert to km/h and metres at the edges with the free
// functions below, which read the units of the global data model (km/h and metres while no
// model exists).
#include <QString>

#include <cstdint>
#include <optional>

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
