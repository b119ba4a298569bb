// Framing of the live stream: the table CRC against the reference CRC-16, and the framer's
// promises: a packet comes out only whole, never past the bytes received, whatever the chunking;
// garbage, a start in mid-packet and damaged packets cost nothing beyond themselves.
#include <gtest/gtest.h>

#include <QByteArray>

#include <random>
#include <vector>

#include "PacketBuilder.h"
#include "core/numeric/MathsFunctions.h"
#include "link/StreamPackets.h"

namespace
{

// A family-0 main packet with satellites, time and velocity (1 + 3 + 2 bytes of fields).
QByteArray MainPacket(uint32_t hundredths, uint16_t polynomial = 0x1021)
{
    return TPacketBuilder::Main("$DAXOII", 0x13)
        .Put(9, 1)
        .Put(hundredths, 3)
        .Put(0x1000, 2)
        .Done(polynomial);
}

QByteArray CANPacket(uint32_t mask, uint16_t polynomial = 0x1021)
{
    TPacketBuilder b = TPacketBuilder::CAN(mask);
    for (int i = 0; i < std::popcount(mask); ++i)
        b.Put(0x01000000u | uint32_t(i + 1), 4);
    return b.Done(polynomial);
}

struct Framed {
    uint8_t code;
    int length;
    bool good;
    bool operator==(const Framed &) const = default;
};

std::vector<Framed> FrameInChunks(const QByteArray &stream, int chunk)
{
    TStreamFramer framer(0x1021);
    std::vector<Framed> out;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        const qsizetype n = std::min<qsizetype>(chunk, stream.size() - at);
        framer.Append(reinterpret_cast<const uint8_t *>(stream.constData()) + at, n);
        TStreamPacket p;
        while (framer.Next(p)) {
            // Every byte handed out lies inside what was appended so far.
            EXPECT_LE(p.Length, at + n);
            out.push_back({p.Header->Code, p.Length, p.CRCGood});
        }
    }
    return out;
}

} // namespace

TEST(StreamFramer, TableCRCMatchesTheReferenceForBothPolynomials)
{
    const QByteArray check("123456789");
    EXPECT_EQ(TStreamCRC(0x1021).Compute(reinterpret_cast<const uint8_t *>(check.constData()), 9),
              0x31C3);
    std::mt19937 random(7);
    std::vector<uint8_t> data(300);
    for (auto &b : data)
        b = uint8_t(random());
    for (uint16_t poly : {uint16_t(0x1021), uint16_t(0x8005)}) {
        const TStreamCRC crc(poly);
        for (int length : {0, 1, 2, 17, 179, 300})
            EXPECT_EQ(crc.Compute(data.data(), length),
                      TMathsFunctions::CRC16(data.data(), length, poly))
                << std::hex << poly << " " << length;
    }
}

TEST(StreamFramer, PacketsComeOutWholeWhateverTheChunking)
{
    const QByteArray stream = MainPacket(100) + CANPacket(0x5) + QByteArray("$DX2100") +
                              QByteArray(1, '\0') + MainPacket(105) + CANPacket(0);
    const std::vector<Framed> expected{{StreamDAXOII, 25, true},
                                       {StreamNEWCAN, 23, true},
                                       {StreamDX2100, 8, true},
                                       {StreamDAXOII, 25, true},
                                       {StreamNEWCAN, 15, true}};
    for (int chunk : {1, 2, 3, 7, 16, 24, 25, 26, 1000})
        EXPECT_EQ(FrameInChunks(stream, chunk), expected) << "chunk " << chunk;
}

TEST(StreamFramer, ResynchronisesAfterGarbageAndAMidPacketStart)
{
    const QByteArray main = MainPacket(100);
    struct Case {
        const char *name;
        QByteArray stream;
    };
    const Case cases[] = {
        // Starts inside a packet whose tail even holds a '$'.
        {"mid-packet", main.mid(5) + CANPacket(1) + MainPacket(105)},
        {"garbage", QByteArray("\x01$DAX\xff$$$NEWCA\x00", 15) + CANPacket(1) + MainPacket(105)},
        // A header split across the garbage of a 7-byte grouping is found at any offset.
        {"odd offset", QByteArray("abc") + CANPacket(1) + QByteArray("xy") + MainPacket(105)},
    };
    for (const Case &c : cases)
        for (int chunk : {1, 5, 4096}) {
            const auto got = FrameInChunks(c.stream, chunk);
            ASSERT_EQ(got.size(), 2u) << c.name << " chunk " << chunk;
            EXPECT_EQ(got[0], (Framed{StreamNEWCAN, 19, true})) << c.name;
            EXPECT_EQ(got[1], (Framed{StreamDAXOII, 25, true})) << c.name;
        }
}

TEST(StreamFramer, DamagedPacketIsReportedAndTheNextOneStillFound)
{
    QByteArray badCRC = MainPacket(100);
    badCRC[badCRC.size() - 2] = char(badCRC.at(badCRC.size() - 2) ^ 0x01); // high byte only
    QByteArray dropped = MainPacket(100);
    dropped.remove(18, 1); // one byte lost: the packet reaches into the next one
    for (const QByteArray &damaged : {badCRC, dropped}) {
        const auto got = FrameInChunks(damaged + CANPacket(3) + MainPacket(105), 3);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].code, StreamDAXOII);
        EXPECT_FALSE(got[0].good);
        EXPECT_EQ(got[1], (Framed{StreamNEWCAN, 23, true}));
        EXPECT_EQ(got[2], (Framed{StreamDAXOII, 25, true}));
    }
}

TEST(StreamFramer, IncompletePacketWaitsAndPolynomialIsTheEditions)
{
    // A packet checked with the other edition's polynomial fails; with its own it passes.
    const QByteArray alt = MainPacket(100, 0x8005);
    EXPECT_FALSE(FrameInChunks(alt, 4096).at(0).good);
    TStreamFramer framer(0x8005);
    framer.Append(reinterpret_cast<const uint8_t *>(alt.constData()), alt.size() - 1);
    TStreamPacket p;
    EXPECT_FALSE(framer.Next(p));
    EXPECT_EQ(framer.Pending(), alt.size() - 1);
    framer.Append(reinterpret_cast<const uint8_t *>(alt.constData()) + alt.size() - 1, 1);
    ASSERT_TRUE(framer.Next(p));
    EXPECT_TRUE(p.CRCGood);
    EXPECT_EQ(framer.Pending(), 0);
}
