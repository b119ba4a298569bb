#include "core/model/Channels.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TCANChannelData::SetName(const QString &name)
{
    const QString cut = name.left(MaxNameLength);
    if (cut != Name)
        Name = cut;
}

void TCANChannelData::SetUnits(const QString &units)
{
    const QString cut = units.left(MaxUnitsLength);
    if (cut != Units)
        Units = cut;
}

TStandardChannel::TStandardChannel() = default;

const std::array<uint16_t, 35> &TStandardChannel::Ids()
{
    static const std::array<uint16_t, 35> ids{
        0,  100, 101, 113, 114, 1,   3,   2,   4,   5,   6,   7,   8,   9,  18, 19,  21, 22,
        28, 16,  17,  102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 24, 29, 112, 23};
    return ids;
}

TStandardChannelRef TStandardChannel::Find(int id)
{
    switch (id) {
    case 0:
        return &Satellites;
    case 100:
        return &TriggerFlag;
    case 101:
        return &Bit7Flag;
    case 113:
        return &Bit5Flag;
    case 114:
        return &SoundNote;
    case 1:
        return &Time;
    case 3:
        return &Longitude;
    case 2:
        return &Latitude;
    case 4:
        return &Speed;
    case 5:
        return &Heading;
    case 6:
        return &Height;
    case 7:
        return &VerticalVelocity;
    case 8:
        return &LongAccLogged;
    case 9:
        return &LatAccLogged;
    case 18:
        return &YawRate;
    case 19:
        return &LatAccYaw;
    case 21:
        return &YawRate2;
    case 22:
        return &LatAccYaw2;
    case 28:
        return &EventTime;
    case 16:
        return &GlonassSatellites;
    case 17:
        return &GPSSatellites;
    case 102:
        return &RelativeHeight;
    case 103:
        return &LongAcc;
    case 104:
        return &LatAcc;
    case 105:
        return &LongAccFromSpeed;
    case 106:
        return &Distance;
    case 107:
        return &RunTime;
    case 108:
        return &AbsoluteHeading;
    case 109:
        return &SlipAngleRead;
    case 110:
        return &SlipAngle;
    case 111:
        return &RadiusOfTurn;
    case 24:
        return &VelocityQuality;
    case 29:
        return &Distance29;
    case 112:
        return &CentreLineDeviation;
    case 23:
        return &SolutionType;
    default:
        return std::monostate{};
    }
}

TStandardChannelInfo_Double *TStandardChannel::DoubleChannel(int id)
{
    const TStandardChannelRef ref = Find(id);
    auto *p = std::get_if<TStandardChannelInfo_Double *>(&ref);
    return p ? *p : nullptr;
}

TStandardChannelInfo_Single *TStandardChannel::SingleChannel(int id)
{
    const TStandardChannelRef ref = Find(id);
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
    return WithChannel(const_cast<TStandardChannel *>(this)->Find(id), 0.0,
                       [&](const auto &c) { return c.GetValue(slot, index); });
}

void TStandardChannel::SetValue(int id, int slot, long long index, double value)
{
    WithChannel(Find(id), 0, [&](auto &c) {
        using T = typename std::decay_t<decltype(c)>::ValueType;
        c.SetValue(slot, index, Narrow<T>(value));
        return 0;
    });
}

int32_t TStandardChannel::GetSampleCount(int id, int slot) const
{
    return WithChannel(const_cast<TStandardChannel *>(this)->Find(id), int32_t{0},
                       [&](const auto &c) { return c.GetSampleCount(slot); });
}

bool TStandardChannel::SetSampleCount(int id, int slot, long long count)
{
    return WithChannel(Find(id), false, [&](auto &c) { return c.SetSampleCount(slot, count); });
}
