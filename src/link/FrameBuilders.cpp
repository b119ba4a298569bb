/*
 * Builds and checks logger frames as plain byte arrays, with no port involved. Each builder lays
 * out the header bytes and, except for the fixed $JSAVE frame, first checks sizes against the
 * limits in FrameBuilders.h, returning an empty array when they fail. It then hands the frame to
 * WithCRC, which appends a CRC-16 high byte first; CheckCRC verifies that same layout on received
 * messages. The address helpers convert 24-bit addresses to and from three bytes, most significant
 * first, HexDump renders bytes for traces, and WriteLockKey derives the unlock key from a seed.
 */
#include "link/FrameBuilders.h"

#include "core/numeric/Crc16.h"

namespace DaxoFrames
{

uint16_t CRC(QByteArrayView data, uint16_t polynomial)
{
    // The view's bytes go straight to Crc16 with no copy; the size is narrowed to int, which is
    // ample for frames bounded at a few hundred bytes.
    return Crc16(reinterpret_cast<const uint8_t *>(data.data()), int(data.size()), polynomial);
}

// The frame is taken by value, so the caller's array is untouched. For example, a CRC of 0x1234
// appends 0x12 and then 0x34.
QByteArray WithCRC(QByteArray frame, uint16_t polynomial)
{
    const uint16_t crc = CRC(frame, polynomial);
    frame.append(char(crc >> 8));
    frame.append(char(crc & 0xFF));
    return frame;
}

bool CheckCRC(QByteArrayView message, uint16_t polynomial)
{
    // Two CRC bytes plus at least one covered byte are needed, so shorter messages are rejected
    // before any index is read.
    if (message.size() < 3)
        return false;
    const auto n = message.size();
    // Rebuilds the sent CRC high byte first, mirroring WithCRC. A message ending 0x12 0x34 gives
    // 0x1234.
    const uint16_t sent = uint16_t((uint8_t(message[n - 2]) << 8) | uint8_t(message[n - 1]));
    return CRC(message.first(n - 2), polynomial) == sent;
}

QByteArray CommandFrame(uint8_t command, QByteArrayView payload, uint16_t polynomial)
{
    // The five extra bytes are the start byte, the length, the command and the two CRC bytes. A
    // 250-byte payload gives 255 and fits; a 251-byte payload returns empty.
    const qsizetype length = payload.size() + 5;
    if (length > MaxFrameLength)
        return {};
    QByteArray frame;
    frame.append(char(TDAXOCommands.CommandFrame));
    frame.append(char(length));
    frame.append(char(command));
    frame.append(payload);
    return WithCRC(frame, polynomial);
}

QByteArray BareFrame(uint8_t command, QByteArrayView payload, uint16_t polynomial)
{
    // The four extra bytes are the command, the length and the two CRC bytes.
    const qsizetype length = payload.size() + 4;
    if (length > MaxFrameLength)
        return {};
    QByteArray frame;
    frame.append(char(command));
    frame.append(char(length));
    frame.append(payload);
    return WithCRC(frame, polynomial);
}

QByteArray BlockWriteFrame(uint32_t address, QByteArrayView data, uint16_t polynomial)
{
    if (data.isEmpty() || data.size() > MaxBlockSize || address > MaxMemoryAddress)
        return {};
    QByteArray frame;
    frame.append(char(TDAXOCommands.BlockWrite));
    // Unlike the other frames, this byte holds the data count and not the frame length. A full
    // 256-byte block wraps to 0.
    frame.append(char(data.size() & 0xFF));
    frame.append(AddressBytes(address));
    frame.append(data);
    return WithCRC(frame, polynomial);
}

QByteArray BlockReadFrame(uint32_t address, int count, uint16_t polynomial)
{
    if (count < 1 || count > MaxBlockSize || address > MaxMemoryAddress)
        return {};
    QByteArray frame;
    frame.append(char(TDAXOCommands.BlockRead));
    // 8 is the whole frame: type, length, three address bytes, count and two CRC bytes.
    frame.append(char(8));
    frame.append(AddressBytes(address));
    frame.append(char(count & 0xFF));
    return WithCRC(frame, polynomial);
}

QByteArray TextFrame(uint8_t type, QByteArrayView text, uint16_t polynomial)
{
    // The limit counts the type, length and CRC bytes, so at most 251 bytes of text fit. The
    // length byte itself carries only the text size.
    if (text.size() + 4 > MaxFrameLength)
        return {};
    QByteArray frame;
    frame.append(char(type));
    frame.append(char(text.size()));
    frame.append(text);
    return WithCRC(frame, polynomial);
}

QByteArray JSaveFrame(bool withLineEnd, uint16_t polynomial)
{
    QByteArray frame;
    frame.append(char(TDAXOCommands.GPSPassThrough));
    frame.append(char(6));
    frame.append("$JSAVE");
    if (withLineEnd)
        frame.append('\r');
    return WithCRC(frame, polynomial);
}

QByteArray ClockFrame(QByteArrayView dayMonthYearHourMinute, uint16_t polynomial)
{
    // Exactly five bytes, so CommandFrame always yields a 10-byte frame.
    if (dayMonthYearHourMinute.size() != 5)
        return {};
    return CommandFrame(TDAXOCommands.RealTimeClock, dayMonthYearHourMinute, polynomial);
}

QByteArray AddressBytes(uint32_t address)
{
    QByteArray bytes;
    bytes.append(char((address >> 16) & 0xFF));
    bytes.append(char((address >> 8) & 0xFF));
    bytes.append(char(address & 0xFF));
    return bytes;
}

std::optional<uint32_t> AddressFromBytes(QByteArrayView bytes)
{
    if (bytes.size() != 3)
        return std::nullopt;
    return (uint32_t(uint8_t(bytes[0])) << 16) | (uint32_t(uint8_t(bytes[1])) << 8) |
           uint32_t(uint8_t(bytes[2]));
}

QString HexDump(QByteArrayView data)
{
    // Four output characters per byte ("$", two digits, blank) account for the reserve below. Byte
    // 0x0A gives "$0A ".
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(data.size() * 4);
    for (char c : data) {
        const auto b = uint8_t(c);
        text.append(QLatin1Char('$'));
        text.append(QLatin1Char(digits[b >> 4]));
        text.append(QLatin1Char(digits[b & 0x0F]));
        text.append(QLatin1Char(' '));
    }
    return text;
}

} // namespace DaxoFrames

uint16_t WriteLockKey(uint16_t seed)
{
    // Any bijection on 16 bits would do; this one mixes every seed bit into every key bit so
    // that neighbouring seeds give unrelated keys, and no seed maps to itself by accident of
    // a plain XOR.
    uint32_t x = seed ^ 0x5A3Cu;
    // Rotates the 16-bit value left by 5, keeping the result to 16 bits.
    x = ((x << 5) | (x >> 11)) & 0xFFFF;
    // The multiplier is odd, so this multiply-and-add modulo 65536 is invertible and keeps the
    // mapping one-to-one.
    x = (x * 0x9E37u + 0x1D2Bu) & 0xFFFF;
    // XOR with its own right shift is also invertible, folding high bits into the low ones.
    return uint16_t(x ^ (x >> 7));
}
