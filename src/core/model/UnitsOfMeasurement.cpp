/*
 * Names the speed and distance units in each language and converts values between units, including
 * data already loaded when the user changes units. TUnitsOfMeasurement converts between its own
 * unit and km/h or metres. ConvertHeldValue chains two such objects. ConvertHeldSingle also
 * searches for a short decimal so that float samples do not drift. ConvertLoadedRuns applies these
 * to every affected standard channel's slots and to each slot's track offsets.
 */
#include "core/model/UnitsOfMeasurement.h"

#include "core/model/Channels.h"
#include "core/model/FileData.h"
#include "platform/Translations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <variant>
#include <vector>

namespace
{

// Factors as in TConstants; kept here too so the conversions work before any model exists.
constexpr double KmhPerMph = 1.609344;
constexpr double KmhPerKnot = 1.852;
constexpr double MetresPerFoot = 0.3048;

// The unit names have no identifiers of their own in the forms' tables; they live in one table
// of their own, indexed by unit.
constexpr const char *UnitsForm = "UnitsOfMeasurement";
const TTranslationEntry UnitTexts[] = {
    {"IDS_UNIT_MPH", "mph", "mil/h", "Meilen/h", "MHP"},
    {"IDS_UNIT_KMH", "km/h", "km/h", "km/h", "Kmh"},
    {"IDS_UNIT_KNOTS", "knots", "n\u0153uds", "Knoten", "knot"},
    {"IDS_UNIT_METRES", "metres", "m\u00e8tres", "meter", "metri"},
    {"IDS_UNIT_FEET", "feet", "pieds", "fu\u00df", "piedi"},
};
const TTranslationRegistrar UnitRegistrar(UnitsForm, UnitTexts);
// Indexed by speed unit 0..2 and distance unit 0..1; SpeedUnitText and DistanceUnitText check the
// range before they index.
const char *const SpeedIds[3] = {"IDS_UNIT_MPH", "IDS_UNIT_KMH", "IDS_UNIT_KNOTS"};
const char *const DistanceIds[2] = {"IDS_UNIT_METRES", "IDS_UNIT_FEET"};

QString UnitText(const char *id, int language)
{
    return Tr(UnitsForm, id, TranslationLanguageIndex(language));
}

bool KnownLanguage(int language)
{
    return language >= 0 && language <= 3;
}


} // namespace

QString SpeedUnitText(int speedUnit, int language)
{
    // A unit or language out of range gives an empty string, not a fallback text.
    if (speedUnit < 0 || speedUnit > 2 || !KnownLanguage(language))
        return QString();
    return UnitText(SpeedIds[speedUnit], language);
}

QString DistanceUnitText(int distanceUnit, int language)
{
    if (distanceUnit < 0 || distanceUnit > 1 || !KnownLanguage(language))
        return QString();
    return UnitText(DistanceIds[distanceUnit], language);
}

std::optional<TDistanceUnit> DistanceUnitOfName(QStringView name)
{
    for (const TDistanceUnit unit : {DistanceMetres, DistanceFeet}) {
        for (int language = 0; language <= 3; ++language) {
            if (name.compare(DistanceUnitText(unit, language), Qt::CaseInsensitive) == 0)
                return unit;
        }
    }
    return std::nullopt;
}

void TUnitsOfMeasurement::SetSpeedUnit(uint8_t value)
{
    // The old unit is saved before it is overwritten, so PreviousSpeedUnit holds the unit from
    // before the last call even when the value did not change.
    PreviousSpeedUnit = SpeedUnit;
    SpeedUnit = value;
}

void TUnitsOfMeasurement::SetVelocityFactor(double factor)
{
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

double TUnitsOfMeasurement::KnotsToSpeed(double knots) const
{
    // Units other than knots go through km/h: 10 knots under mph is 18.52 km/h, which gives 11.508
    // mph.
    return SpeedUnit == SpeedKnots ? knots : KmhToSpeed(knots * KmhPerKnot);
}

double TUnitsOfMeasurement::DistanceToMetres(double value) const
{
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

int TranslationLanguageIndex(int language)
{
    return KnownLanguage(language) ? language + 1 : 1;
}

double ConvertHeldValue(TUnitKind kind, double value, const TUnitsOfMeasurement &from,
                        const TUnitsOfMeasurement &to)
{
    switch (kind) {
    case TUnitKind::Speed:
        // Speed goes through km/h: 60 mph converted to knots is 96.56 km/h, which gives 52.14
        // knots.
        return to.KmhToSpeed(from.SpeedToKmh(value));
    case TUnitKind::Distance: {
        const double metres = from.DistanceToMetres(value);
        return to.DistanceUnit == DistanceFeet ? metres / MetresPerFoot : metres;
    }
    case TUnitKind::SpeedChange: {
        // A speed change follows the speed unit: only mph uses the foot factor, so km/h and knots
        // both stay in metres, and only a move to or from mph rescales by 0.3048.
        const bool fromFeet = from.SpeedUnit == SpeedMph, toFeet = to.SpeedUnit == SpeedMph;
        return fromFeet == toFeet ? value
               : fromFeet         ? value * MetresPerFoot
                                  : value / MetresPerFoot;
    }
    default:
        // Other kinds come back unchanged; ConvertLoadedRuns uses this to skip them.
        return value;
    }
}

float ConvertHeldSingle(TUnitKind kind, float value, const TUnitsOfMeasurement &from,
                        const TUnitsOfMeasurement &to)
{
    const double converted = ConvertHeldValue(kind, static_cast<double>(value), from, to);
    // Non-finite, zero or unchanged results need no decimal search, and zero would also have no
    // logarithm for the magnitude found below.
    if (!std::isfinite(converted) || converted == 0.0 || converted == static_cast<double>(value))
        return static_cast<float>(converted);
    // A sample stands for every value that rounds to it, and converted as it stands it picks up
    // a second rounding: 0.864 km/h held under mph is 0.5368647, which comes back as the float
    // below 0.864's own, and the drift-logger writer then stores 0.23 m/s where the file held
    // 0.24. So the value converted is the shortest decimal in km/h or metres (the units a load
    // converts through) that the sample stands for, converted as a load under `to` does.
    TUnitsOfMeasurement metric;
    metric.SpeedUnit = SpeedKmh;
    metric.DistanceUnit = DistanceMetres;
    const auto inMetric = [&](double v) { return ConvertHeldValue(kind, v, from, metric); };
    const double centre = inMetric(static_cast<double>(value));
    // a and b are the midpoints to the neighbouring floats, mapped into km/h or metres, so
    // low..high spans every value that rounds to this sample.
    const double a = inMetric((static_cast<double>(value) + std::nextafter(value, -HUGE_VALF)) / 2);
    const double b = inMetric((static_cast<double>(value) + std::nextafter(value, HUGE_VALF)) / 2);
    const double low = std::min(a, b), high = std::max(a, b);
    // For example, centre 0.864 gives magnitude -1, so 1 digit tries 0.9, 2 digits try 0.86 and 3
    // digits try 0.864.
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(centre))));
    for (int digits = 1; digits <= 9; ++digits) {
        const double scale = std::pow(10.0, digits - 1 - magnitude);
        const double decimal = std::round(centre * scale) / scale;
        // The first decimal strictly inside the range, and so the shortest, is converted from
        // metric to `to`, as a load would convert it.
        if (decimal > low && decimal < high)
            return static_cast<float>(ConvertHeldValue(kind, decimal, metric, to));
    }
    // When no decimal of up to nine significant digits fits, the direct conversion is used.
    return static_cast<float>(converted);
}

namespace
{

// Converts each non-empty slot of a channel. A slot whose block is shared with later slots gathers
// them into one group, so the shared block is converted only once.
template <typename T>
void ConvertSlots(TChannelInfo<T> &channel, TUnitKind kind, const TUnitsOfMeasurement &from,
                  const TUnitsOfMeasurement &to)
{
    // Slots that share a block (the working copy and the main run after a load) are converted
    // once, as a group, and share the result.
    std::array<bool, SlotCount> done{};
    for (int slot = 0; slot < SlotCount; ++slot) {
        TSampleArray<T> &array = channel.Values[size_t(slot)];
        if (done[size_t(slot)] || array.empty())
            continue;
        std::vector<int> group{slot};
        for (int other = slot + 1; other < SlotCount; ++other)
            if (array.SharesWith(channel.Values[size_t(other)]))
                group.push_back(other);
        // Passing the group size lets MutableForAll change the block in place when the group is
        // its only holder. If anyone outside the group also holds it, this slot gets a copy of its
        // own, and the other members are pointed at that copy below.
        for (T &value : array.MutableForAll(long(group.size())))
            if constexpr (std::is_same_v<T, float>)
                value = ConvertHeldSingle(kind, value, from, to);
            else
                value =
                    static_cast<T>(ConvertHeldValue(kind, static_cast<double>(value), from, to));
        for (int member : group) {
            done[size_t(member)] = true;
            // Reassigning the other members to this array makes them share the converted block
            // again, which matters when Mutable() had to copy.
            if (member != slot)
                channel.Values[size_t(member)] = array;
        }
    }
}

} // namespace

void ConvertLoadedRuns(TStandardChannel &channels, TFileData &files,
                       const TUnitsOfMeasurement &from, const TUnitsOfMeasurement &to)
{
    for (const TChannelFacts &facts : StandardChannels()) {
        // The probe value 1.0 comes back unchanged for kinds the change does not touch, for
        // example distance channels when only the speed unit changed.
        if (ConvertHeldValue(facts.Unit, 1.0, from, to) == 1.0)
            continue; // not governed by the unit that changed
        std::visit(
            [&](auto channel) {
                if constexpr (std::is_pointer_v<decltype(channel)>)
                    ConvertSlots(*channel, facts.Unit, from, to);
            },
            channels.Find(facts.Id));
    }
    for (int slot = 0; slot < SlotCount; ++slot) {
        files.SetTrackOffsetX(
            slot, ConvertHeldValue(TUnitKind::Distance, files.GetTrackOffsetX(slot), from, to));
        files.SetTrackOffsetY(
            slot, ConvertHeldValue(TUnitKind::Distance, files.GetTrackOffsetY(slot), from, to));
    }
}
