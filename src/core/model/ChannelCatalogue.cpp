/*
 * Holds the standard channels' facts in one constexpr table sorted by id, and their captions in a
 * translation table registered under "TChannels". The lookups binary-search the table by id, so
 * its order is checked at compile time. The caption lookup takes a row's CaptionId into the
 * translation table under that same group name. Ids absent from the table, the extra channels
 * among them, find nothing: no facts, storage None and an empty caption.
 */
#include "core/model/ChannelCatalogue.h"

#include "platform/Translations.h"

#include <algorithm>

namespace
{

using enum TStorage;
using enum TUnitKind;

// One row per standard channel in ascending id order, as FindChannel's binary search needs.
// Listing fewer rows than StandardChannelCount still compiles, with the trailing rows
// value-initialised to id 0; the asserts below then fail because the order breaks and the last id
// is no longer MaxStandardId. Listing more rows does not compile.
constexpr std::array<TChannelFacts, StandardChannelCount> Catalogue{{
    {ChSatellites, Byte, "Satellites", Count, "IDS_CH_SATELLITES"},
    {ChTime, Double, "Time", TimeOfDay, "IDS_CH_TIME"},
    {ChLatitude, Double, "Latitude", ArcMinutes, "IDS_CH_LATITUDE"},
    {ChLongitude, Double, "Longitude", ArcMinutes, "IDS_CH_LONGITUDE"},
    {ChSpeed, Double, "Speed", Speed, "IDS_CH_SPEED"},
    {ChHeading, Double, "Heading", Degrees, "IDS_CH_HEADING"},
    {ChHeight, Double, "Height", Distance, "IDS_CH_HEIGHT"},
    {ChVerticalVelocity, Single, "VerticalVelocity", Speed, "IDS_CH_VERTICALVELOCITY"},
    {ChGPSLongAcc, Single, "LongAccLogged", G, "IDS_CH_LONGACCLOGGED"},
    {ChGPSLatAcc, Single, "LatAccLogged", G, "IDS_CH_LATACCLOGGED"},
    {ChGlonassSats, Byte, "GlonassSatellites", Count, "IDS_CH_GLONASSSATS"},
    {ChGPSSats, Byte, "GPSSatellites", Count, "IDS_CH_GPSSATS"},
    {ChYawRate, Single, "YawRate", DegreesPerSecond, "IDS_CH_YAWRATE"},
    {ChLatAccYaw, Single, "LatAccYaw", G, "IDS_CH_LATACCYAW"},
    {ChYawRate2, Single, "YawRate2", DegreesPerSecond, "IDS_CH_YAWRATE2"},
    {ChLatAccYaw2, Single, "LatAccYaw2", G, "IDS_CH_LATACCYAW2"},
    {ChSolutionType, Byte, "SolutionType", Unitless, "IDS_CH_SOLUTIONTYPE"},
    {ChSpeedQuality, Double, "VelocityQuality", Speed, "IDS_CH_VELOCITYQUALITY"},
    {ChEventTime, Double, "EventTime", Unitless, "IDS_CH_EVENTTIME"},
    {ChRMSError, Double, "RMSErrorPosition", Distance, "IDS_CH_RMSERROR"},
    {ChTriggerFlag, Byte, "TriggerFlag", Flag, "IDS_CH_TRIGGERFLAG"},
    {ChBit7Flag, Byte, "Bit7Flag", Flag, "IDS_CH_BIT7FLAG"},
    {ChRelativeHeight, Single, "RelativeHeight", Distance, "IDS_CH_RELATIVEHEIGHT"},
    {ChLongAcc, Double, "LongAcc", G, "IDS_CH_LONGACC"},
    {ChLatAcc, Double, "LatAcc", G, "IDS_CH_LATACC"},
    {ChLongAccFromSpeed, Single, "LongAccFromSpeed", SpeedChange, "IDS_CH_LONGACCFROMSPEED"},
    {ChDistance, Double, "Distance", Distance, "IDS_CH_DISTANCE"},
    {ChRunTime, Double, "RunTime", Seconds, "IDS_CH_RUNTIME"},
    {ChAbsoluteHeading, Double, "AbsoluteHeading", Degrees, "IDS_CH_ABSOLUTEHEADING"},
    {ChSlipAngleRead, Double, "SlipAngleRead", Degrees, "IDS_CH_SLIPANGLEREAD"},
    {ChSlipAngle, Double, "SlipAngle", Degrees, "IDS_CH_SLIPANGLE"},
    {ChRadiusOfTurn, Double, "RadiusOfTurn", Distance, "IDS_CH_RADIUSOFTURN"},
    {ChCentreLineDeviation, Double, "CentreLineDeviation", Distance, "IDS_CH_CENTRELINEDEVIATION"},
    {ChBit5Flag, Byte, "Bit5Flag", Flag, "IDS_CH_BIT5FLAG"},
    {ChSoundNote, Byte, "SoundNote", Flag, "IDS_CH_SOUNDNOTE"},
}};

// Compares ids through the member projection, so a row inserted out of order stops the build
// instead of making FindChannel miss it.
static_assert(std::ranges::is_sorted(Catalogue, {}, &TChannelFacts::Id));
// Together with the sort check, this pins the last row to the highest standard id, 114.
static_assert(Catalogue.back().Id == MaxStandardId);

// Each row starts with a CaptionId used in the catalogue, followed by that caption in English,
// French, German and Italian. Every catalogue CaptionId has a row here, in the same order. The
// keys must match exactly, because ChannelCaption looks a caption up by that string.
const TTranslationEntry ChannelTexts[] = {
    {"IDS_CH_SATELLITES", "Satellites", "Satellites", "Satelliten", "Satelliti"},
    {"IDS_CH_TIME", "Time", "Heure", "Uhrzeit", "Ora"},
    {"IDS_CH_LATITUDE", "Latitude", "Latitude", "Breite", "Latitudine"},
    {"IDS_CH_LONGITUDE", "Longitude", "Longitude", "Länge", "Longitudine"},
    {"IDS_CH_SPEED", "Speed", "Vitesse", "Geschwindigkeit", "Velocità"},
    {"IDS_CH_HEADING", "Heading", "Cap", "Kurs", "Direzione"},
    {"IDS_CH_HEIGHT", "Height", "Altitude", "Höhe", "Altitudine"},
    {"IDS_CH_VERTICALVELOCITY", "Vertical velocity", "Vitesse verticale", "Vertikalgeschwindigkeit",
     "Velocità verticale"},
    {"IDS_CH_LONGACCLOGGED", "Longitudinal acceleration (logged)",
     "Accélération longitudinale (enregistrée)", "Längsbeschleunigung (aufgezeichnet)",
     "Accelerazione longitudinale (registrata)"},
    {"IDS_CH_LATACCLOGGED", "Lateral acceleration (logged)", "Accélération latérale (enregistrée)",
     "Querbeschleunigung (aufgezeichnet)", "Accelerazione laterale (registrata)"},
    {"IDS_CH_GLONASSSATS", "GLONASS satellites", "Satellites GLONASS", "GLONASS-Satelliten",
     "Satelliti GLONASS"},
    {"IDS_CH_GPSSATS", "GPS satellites", "Satellites GPS", "GPS-Satelliten", "Satelliti GPS"},
    {"IDS_CH_YAWRATE", "Yaw rate", "Vitesse de lacet", "Giergeschwindigkeit",
     "Velocità di imbardata"},
    {"IDS_CH_LATACCYAW", "Lateral acceleration (yaw sensor)",
     "Accélération latérale (capteur de lacet)", "Querbeschleunigung (Giersensor)",
     "Accelerazione laterale (sensore di imbardata)"},
    {"IDS_CH_YAWRATE2", "Yaw rate 2", "Vitesse de lacet 2", "Giergeschwindigkeit 2",
     "Velocità di imbardata 2"},
    {"IDS_CH_LATACCYAW2", "Lateral acceleration (yaw sensor 2)",
     "Accélération latérale (capteur de lacet 2)", "Querbeschleunigung (Giersensor 2)",
     "Accelerazione laterale (sensore di imbardata 2)"},
    {"IDS_CH_SOLUTIONTYPE", "Solution type", "Type de solution", "Lösungstyp", "Tipo di soluzione"},
    {"IDS_CH_VELOCITYQUALITY", "Speed quality", "Qualité de la vitesse", "Geschwindigkeitsqualität",
     "Qualità della velocità"},
    {"IDS_CH_EVENTTIME", "Trigger event time", "Heure de déclenchement", "Triggerzeit",
     "Ora del trigger"},
    {"IDS_CH_RMSERROR", "RMS position error", "Erreur de position RMS", "RMS-Positionsfehler",
     "Errore di posizione RMS"},
    {"IDS_CH_TRIGGERFLAG", "Trigger flag", "Indicateur de déclenchement", "Trigger-Kennzeichen",
     "Indicatore di trigger"},
    {"IDS_CH_BIT7FLAG", "Status bit 7", "Bit d'état 7", "Statusbit 7", "Bit di stato 7"},
    {"IDS_CH_RELATIVEHEIGHT", "Relative height", "Hauteur relative", "Relative Höhe",
     "Altezza relativa"},
    {"IDS_CH_LONGACC", "Longitudinal acceleration", "Accélération longitudinale",
     "Längsbeschleunigung", "Accelerazione longitudinale"},
    {"IDS_CH_LATACC", "Lateral acceleration", "Accélération latérale", "Querbeschleunigung",
     "Accelerazione laterale"},
    {"IDS_CH_LONGACCFROMSPEED", "Acceleration from speed", "Accélération d'après la vitesse",
     "Beschleunigung aus der Geschwindigkeit", "Accelerazione dalla velocità"},
    {"IDS_CH_DISTANCE", "Distance", "Distance", "Distanz", "Distanza"},
    {"IDS_CH_RUNTIME", "Run time", "Durée", "Laufzeit", "Durata"},
    {"IDS_CH_ABSOLUTEHEADING", "Absolute heading", "Cap absolu", "Absoluter Kurs",
     "Direzione assoluta"},
    {"IDS_CH_SLIPANGLEREAD", "Slip angle (logged)", "Angle de dérive (enregistré)",
     "Schwimmwinkel (aufgezeichnet)", "Angolo di deriva (registrato)"},
    {"IDS_CH_SLIPANGLE", "Slip angle", "Angle de dérive", "Schwimmwinkel", "Angolo di deriva"},
    {"IDS_CH_RADIUSOFTURN", "Radius of turn", "Rayon de virage", "Kurvenradius",
     "Raggio di curvatura"},
    {"IDS_CH_CENTRELINEDEVIATION", "Centre line deviation", "Écart à la ligne médiane",
     "Mittellinienabweichung", "Deviazione dalla linea centrale"},
    {"IDS_CH_BIT5FLAG", "Status bit 5", "Bit d'état 5", "Statusbit 5", "Bit di stato 5"},
    {"IDS_CH_SOUNDNOTE", "Sound note", "Signal sonore", "Tonsignal", "Segnale acustico"},
};
// Hands the table over under the group name "TChannels" when this unit's globals are initialised;
// ChannelCaption passes the same name to Tr, so the two strings must stay equal.
const TTranslationRegistrar ChannelTextsRegistrar("TChannels", ChannelTexts);

} // namespace

// The whole table as a fixed-extent span, so callers walk the rows in ascending id order and the
// row count is part of the type.
std::span<const TChannelFacts, StandardChannelCount> StandardChannels()
{
    return Catalogue;
}

const TChannelFacts *FindChannel(int id)
{
    // lower_bound gives the first row whose id is not below id, comparing the ids as ints; the
    // search is valid only because the table is sorted.
    const auto it = std::ranges::lower_bound(Catalogue, id, {},
                                             [](const TChannelFacts &f) { return int(f.Id); });
    // The row found matches only when its id is equal. For id 20, which lies between LatAccYaw
    // (19) and YawRate2 (21), the search stops on YawRate2 and the answer is nullptr. For 115 or
    // any extra-channel id such as 301, it reaches the end.
    return it != Catalogue.end() && it->Id == id ? &*it : nullptr;
}

TStorage StorageOf(int id)
{
    const TChannelFacts *facts = FindChannel(id);
    // Extra channels 301..332 and unknown ids both give None, so None alone does not tell them
    // apart; IsExtraChannel does.
    return facts ? facts->Storage : TStorage::None;
}

QString ChannelCaption(int id)
{
    const TChannelFacts *facts = FindChannel(id);
    // An id without facts gives an empty QString without consulting the translations. Otherwise
    // the caption is in the current interface language.
    return facts ? Tr("TChannels", facts->CaptionId) : QString();
}
