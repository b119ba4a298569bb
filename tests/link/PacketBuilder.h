#pragma once
// Live-stream packets written out field by field for tests, independently of the simulated
// logger's encoder, with the CRC from the reference CRC-16.
#include <QByteArray>

#include <cstdint>
#include <cstring>

#include "core/numeric/MathsFunctions.h"

class TPacketBuilder
{
public:
    // Header, the ignored byte, both masks and the ignored byte after them.
    static TPacketBuilder Main(const char *header, uint32_t mask, uint32_t serialMask = 0)
    {
        TPacketBuilder b(header);
        b.Put(mask, 4).Put(serialMask, 4).Put(0, 1);
        return b;
    }
    static TPacketBuilder CAN(uint32_t mask)
    {
        TPacketBuilder b("$NEWCAN");
        b.Put(mask, 4).Put(0, 1);
        return b;
    }
    static TPacketBuilder Position(uint8_t count)
    {
        TPacketBuilder b("$NEWPOS");
        b.Put(count, 1);
        return b;
    }

    // A big-endian field of `width` bytes.
    TPacketBuilder &Put(uint32_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i)
            FBytes.append(char((value >> (8 * i)) & 0xFF));
        return *this;
    }
    TPacketBuilder &PutDoubleLE(double value)
    {
        uint64_t bits;
        static_assert(sizeof bits == sizeof value);
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i)
            FBytes.append(char((bits >> (8 * i)) & 0xFF));
        return *this;
    }

    QByteArray Done(uint16_t polynomial = 0x1021) const
    {
        QByteArray out = FBytes;
        const uint16_t crc = TMathsFunctions::CRC16(
            reinterpret_cast<const uint8_t *>(out.constData()), int(out.size()), polynomial);
        out.append(char(crc >> 8));
        out.append(char(crc & 0xFF));
        return out;
    }

private:
    explicit TPacketBuilder(const char *header) : FBytes(header, 7) { FBytes.append('\0'); }
    QByteArray FBytes;
};
