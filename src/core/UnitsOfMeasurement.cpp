/*
 * Converts speeds to and from km/h and distances to metres according to the selected units, and
 * gives unit names in four option languages. The free functions use the units and language in
 * GlobalVariables when the model exists. Otherwise they use a default-constructed
 * TUnitsOfMeasurement and language 0, so they work before any model exists. The setters of
 * TUnitsOfMeasurement remember the previous speed unit and ignore a zero factor.
 */
#include "core/UnitsOfMeasurement.h"

#include "core/GlobalVariables.h"

namespace
{

// Factors as in TConstants; kept here too so the conversions work before any model exists.
constexpr double KmhPerMph = 1.609344;
constexpr double KmhPerKnot = 1.852;
constexpr double MetresPerFoot = 0.3048;

// Rows: unit; columns: option language 0 English, 1 French, 2 German, 3 Italian.
const char16_t *const SpeedNames[3][4] = {
    {u"mph", u"mil/h", u"Meilen/h", u"MHP"},
    {u"km/h", u"km/h", u"km/h", u"Kmh"},
    {u"knots", u"n\u0153uds", u"Knoten", u"knot"},
};
const char16_t *const DistanceNames[2][4] = {
    {u"metres", u"m\u00e8tres", u"meter", u"metri"},
    {u"feet", u"pieds", u"fu\u00df", u"piedi"},
};

// The language is the column index of the name tables: 0 English, 1 French, 2 German and 3
// Italian.
bool KnownLanguage(int language)
{
    return language >= 0 && language <= 3;
}

const TUnitsOfMeasurement &CurrentUnits()
{
    static const TUnitsOfMeasurement defaults;
    // The static default is built once and then shared by every call made before GlobalVariables
    // exists.
    return GlobalVariables ? GlobalVariables->UnitsOfMeasurement : defaults;
}

int CurrentLanguage()
{
    return GlobalVariables ? GlobalVariables->Options.Language : 0;
}

} // namespace

QString SpeedUnitText(int speedUnit, int language)
{
    // A unit or language outside the tables gives an empty string instead of reading past the
    // arrays.
    if (speedUnit < 0 || speedUnit > 2 || !KnownLanguage(language))
        return QString();
    return QString::fromUtf16(SpeedNames[speedUnit][language]);
}

QString DistanceUnitText(int distanceUnit, int language)
{
    if (distanceUnit < 0 || distanceUnit > 1 || !KnownLanguage(language))
        return QString();
    return QString::fromUtf16(DistanceNames[distanceUnit][language]);
}

void TUnitsOfMeasurement::SetSpeedUnit(uint8_t value)
{
    // The old unit is recorded on every call, even when the new value equals it.
    PreviousSpeedUnit = SpeedUnit;
    SpeedUnit = value;
}

void TUnitsOfMeasurement::SetVelocityFactor(double factor)
{
    // A zero factor is ignored, so a factor can never be set to 0. The other two factor setters
    // keep the same rule.
    if (factor != 0.0 && factor != VelocityFactor)
        VelocityFactor = factor;
}

void TUnitsOfMeasurement::SetVerticalVelocityFactor(double factor)
{
    if (factor != 0.0 && factor != VerticalVelocityFactor)
        VerticalVelocityFactor = factor;
}

void TUnitsOfMeasurement::SetHeightFactor(double factor)
{
    if (factor != 0.0 && factor != HeightFactor)
        HeightFactor = factor;
}

double TUnitsOfMeasurement::SpeedToKmh(double speed) const
{
    // Any unit other than mph or knots passes through unchanged, including an unknown code. For
    // example, 100 mph gives 160.9344 km/h and 10 knots gives 18.52 km/h.
    switch (SpeedUnit) {
    case SpeedMph:
        return speed * KmhPerMph;
    case SpeedKnots:
        return speed * KmhPerKnot;
    default:
        return speed;
    }
}

double TUnitsOfMeasurement::KmhToSpeed(double speed) const
{
    switch (SpeedUnit) {
    case SpeedMph:
        return speed / KmhPerMph;
    case SpeedKnots:
        return speed / KmhPerKnot;
    default:
        return speed;
    }
}

double TUnitsOfMeasurement::DistanceToMetres(double value) const
{
    // For example, 10 ft gives 3.048 m; any other distance unit passes through unchanged.
    return DistanceUnit == DistanceFeet ? value * MetresPerFoot : value;
}

QString TUnitsOfMeasurement::SpeedUnitName(int language) const
{
    return SpeedUnitText(SpeedUnit, language);
}

QString TUnitsOfMeasurement::DistanceUnitName(int language) const
{
    return DistanceUnitText(DistanceUnit, language);
}

double SpeedToKmh(double speed)
{
    return CurrentUnits().SpeedToKmh(speed);
}

double KmhToSpeed(double speed)
{
    return CurrentUnits().KmhToSpeed(speed);
}

double DistanceToMetres(double value)
{
    return CurrentUnits().DistanceToMetres(value);
}

void SpeedUnitName(QString &text)
{
    // An unknown language sets text to an empty string. DistanceUnitName below leaves text as it
    // was instead.
    text = CurrentUnits().SpeedUnitName(CurrentLanguage());
}

void DistanceUnitName(QString &text)
{
    const int language = CurrentLanguage();
    if (!KnownLanguage(language))
        return;
    text = CurrentUnits().DistanceUnitName(language);
}

int TranslationLanguageIndex(int language)
{
    // Maps languages 0..3 to 1..4. An unknown language gives 1, the same as English.
    return KnownLanguage(language) ? language + 1 : 1;
}
