/*
 * Reads and writes the internal A/D channel records and live values over the set-up link, and
 * keeps the inputs' Log and Serial ticks in the logger model's masks. FromBytes and Bytes convert
 * between a record and its 27-byte field layout, and ReadIntADChannel and WriteIntADChannel move
 * one record at its address. ByteFieldText filters user text so that what is stored reads back
 * unchanged. In IntADMasks, Set keeps the CAN log count and the Serial bits in step with each Log
 * change.
 */
#include "setup/IntADChannels.h"

#include "setup/NumberedCommands.h"

#include <algorithm>
#include <cstring>

namespace
{
// Copied byte-wise so that an unaligned offset in the buffer is fine; the bytes are read in host
// byte order.
float ChannelSingle(const QByteArray &bytes, int at)
{
    float value;
    std::memcpy(&value, bytes.constData() + at, 4);
    return value;
}

QString ZeroEndedBytes(const QByteArray &bytes)
{
    // A field without a zero byte is taken whole: a name of all 10 bytes is kept entire.
    const qsizetype zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}

QByteArray Padded(const QString &text, int size)
{
    // Text longer than the field is cut; shorter text is padded, so "Temp" in a 10-byte field
    // becomes 4 bytes and 6 zero bytes.
    QByteArray bytes = text.toLatin1().left(size);
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}
} // namespace

bool FitsByteField(QChar c)
{
    // Zero is excluded because on reading it would end the field early.
    return c.unicode() != 0 && c.unicode() <= 0xFF;
}

QString ByteFieldText(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        if (FitsByteField(c))
            kept.append(c);
    }
    return kept;
}

std::optional<TIntADChannel> TIntADChannel::FromBytes(const QByteArray &bytes)
{
    // Only an exact 27-byte read is accepted; a short or failed read gives nothing.
    if (bytes.size() != Size)
        return std::nullopt;
    TIntADChannel c;
    c.Scale = ChannelSingle(bytes, 0);
    c.Offset = ChannelSingle(bytes, 4);
    // Layout: bytes 0 to 3 hold the scale, 4 to 7 the offset, 8 to 17 the name and 18 to 26 the
    // units.
    c.Name = ZeroEndedBytes(bytes.mid(8, 10));
    c.Units = ZeroEndedBytes(bytes.mid(18, 9));
    return c;
}

QByteArray TIntADChannel::Bytes() const
{
    QByteArray bytes(8, '\0');
    std::memcpy(bytes.data(), &Scale, 4);
    std::memcpy(bytes.data() + 4, &Offset, 4);
    // The result is always 8 + 10 + 9 = 27 bytes, so a write covers exactly the record.
    return bytes + Padded(Name, 10) + Padded(Units, 9);
}

std::optional<TIntADChannel> ReadIntADChannel(TSetupLink &link, int channel)
{
    return TIntADChannel::FromBytes(
        link.ReadMemory(TIntADChannel::Address(channel), TIntADChannel::Size));
}

bool WriteIntADChannel(TSetupLink &link, int channel, const TIntADChannel &record)
{
    return link.WriteMemory(TIntADChannel::Address(channel), record.Bytes());
}

std::optional<std::array<float, 4>> ReadIntADValues(TSetupLink &link)
{
    const QByteArray reply = link.Command(NumberedCommands::InternalAD, {});
    // 17 bytes are a status byte of 1 plus four 4-byte singles, read from offsets 1, 5, 9 and 13.
    if (reply.size() != 17 || uint8_t(reply[0]) != 1)
        return std::nullopt;
    std::array<float, 4> values{};
    for (int i = 0; i < 4; ++i)
        values[size_t(i)] = ChannelSingle(reply, 1 + 4 * i);
    return values;
}

namespace IntADMasks
{
namespace
{
uint32_t InputBit(int input)
{
    // Input 0 is bit 12 (0x1000), and input 3 is bit 15.
    return 1u << Bit(input);
}
} // namespace

bool Ticked(const TDAXO_Info &info, int input, bool serial)
{
    return ((serial ? info.FSerialChannels : info.FLogChannels) & InputBit(input)) != 0;
}

bool Editable(const TDAXO_Info &info, int input, bool serial)
{
    // Only inputs 0 to 3 are editable, and a Serial box only while its input's Log bit is set.
    return input >= 0 && input < 4 && (!serial || Ticked(info, input, false));
}

TResult Set(TDAXO_Info &info, int input, bool serial, bool ticked)
{
    if (!Editable(info, input, serial))
        return TResult::NotEditable;
    const uint32_t bit = InputBit(input);
    if (serial) {
        info.SetSerialChannels(ticked ? info.FSerialChannels | bit : info.FSerialChannels & ~bit);
        return TResult::Changed;
    }
    // Setting a Log tick to the state it already has changes nothing, so a repeated tick cannot
    // count twice against the limit.
    if (ticked == Ticked(info, input, false))
        return TResult::Changed;
    if (ticked) {
        // The limit is checked only when adding: at 20 of 20 channels a new tick is refused, while
        // an untick always goes through.
        if (info.FCANLogCount >= info.FMaxCANChannels)
            return TResult::TooManyCAN;
        info.SetLogChannels(info.FLogChannels | bit);
        info.SetCANLogCount(uint8_t(info.FCANLogCount + 1));
        info.SetLogCount(uint8_t(info.FLogCount + 1));
    } else {
        info.SetLogChannels(info.FLogChannels & ~bit);
        // The counts are clamped at zero so an untick with a count already at 0 cannot wrap the
        // byte to 255.
        info.SetCANLogCount(uint8_t(std::max(0, int(info.FCANLogCount) - 1)));
        info.SetLogCount(uint8_t(std::max(0, int(info.FLogCount) - 1)));
    }
    // Both ticking and unticking Log clear the input's Serial bit.
    info.SetSerialChannels(info.FSerialChannels & ~bit);
    return TResult::Changed;
}

void CountLogged(TDAXO_Info &info)
{
    // Each input whose Log bit is set adds one to the count as it stands.
    for (int input = 0; input < 4; ++input) {
        if (Ticked(info, input, false))
            info.SetCANLogCount(uint8_t(info.FCANLogCount + 1));
    }
}
} // namespace IntADMasks
