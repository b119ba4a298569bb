/*
 * Builds the bytes the simulated logger serves from its RAM and card. SimRamSampleAt makes sample
 * r from r alone, SimRamRecord packs one sample into the fields the log and CAN masks select, and
 * SimRamImage strings records 0 to n-1 together. Any record's values can therefore be rebuilt from
 * its index, and for fixed masks every record has the same length. Every multi-byte field is
 * written most significant byte first.
 */
#include "RamCardSim.h"

namespace
{
void Put(QByteArray &out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

uint32_t SignMagnitude(int32_t value)
{
    // Negative values set the top bit over their magnitude, so -123456 becomes 0x8001E240.
    // Negating in 64 bits keeps the most negative value from overflowing.
    return value < 0 ? (0x80000000u | uint32_t(-int64_t(value))) : uint32_t(value);
}
} // namespace

TSimRamSample SimRamSampleAt(int r)
{
    TSimRamSample s;
    s.Satellites = uint8_t(5 + r % 9);
    s.DGPS = r % 3 == 0;
    // Starts at 12:34:05.00 in hundredths of the day and steps 5 per record, wrapping at 8640000.
    s.TimeHundredths = uint32_t(12 * 360000 + 34 * 6000 + 5 * 100 + r * 5) % 8640000u;
    s.Latitude = 5212345678 / 100 + r; // 52 deg 12.34567 min north, then creeping
    s.Longitude = -(123456 + r * 7);   // 1.23456 min, negative
    s.SpeedHundredthKnots = uint16_t(2700 + (r * 13) % 1000);
    s.HeadingHundredths = uint16_t((r * 271) % 36000);
    s.HeightCm = (r % 2 == 0) ? 12345 + r : -100 - r;
    s.VerticalCmPerS = int16_t((r % 5) * 10 - 20);
    s.LongAcc100 = int16_t(-50 + r % 100);
    s.LatAcc100 = int16_t(75 - r % 150);
    s.GlonassSats = uint8_t(r % 8);
    s.GPSSats = uint8_t(4 + r % 6);
    s.YawRaw = uint16_t(30000 + r);
    s.LatAccYawRaw = uint16_t(40000 - r);
    s.EventTime = uint16_t(r * 3);
    for (int k = 0; k < 32; ++k) {
        s.CANExponent[size_t(k)] = int8_t(k % 4 - 1);
        // Exponents cycle -1, 0, 1, 2 across slots, and mantissas alternate sign from slot to
        // slot.
        s.CANMantissa[size_t(k)] = (k % 2 ? -1 : 1) * (12345 + r * 10 + k);
    }
    return s;
}

QByteArray SimRamRecord(uint32_t logMask, uint32_t canMask, const TSimRamSample &s)
{
    QByteArray out;
    auto has = [logMask](int bit) { return (logMask & (1u << bit)) != 0; };
    // Fields follow bit order. A mask of 0x7 gives 1 + 3 + 4 = 8 bytes per record, and bits 22 to
    // 27 and 29 to 31 add nothing.
    if (has(0))
        out.append(char((s.DGPS ? 0x80 : 0) | (s.Satellites & 0x7F)));
    if (has(1))
        Put(out, s.TimeHundredths, 3);
    if (has(2))
        Put(out, SignMagnitude(s.Latitude), 4);
    if (has(3))
        Put(out, SignMagnitude(s.Longitude), 4);
    if (has(4))
        Put(out, s.SpeedHundredthKnots, 2);
    if (has(5))
        Put(out, s.HeadingHundredths, 2);
    if (has(6))
        Put(out, uint32_t(s.HeightCm) & 0xFFFFFF, 3);
    if (has(7))
        Put(out, uint16_t(s.VerticalCmPerS), 2);
    if (has(8))
        Put(out, uint16_t(s.LongAcc100), 2);
    if (has(9))
        Put(out, uint16_t(s.LatAcc100), 2);
    // Bits 10 to 15 and 20 to 21 fill their width with fixed patterns rather than sample values.
    for (int bit : {10, 11})
        if (has(bit))
            Put(out, 0xA5A5A5A5u, 4);
    for (int bit : {12, 13, 14, 15})
        if (has(bit))
            Put(out, 0x5A5Au, 2);
    if (has(16))
        out.append(char(s.GlonassSats));
    if (has(17))
        out.append(char(s.GPSSats));
    if (has(18))
        Put(out, s.YawRaw, 2);
    if (has(19))
        Put(out, s.LatAccYawRaw, 2);
    for (int bit : {20, 21})
        if (has(bit))
            Put(out, 0x1234u, 2);
    if (has(28))
        Put(out, s.EventTime, 2);
    for (int k = 0; k < 32; ++k) {
        if (!(canMask & (1u << k)))
            continue;
        out.append(char(s.CANExponent[size_t(k)]));
        // Each selected CAN slot, lowest bit first, gives its exponent byte and then the low 24
        // bits of its two's-complement mantissa.
        Put(out, uint32_t(s.CANMantissa[size_t(k)]) & 0xFFFFFF, 3);
    }
    return out;
}

QByteArray SimRamImage(uint32_t logMask, uint32_t canMask, int records)
{
    QByteArray image;
    // Zero or negative counts give an empty image.
    for (int r = 0; r < records; ++r)
        image.append(SimRamRecord(logMask, canMask, SimRamSampleAt(r)));
    return image;
}

QByteArray TSimCardInfo::Bytes() const
{
    // The texts are cut or space-padded to 41 and 9 bytes. With the fixed-width numbers after
    // them, the reply is always 72 bytes, and byte 70 lands at its number.
    QByteArray out = Text1.left(41).leftJustified(41, ' ');
    out.append(Text2.left(9).leftJustified(9, ' '));
    Put(out, BytesPerSector, 2);
    Put(out, BufferSize, 2);
    Put(out, BPBAddress, 4);
    Put(out, RootDirSectors, 2);
    Put(out, RootDirSector, 2);
    Put(out, FirstDataSector, 2);
    out.append(char(SectorsPerCluster));
    Put(out, DataSectors, 2);
    Put(out, Clusters, 2);
    out.append(char(Bytes70));
    out.append(char(Bytes71));
    out.append(char(Bytes72));
    return out;
}
