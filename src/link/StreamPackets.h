#pragma once
// The logger's live-stream packets on the wire, and the framer that finds them in a byte stream.
//
// Every packet starts with a 7-character header, one byte we ignore, and ends with a CRC-16 (high
// byte first) over everything before it. The layout after the header depends on the packet kind
// and, for main packets, on the logger family and unit type that the header itself names, so a
// packet's full length is known as soon as its masks have arrived. The decoder
// (StreamReceiver.h) and the simulated logger's encoder both take their field widths from here.
//
// The framer is pure: bytes in, whole packets out. It looks for a header at every byte offset,
// so garbage and a start in the middle of a packet cost at most the bytes before the next
// header; it hands out a packet only once all of its bytes are there, and never reads past the
// bytes it holds.
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <vector>

enum TStreamPacketCode : uint8_t {
    StreamNone = 0,
    StreamDAXOII = 1,
    StreamNEWCAN = 2,
    StreamDAXO3 = 3,
    StreamDX2SX = 4,
    StreamDX2100 = 5, // speed sensor present; carries nothing to decode
    StreamDAXOM = 6,
    StreamDX2SX2 = 7,
    StreamDX2SL = 8,
    StreamDXSX10 = 9,
    StreamNEWPOS = 10,
    StreamDAXO3i = 11,
};

enum class TStreamPacketKind : uint8_t { Main, CAN, Position, SpeedSensor };

struct TStreamHeader {
    uint8_t Code;
    char Text[8];
    TStreamPacketKind Kind;
    // What a main packet's header says about the logger; 0 for the other kinds.
    uint8_t LoggerFamily;
    uint8_t GPSEngine;
    int32_t UnitType;
};

inline constexpr int StreamHeaderLength = 7;
// Header, the ignored byte, both masks and the ignored byte after them.
inline constexpr int MainPacketFixedLength = 17;
inline constexpr int MainPacketMaxLength = 179;
inline constexpr int CANPacketMaxLength = 15 + 4 * 32;

// The headers in the order the search tries them.
const std::array<TStreamHeader, 11> &StreamHeaders();
// The header spelt by the 7 bytes at `p`, or null.
const TStreamHeader *MatchStreamHeader(const uint8_t *p);
const TStreamHeader *StreamHeaderByCode(uint8_t code);

// Unit types whose loggers send the event time in 4 bytes and CAN values as singles.
bool IsWideFieldUnitType(int32_t unitType);

// Width in bytes of the field of `bit` of the channel mask, and of the serial channel mask.
int MainFieldWidth(int bit, uint8_t loggerFamily, int32_t unitType);
int SerialFieldWidth(int bit);
// All 32 channel-mask widths of the logger a main header names, worked out once.
const std::array<int8_t, 32> &MainFieldWidths(const TStreamHeader &header);

int MainPacketLength(uint32_t channelMask, uint32_t serialMask, uint8_t loggerFamily,
                     int32_t unitType);
int CANPacketLength(uint32_t canMask);
// A position packet carries its two doubles only when its count byte is above 1.
int PositionPacketLength(uint8_t count);

// Big-endian reads; the caller has checked the bounds.
inline uint32_t ReadBigEndian(const uint8_t *p, int count)
{
    uint32_t v = 0;
    for (int i = 0; i < count; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The stream's CRC-16 with tables built once per polynomial: the check runs over every byte of
// the stream. Four bytes are taken per step through four independent lookups (table k holds the
// CRC of a byte followed by k zero bytes; the CRC is linear, so the parts combine by XOR),
// which several times outruns the bitwise loop of the numeric helpers with the same result.
class TStreamCRC
{
public:
    explicit TStreamCRC(uint16_t polynomial);
    uint16_t Compute(const uint8_t *data, int length) const;
    // True when the last two bytes hold, high byte first, the CRC of the bytes before them.
    bool Check(const uint8_t *data, int length) const;
    uint16_t Polynomial() const { return FPolynomial; }

private:
    uint16_t FPolynomial;
    std::array<std::array<uint16_t, 256>, 4> FTables;
};

struct TStreamPacket {
    const TStreamHeader *Header = nullptr;
    const uint8_t *Data = nullptr; // from the first header character to the CRC, inclusive
    int Length = 0;
    bool CRCGood = false;
};

class TStreamFramer
{
public:
    explicit TStreamFramer(uint16_t polynomial);

    void SetPolynomial(uint16_t polynomial);
    void Append(const uint8_t *data, qsizetype count);
    // The next whole packet in the bytes received, or false when they hold no further whole
    // packet yet. `packet.Data` stays valid until the next Append, Next or Clear.
    //
    // A packet whose CRC fails is handed out too (the caller counts it), but the search goes
    // on from the byte after its first header character: when the logger dropped bytes, the
    // length read from a damaged packet can run into the next one, which must not be lost.
    bool Next(TStreamPacket &packet);
    void Clear();
    // Bytes held that do not yet form a whole packet (or have not been searched yet).
    qsizetype Pending() const { return qsizetype(FBuffer.size() - FStart); }

private:
    void Compact();

    TStreamCRC FCRC;
    std::vector<uint8_t> FBuffer;
    size_t FStart = 0;
};
