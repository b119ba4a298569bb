/*
 * Holds the table of stream headers, works out each packet's length from its kind and masks, and
 * computes the stream CRC. The framer's buffer and its read position FStart are the shared state.
 * Append compacts the buffer and then adds bytes. Next scans from FStart for a '$' that begins a
 * known header, reads just enough of the packet to size it, and checks its CRC. Next moves FStart
 * past a packet with a good CRC, or one byte past the start of a packet with a bad CRC. Append may
 * move the buffer, so a packet's Data must be used before the next Append.
 */
#include "link/StreamPackets.h"

#include <bit>
#include <cstring>

namespace
{

// Fields are Code, Text, Kind, LoggerFamily, GPSEngine and UnitType. The codes run from 1 to 11,
// which is why MainFieldWidths keeps 12 rows.
constexpr std::array<TStreamHeader, 11> Headers{{
    {StreamDAXOII, "$DAXOII", TStreamPacketKind::Main, 0, 0, 2},
    {StreamNEWCAN, "$NEWCAN", TStreamPacketKind::CAN, 0, 0, 0},
    {StreamDAXO3, "$DAXO3$", TStreamPacketKind::Main, 1, 1, 22},
    {StreamDX2SX, "$DX2SX$", TStreamPacketKind::Main, 0, 2, 2},
    {StreamDX2100, "$DX2100", TStreamPacketKind::SpeedSensor, 0, 0, 0},
    {StreamDAXOM, "$DAXOM$", TStreamPacketKind::Main, 8, 3, 37},
    {StreamDX2SX2, "$DX2SX2", TStreamPacketKind::Main, 0, 4, 39},
    {StreamDX2SL, "$DX2SL$", TStreamPacketKind::Main, 0, 5, 36},
    {StreamDXSX10, "$DXSX10", TStreamPacketKind::Main, 0, 6, 48},
    {StreamNEWPOS, "$NEWPOS", TStreamPacketKind::Position, 0, 0, 0},
    {StreamDAXO3i, "$DAXO3i", TStreamPacketKind::Main, 1, 1, 60},
}};

// Widths of the channel-mask fields that do not depend on the logger.
constexpr std::array<int8_t, 32> BaseWidths{1, 3, 4, 4, 2, 2, 3, 2, 2, 2, 4, 4, 2, 2, 2, 2,
                                            1, 1, 2, 2, 2, 2, 2, 2, 4, 4, 2, 3, 2, 2, 2, 2};

} // namespace

const std::array<TStreamHeader, 11> &StreamHeaders()
{
    return Headers;
}

// `p` must have 7 readable bytes. Testing the first byte alone rejects most offsets without
// running the loop.
const TStreamHeader *MatchStreamHeader(const uint8_t *p)
{
    if (p[0] != '$')
        return nullptr;
    for (const TStreamHeader &h : Headers)
        if (std::memcmp(p, h.Text, StreamHeaderLength) == 0)
            return &h;
    return nullptr;
}

// Returns null for StreamNone and for any code not in the table.
const TStreamHeader *StreamHeaderByCode(uint8_t code)
{
    for (const TStreamHeader &h : Headers)
        if (h.Code == code)
            return &h;
    return nullptr;
}

bool IsWideFieldUnitType(int32_t unitType)
{
    switch (unitType) {
    case 36:
    case 39:
    case 41:
    case 48:
    case 58:
    case 62:
        return true;
    default:
        return false;
    }
}

// Bits outside 0..31 give 0, so BaseWidths is never indexed out of range. For example, bit 12
// gives 4 for family 1 and 2 for family 0, and bit 28 with family 0 and unit type 36 gives 4.
int MainFieldWidth(int bit, uint8_t loggerFamily, int32_t unitType)
{
    if (bit < 0 || bit > 31)
        return 0;
    const bool family1or8 = loggerFamily == 1 || loggerFamily == 8;
    if (bit >= 12 && bit <= 15)
        return family1or8 ? 4 : 2;
    if (bit == 22)
        return loggerFamily == 1 ? 4 : 2;
    if (bit == 28)
        return (family1or8 || IsWideFieldUnitType(unitType)) ? 4 : 2;
    return BaseWidths[bit];
}

// These bands match the masks in SerialFieldsLength.
int SerialFieldWidth(int bit)
{
    if (bit < 8)
        return 1;
    if (bit < 24)
        return 2;
    return 4;
}

const std::array<int8_t, 32> &MainFieldWidths(const TStreamHeader &header)
{
    using TWidths = std::array<int8_t, 32>;
    // Built once, on the first call. Row 0 has no header, so it stays all zeros.
    static const std::array<TWidths, 12> tables = [] {
        std::array<TWidths, 12> t{};
        for (const TStreamHeader &h : Headers)
            for (int bit = 0; bit < 32; ++bit)
                t[h.Code][bit] = int8_t(MainFieldWidth(bit, h.LoggerFamily, h.UnitType));
        return t;
    }();
    // An out-of-range code maps to the all-zero row, so its channels add no length.
    return tables[header.Code < tables.size() ? header.Code : 0];
}

namespace
{

// For example, a serialMask of 0x01000101 gives 1 + 2 + 4 = 7 bytes.
int SerialFieldsLength(uint32_t serialMask)
{
    return std::popcount(serialMask & 0x000000FFu) + 2 * std::popcount(serialMask & 0x00FFFF00u) +
           4 * std::popcount(serialMask & 0xFF000000u);
}

// Each pass clears the lowest set bit, so the loop runs once per channel present. For example,
// channelMask 0b11 with serialMask 0 gives 17 + 2 + 1 + 3 = 23 bytes.
int MainLength(uint32_t channelMask, uint32_t serialMask, const std::array<int8_t, 32> &widths)
{
    int length = MainPacketFixedLength + 2 + SerialFieldsLength(serialMask);
    for (uint32_t bits = channelMask; bits; bits &= bits - 1)
        length += widths[std::countr_zero(bits)];
    return length;
}

} // namespace

// Works out the widths on every call instead of using the cached table, so it accepts any family
// and unit type pair.
int MainPacketLength(uint32_t channelMask, uint32_t serialMask, uint8_t loggerFamily,
                     int32_t unitType)
{
    std::array<int8_t, 32> widths;
    for (int bit = 0; bit < 32; ++bit)
        widths[bit] = int8_t(MainFieldWidth(bit, loggerFamily, unitType));
    return MainLength(channelMask, serialMask, widths);
}

// With all 32 bits set this gives 143, which is CANPacketMaxLength.
int CANPacketLength(uint32_t canMask)
{
    return 15 + 4 * std::popcount(canMask);
}

int PositionPacketLength(uint8_t count)
{
    return count > 1 ? 11 + 16 : 11;
}

// Table 0 is the MSB-first bytewise table, where entry i is the CRC of byte i. Each later table
// appends one zero byte to the one before: it shifts left 8 and folds the high byte through table
// 0.
TStreamCRC::TStreamCRC(uint16_t polynomial) : FPolynomial(polynomial)
{
    auto &t0 = FTables[0];
    for (int i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ polynomial : crc << 1);
        t0[i] = crc;
    }
    for (size_t k = 1; k < FTables.size(); ++k)
        for (int i = 0; i < 256; ++i) {
            const uint16_t prev = FTables[k - 1][i];
            FTables[k][i] = static_cast<uint16_t>((prev << 8) ^ t0[prev >> 8]);
        }
}

// The initial value is 0 and there is no final XOR. The CRC's high and low bytes fold into the
// first two data bytes, which go through t3 and t2 because three and two bytes follow them. The 0
// to 3 bytes left over go bytewise.
uint16_t TStreamCRC::Compute(const uint8_t *data, int length) const
{
    const auto &t0 = FTables[0], &t1 = FTables[1], &t2 = FTables[2], &t3 = FTables[3];
    uint16_t crc = 0;
    int i = 0;
    for (; i + 3 < length; i += 4)
        crc = static_cast<uint16_t>(t3[(crc >> 8) ^ data[i]] ^ t2[(crc & 0xFF) ^ data[i + 1]] ^
                                    t1[data[i + 2]] ^ t0[data[i + 3]]);
    for (; i < length; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ t0[(crc >> 8) ^ data[i]]);
    return crc;
}

bool TStreamCRC::Check(const uint8_t *data, int length) const
{
    if (length < 2)
        return false;
    const uint16_t sent = static_cast<uint16_t>((data[length - 2] << 8) | data[length - 1]);
    return Compute(data, length - 2) == sent;
}

TStreamFramer::TStreamFramer(uint16_t polynomial) : FCRC(polynomial) {}

// ReceiveData calls this for every batch, so the tables are rebuilt only when the polynomial
// really changes.
void TStreamFramer::SetPolynomial(uint16_t polynomial)
{
    if (polynomial != FCRC.Polynomial())
        FCRC = TStreamCRC(polynomial);
}

// Compacting first lets the insert reuse the freed space. Either step may invalidate pointers
// handed out before.
void TStreamFramer::Append(const uint8_t *data, qsizetype count)
{
    if (count <= 0)
        return;
    Compact();
    FBuffer.insert(FBuffer.end(), data, data + count);
}

void TStreamFramer::Clear()
{
    FBuffer.clear();
    FStart = 0;
}

void TStreamFramer::Compact()
{
    // Dropping the consumed front only once it outweighs the rest keeps the copying linear.
    if (FStart == 0)
        return;
    if (FStart == FBuffer.size()) {
        FBuffer.clear();
        FStart = 0;
    } else if (FStart >= FBuffer.size() - FStart) {
        FBuffer.erase(FBuffer.begin(), FBuffer.begin() + qsizetype(FStart));
        FStart = 0;
    }
}

bool TStreamFramer::Next(TStreamPacket &packet)
{
    const uint8_t *base = FBuffer.data();
    const size_t size = FBuffer.size();
    size_t i = FStart;
    while (i < size) {
        const void *dollar = std::memchr(base + i, '$', size - i);
        if (!dollar) {
            i = size;
            break;
        }
        i = size_t(static_cast<const uint8_t *>(dollar) - base);
        const size_t available = size - i;
        // FStart stops at this '$', so after the next Append the partial header is matched again.
        if (available < size_t(StreamHeaderLength))
            break; // may be the start of a header: wait for the rest
        const TStreamHeader *header = MatchStreamHeader(base + i);
        if (!header) {
            ++i;
            continue;
        }
        const uint8_t *p = base + i;
        int length = 0;
        switch (header->Kind) {
        case TStreamPacketKind::Main:
            // The two masks sit in bytes 8 to 15, so 16 bytes are needed. While they are missing,
            // length stays 0 and the loop waits.
            if (available < size_t(MainPacketFixedLength - 1))
                break;
            length = MainLength(ReadBigEndian(p + 8, 4), ReadBigEndian(p + 12, 4),
                                MainFieldWidths(*header));
            break;
        case TStreamPacketKind::CAN:
            // The CAN mask needs bytes 8 to 11. A position packet needs only its count byte at
            // offset 8.
            if (available < 12)
                break;
            length = CANPacketLength(ReadBigEndian(p + 8, 4));
            break;
        case TStreamPacketKind::Position:
            if (available < 9)
                break;
            length = PositionPacketLength(p[8]);
            break;
        case TStreamPacketKind::SpeedSensor:
            // The header plus one byte; its CRC is not checked.
            length = StreamHeaderLength + 1;
            break;
        }
        if (length == 0 || available < size_t(length))
            break; // the packet has not fully arrived
        packet.Header = header;
        packet.Data = p;
        packet.Length = length;
        packet.CRCGood = header->Kind == TStreamPacketKind::SpeedSensor || FCRC.Check(p, length);
        // A bad CRC resumes the search one byte later, so a following packet that the damaged
        // length overlapped is still found.
        FStart = packet.CRCGood ? i + size_t(length) : i + 1;
        return true;
    }
    // Bytes already scanned are not scanned again. If no '$' was found, everything counts as
    // consumed.
    FStart = i;
    return false;
}
