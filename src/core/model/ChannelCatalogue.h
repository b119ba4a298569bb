#pragma once
// The channel catalogue: the one place where the facts of every standard channel are written
// (id, element type of its stored arrays, name, kind of unit, caption). The data model's
// channel objects, the logged-data readers and writers and the series view take these facts
// from here; tests/core/model/ChannelCatalogueTest.cpp fails when any of them disagrees.
//
// The 32 extra channels (ids 301..332) are not listed one by one: they all store floats, and
// their name and unit come from the file or the logger.
#include <QString>

#include <array>
#include <cstdint>
#include <span>

enum class TStorage : uint8_t { None, Byte, Single, Double };

// What a channel's numbers measure, and so which unit setting applies to them.
enum class TUnitKind : uint8_t {
    Unitless,         // a code or a raw count
    Count,            // satellites
    Flag,             // 0 or 1
    TimeOfDay,        // UTC time of day as the number hhmmss.ss
    Seconds,          // a duration
    ArcMinutes,       // latitude and longitude
    Degrees,          // headings and angles
    DegreesPerSecond, // yaw rates
    Speed,            // the chosen speed unit
    Distance,         // the chosen distance unit
    G,                // acceleration in g
    SpeedChange,      // m/s² (ft/s² with mph)
};

enum TChannelId : int {
    ChSatellites = 0,
    ChTime = 1,
    ChLatitude = 2,
    ChLongitude = 3,
    ChSpeed = 4,
    ChHeading = 5,
    ChHeight = 6,
    ChVerticalVelocity = 7,
    ChGPSLongAcc = 8,
    ChGPSLatAcc = 9,
    ChGlonassSats = 16,
    ChGPSSats = 17,
    ChYawRate = 18,
    ChLatAccYaw = 19,
    ChYawRate2 = 21,
    ChLatAccYaw2 = 22,
    ChSolutionType = 23,
    ChSpeedQuality = 24,
    ChEventTime = 28,
    ChRMSError = 29,
    ChTriggerFlag = 100,
    ChBit7Flag = 101,
    ChRelativeHeight = 102,
    ChLongAcc = 103,
    ChLatAcc = 104,
    ChLongAccFromSpeed = 105,
    ChDistance = 106,
    ChRunTime = 107,
    ChAbsoluteHeading = 108,
    ChSlipAngleRead = 109,
    ChSlipAngle = 110,
    ChRadiusOfTurn = 111,
    ChCentreLineDeviation = 112,
    ChBit5Flag = 113,
    ChSoundNote = 114,
};

inline constexpr int MaxStandardId = 114;
inline constexpr int CANChannelCount = 32;
inline constexpr int FirstCANChannelId = 301;
inline constexpr int LastCANChannelId = 332;

struct TChannelFacts {
    TChannelId Id;
    TStorage Storage;
    const char *Name; // the model's name for the channel, never translated
    TUnitKind Unit;
    const char *CaptionId; // in the "TChannels" text table
};

inline constexpr int StandardChannelCount = 35;

// Every standard channel, in ascending id order.
std::span<const TChannelFacts, StandardChannelCount> StandardChannels();

// The facts of a standard channel, or nullptr for an id that is not one.
const TChannelFacts *FindChannel(int id);

// Element type of a standard channel's arrays; None for any other id (the extra channels
// always store floats).
TStorage StorageOf(int id);

inline constexpr bool IsExtraChannel(int id)
{
    return id >= FirstCANChannelId && id <= LastCANChannelId;
}

// The channel's caption in the current interface language (empty for an unknown id).
QString ChannelCaption(int id);
