/*
 * Implements the channel storage's access by id. Find turns a channel id into a pointer to the
 * matching member, typed by that member's element type, and the generic accessors visit that
 * pointer so one lambda serves byte, float and double channels. Values written by id arrive as
 * doubles and are narrowed to the channel's element type first. Unknown ids, the extra channels
 * among them, fall through to each accessor's fallback: reads give 0, writes are dropped, and
 * resizing answers false.
 */
#include "core/model/Channels.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TCANChannelData::SetName(const QString &name)
{
    // Only the first MaxNameLength (10) characters are kept: "LongitudinalG" becomes "Longitudin".
    const QString cut = name.left(MaxNameLength);
    if (cut != Name)
        Name = cut;
}

void TCANChannelData::SetUnits(const QString &units)
{
    // Units keep at most MaxUnitsLength (9) characters, cut the same way as names.
    const QString cut = units.left(MaxUnitsLength);
    if (cut != Units)
        Units = cut;
}

TStandardChannel::TStandardChannel() = default;

const std::array<uint16_t, StandardChannelCount> &TStandardChannel::Ids()
{
    // Built once, on the first call, from the catalogue's rows, so the order and count follow the
    // catalogue; the language initialises a local static only once, even with concurrent first
    // calls. Every id fits a uint16_t, since the highest is 114.
    static const std::array<uint16_t, StandardChannelCount> ids = [] {
        std::array<uint16_t, StandardChannelCount> out{};
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<uint16_t>(StandardChannels()[i].Id);
        return out;
    }();
    return ids;
}

TStandardChannelRef TStandardChannel::Find(int id)
{
    // Each case pairs a catalogue id with the member declared with it. The pointer's type picks
    // the variant alternative, so the storage type comes from the member's declaration. Two
    // members go by other names: ChSpeedQuality is VelocityQuality and ChRMSError is Distance29.
    // An id with no case, including 301..332, gives monostate.
    switch (id) {
    case ChSatellites:
        return &Satellites;
    case ChTriggerFlag:
        return &TriggerFlag;
    case ChBit7Flag:
        return &Bit7Flag;
    case ChBit5Flag:
        return &Bit5Flag;
    case ChSoundNote:
        return &SoundNote;
    case ChTime:
        return &Time;
    case ChLongitude:
        return &Longitude;
    case ChLatitude:
        return &Latitude;
    case ChSpeed:
        return &Speed;
    case ChHeading:
        return &Heading;
    case ChHeight:
        return &Height;
    case ChVerticalVelocity:
        return &VerticalVelocity;
    case ChGPSLongAcc:
        return &LongAccLogged;
    case ChGPSLatAcc:
        return &LatAccLogged;
    case ChYawRate:
        return &YawRate;
    case ChLatAccYaw:
        return &LatAccYaw;
    case ChYawRate2:
        return &YawRate2;
    case ChLatAccYaw2:
        return &LatAccYaw2;
    case ChEventTime:
        return &EventTime;
    case ChGlonassSats:
        return &GlonassSatellites;
    case ChGPSSats:
        return &GPSSatellites;
    case ChRelativeHeight:
        return &RelativeHeight;
    case ChLongAcc:
        return &LongAcc;
    case ChLatAcc:
        return &LatAcc;
    case ChLongAccFromSpeed:
        return &LongAccFromSpeed;
    case ChDistance:
        return &Distance;
    case ChRunTime:
        return &RunTime;
    case ChAbsoluteHeading:
        return &AbsoluteHeading;
    case ChSlipAngleRead:
        return &SlipAngleRead;
    case ChSlipAngle:
        return &SlipAngle;
    case ChRadiusOfTurn:
        return &RadiusOfTurn;
    case ChSpeedQuality:
        return &VelocityQuality;
    case ChRMSError:
        return &Distance29;
    case ChCentreLineDeviation:
        return &CentreLineDeviation;
    case ChSolutionType:
        return &SolutionType;
    default:
        return std::monostate{};
    }
}

TStandardChannelInfo_Double *TStandardChannel::DoubleChannel(int id)
{
    const TStandardChannelRef ref = Find(id);
    // get_if answers null both for an unknown id and for a channel of another storage:
    // DoubleChannel(ChSatellites) is nullptr because satellites are stored as bytes.
    auto *p = std::get_if<TStandardChannelInfo_Double *>(&ref);
    return p ? *p : nullptr;
}

TStandardChannelInfo_Single *TStandardChannel::SingleChannel(int id)
{
    const TStandardChannelRef ref = Find(id);
    // As with DoubleChannel, a double or byte channel gives nullptr here; ChYawRate is one that
    // succeeds.
    auto *p = std::get_if<TStandardChannelInfo_Single *>(&ref);
    return p ? *p : nullptr;
}

TStandardChannelInfo_Byte *TStandardChannel::ByteChannel(int id)
{
    const TStandardChannelRef ref = Find(id);
    auto *p = std::get_if<TStandardChannelInfo_Byte *>(&ref);
    return p ? *p : nullptr;
}

namespace
{

// A double as the element type of a channel: NaN and values beyond the range of a byte channel
// would be undefined to convert, so bytes clamp (NaN to 0); floats take what they can.
template <typename T> T Narrow(double value)
{
    if constexpr (std::is_same_v<T, uint8_t>) {
        if (std::isnan(value))
            return 0;
        // Clamping before rounding keeps the conversion defined: 300.0 stores 255, -3.0 stores 0,
        // and 12.5 rounds away from zero to 13.
        return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
    } else {
        return static_cast<T>(value);
    }
}

// Runs f on the channel an id names, or gives fallback for an unknown id.
template <typename F, typename R> R WithChannel(const TStandardChannelRef &ref, R fallback, F f)
{
    return std::visit(
        [&](auto channel) -> R {
            // The monostate alternative is an unknown id. Every other alternative is a channel
            // pointer, dereferenced so that f receives the channel itself. R is fixed by the
            // fallback's type, so f's result must convert to it.
            if constexpr (std::is_same_v<decltype(channel), std::monostate>)
                return fallback;
            else
                return f(*channel);
        },
        ref);
}

} // namespace

double TStandardChannel::GetValue(int id, int slot, long long index) const
{
    // Find is not const, so the const accessors cast const away to reuse it; the lambda only reads
    // the channel.
    return WithChannel(const_cast<TStandardChannel *>(this)->Find(id), 0.0,
                       [&](const auto &c) { return c.GetValue(slot, index); });
}

void TStandardChannel::SetValue(int id, int slot, long long index, double value)
{
    // The fallback and the lambda return a dummy int only because WithChannel must return a value.
    WithChannel(Find(id), 0, [&](auto &c) {
        using T = typename std::decay_t<decltype(c)>::ValueType;
        // The double is narrowed to the channel's ValueType, and the channel's SetValue then drops
        // bad slots and indexes: 7.6 written to ChSatellites stores 8.
        c.SetValue(slot, index, Narrow<T>(value));
        return 0;
    });
}

int32_t TStandardChannel::GetSampleCount(int id, int slot) const
{
    // int32_t{0} makes R the type the channels' GetSampleCount returns; an unknown id counts 0
    // samples.
    return WithChannel(const_cast<TStandardChannel *>(this)->Find(id), int32_t{0},
                       [&](const auto &c) { return c.GetSampleCount(slot); });
}

bool TStandardChannel::SetSampleCount(int id, int slot, long long count)
{
    // An unknown id resizes nothing and answers false, like a bad slot, a bad count or a failed
    // allocation.
    return WithChannel(Find(id), false, [&](auto &c) { return c.SetSampleCount(slot, count); });
}
