#pragma once
// Sample storage of the data model: one contiguous array per channel and file slot.
//
// Slots 0..4: 0 is the working copy (live logging, replay, copy of the last main run), 1 the main
// run, 2..4 the compare runs. A copy of a run shares its arrays until one side changes
// (SampleArray.h), so the working copy of a loaded run costs no memory until a tool changes it.
// Every accessor takes the slot first and never fails: a slot or sample index outside the arrays
// reads 0 and a write there is dropped, so readers can probe runs that were never loaded. Bulk
// readers take the whole array through GetData.
#include <QString>

#include <array>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>
#include <variant>
#include <vector>

#include "core/model/ChannelCatalogue.h"
#include "core/model/SampleArray.h"

inline constexpr int SlotCount = 5;
inline constexpr uint32_t WhiteColour = 0xFFFFFF;

inline constexpr bool ValidSlot(int slot)
{
    return slot >= 0 && slot < SlotCount;
}

// One channel of samples of element type T for every slot. The three standard-channel classes
// and the extra (CAN) channels differ only in T.
template <typename T> class TChannelInfo
{
public:
    using ValueType = T;

    explicit TChannelInfo(uint16_t id) : Id(id) {}

    uint16_t Id;
    std::array<TSampleArray<T>, SlotCount> Values;
    std::array<uint32_t, 4> RunColour{}; // runs 1..4 at indexes 0..3
    uint8_t Visible = 0;
    int32_t AxisIndex = 0;
    int32_t Smoothing = 0;

    double GetValue(int slot, long long index) const
    {
        if (!ValidSlot(slot) || index < 0 || index >= static_cast<long long>(Values[slot].size()))
            return 0.0;
        return static_cast<double>(Values[slot][static_cast<size_t>(index)]);
    }

    void SetValue(int slot, long long index, T value)
    {
        if (!ValidSlot(slot) || index < 0 || index >= static_cast<long long>(Values[slot].size()))
            return;
        // Writing the value already there keeps a shared array shared.
        TSampleArray<T> &array = Values[slot];
        if (std::as_const(array)[static_cast<size_t>(index)] != value)
            array[static_cast<size_t>(index)] = value;
    }

    // Resizes the slot's array (new samples 0); true when its length now equals count. A count
    // below 0 or beyond what GetSampleCount can report resizes nothing and answers false, and so
    // does a failed allocation: a damaged file header must not end the program.
    bool SetSampleCount(int slot, long long count)
    {
        if (!ValidSlot(slot) || count < 0 || count > std::numeric_limits<int32_t>::max())
            return false;
        try {
            Values[slot].resize(static_cast<size_t>(count), T{});
        } catch (const std::bad_alloc &) {
            return false;
        }
        return static_cast<long long>(Values[slot].size()) == count;
    }

    int32_t GetSampleCount(int slot) const
    {
        return ValidSlot(slot) ? static_cast<int32_t>(Values[slot].size()) : 0;
    }

    // The slot's array itself; slot 0's for a slot outside 0..4.
    TSampleArray<T> &GetData(int slot) { return Values[ValidSlot(slot) ? slot : 0]; }
    const TSampleArray<T> &GetData(int slot) const { return Values[ValidSlot(slot) ? slot : 0]; }

    uint32_t GetRunColour(int run) const
    {
        return run >= 1 && run <= 4 ? RunColour[static_cast<size_t>(run - 1)] : WhiteColour;
    }
    void SetRunColour(int run, uint32_t colour)
    {
        if (run >= 1 && run <= 4)
            RunColour[static_cast<size_t>(run - 1)] = colour;
    }

    void SetVisible(uint8_t value) { Visible = value; }
    void SetAxisIndex(int32_t value) { AxisIndex = value; }
    void SetSmoothing(int32_t width) { Smoothing = width; }
};

using TStandardChannelInfo_Double = TChannelInfo<double>;
using TStandardChannelInfo_Single = TChannelInfo<float>;
using TStandardChannelInfo_Byte = TChannelInfo<uint8_t>;

// One of the 32 extra channels (ids 301..332): CAN channels and header columns the reader does
// not recognise. Name and units are cut to what the file format and the logger can hold.
class TCANChannelData : public TChannelInfo<float>
{
public:
    static constexpr int MaxNameLength = 10;
    static constexpr int MaxUnitsLength = 9;

    explicit TCANChannelData(uint16_t id) : TChannelInfo<float>(id) {}

    QString Name;
    QString Units;

    void SetName(const QString &name);
    void SetUnits(const QString &units);
};

// A standard channel found by id, whatever its storage type; monostate for an unknown id.
using TStandardChannelRef =
    std::variant<std::monostate, TStandardChannelInfo_Double *, TStandardChannelInfo_Single *,
                 TStandardChannelInfo_Byte *>;

// The standard channels of the data model, each created with its id. The comments give the id.
class TStandardChannel
{
public:
    TStandardChannel();

    TStandardChannelInfo_Byte Satellites{ChSatellites};   // satellites in use, flag bits removed
    TStandardChannelInfo_Byte TriggerFlag{ChTriggerFlag}; // bit 6 of the logged satellite value
    TStandardChannelInfo_Byte Bit7Flag{ChBit7Flag};       // bit 7 when bit 5 is clear
    TStandardChannelInfo_Byte Bit5Flag{ChBit5Flag};       // bit 5
    TStandardChannelInfo_Byte SoundNote{ChSoundNote};     // bits 7 and 5 both set
    TStandardChannelInfo_Double Time{ChTime};             // UTC time of day, hhmmss.ss
    TStandardChannelInfo_Double Longitude{ChLongitude};   // minutes, positive west
    TStandardChannelInfo_Double Latitude{ChLatitude};     // minutes, positive north
    TStandardChannelInfo_Double Speed{ChSpeed};           // chosen speed unit
    TStandardChannelInfo_Double Heading{ChHeading};       // degrees
    TStandardChannelInfo_Double Height{ChHeight};         // chosen distance unit
    TStandardChannelInfo_Single VerticalVelocity{ChVerticalVelocity};
    TStandardChannelInfo_Single LongAccLogged{ChGPSLongAcc}; // g, as logged
    TStandardChannelInfo_Single LatAccLogged{ChGPSLatAcc};   // g, as logged
    TStandardChannelInfo_Single YawRate{ChYawRate};
    TStandardChannelInfo_Single LatAccYaw{ChLatAccYaw};
    TStandardChannelInfo_Single YawRate2{ChYawRate2};
    TStandardChannelInfo_Single LatAccYaw2{ChLatAccYaw2};
    TStandardChannelInfo_Double EventTime{ChEventTime}; // trigger event time
    TStandardChannelInfo_Byte GlonassSatellites{ChGlonassSats};
    TStandardChannelInfo_Byte GPSSatellites{ChGPSSats};
    TStandardChannelInfo_Single RelativeHeight{ChRelativeHeight};
    TStandardChannelInfo_Double LongAcc{ChLongAcc};                   // g
    TStandardChannelInfo_Double LatAcc{ChLatAcc};                     // g
    TStandardChannelInfo_Single LongAccFromSpeed{ChLongAccFromSpeed}; // m/s² (ft/s² with mph)
    TStandardChannelInfo_Double Distance{ChDistance};                 // chosen distance unit
    TStandardChannelInfo_Double RunTime{ChRunTime}; // seconds from the first sample
    TStandardChannelInfo_Double AbsoluteHeading{ChAbsoluteHeading};
    TStandardChannelInfo_Double SlipAngleRead{ChSlipAngleRead};
    TStandardChannelInfo_Double SlipAngle{ChSlipAngle};
    TStandardChannelInfo_Double RadiusOfTurn{ChRadiusOfTurn};
    TStandardChannelInfo_Double VelocityQuality{ChSpeedQuality};
    TStandardChannelInfo_Double Distance29{
        ChRMSError}; // distance-unit channel the text reader leaves empty
    TStandardChannelInfo_Double CentreLineDeviation{ChCentreLineDeviation};
    TStandardChannelInfo_Byte SolutionType{ChSolutionType};

    // Output of channel smoothing.
    std::vector<double> SmoothedValues;

    // The ids of the catalogue, ascending.
    static const std::array<uint16_t, StandardChannelCount> &Ids();

    TStandardChannelRef Find(int id);
    TStandardChannelInfo_Double *DoubleChannel(int id);
    TStandardChannelInfo_Single *SingleChannel(int id);
    TStandardChannelInfo_Byte *ByteChannel(int id);

    // Typed access by id; an unknown id behaves like an out-of-range slot.
    double GetValue(int id, int slot, long long index) const;
    void SetValue(int id, int slot, long long index, double value);
    int32_t GetSampleCount(int id, int slot) const;
    bool SetSampleCount(int id, int slot, long long count);

    TStandardChannel(const TStandardChannel &) = delete;
    TStandardChannel &operator=(const TStandardChannel &) = delete;
};
