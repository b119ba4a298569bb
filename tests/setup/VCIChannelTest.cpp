// Vehicle CAN channel definitions: the parameter words they travel in, and the bits they cover.
#include "setup/VCIChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace
{
// The cells of data byte b's bits k (most significant on the left after its separator).
int Cell(int byte, int bit)
{
    return 9 * byte + 8 - bit;
}

std::vector<int> Sorted(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}
} // namespace

TEST(VCIChannel, SignalsCoverTheirBitsInEitherByteOrder)
{
    // Intel from bit 4 of byte 1: bits 4..7 of byte 1, bits 0..3 of byte 2.
    std::vector<int> intel;
    for (int k = 4; k < 8; ++k)
        intel.push_back(Cell(1, k));
    for (int k = 0; k < 4; ++k)
        intel.push_back(Cell(2, k));
    EXPECT_EQ(Sorted(VCISignalCells(12, 8, true)), Sorted(intel));

    // Motorola from bit 0 (byte 7): all of bytes 7 and 6.
    std::vector<int> motorola;
    for (int byte : {6, 7})
        for (int k = 0; k < 8; ++k)
            motorola.push_back(Cell(byte, k));
    EXPECT_EQ(Sorted(VCISignalCells(0, 16, false)), Sorted(motorola));

    // Whole message either way; separators never drawn.
    for (bool isIntel : {true, false}) {
        const auto all = VCISignalCells(0, 64, isIntel);
        EXPECT_EQ(all.size(), 64u);
        for (int c : all)
            EXPECT_FALSE(IsVCISeparatorCell(c)) << c;
    }
    EXPECT_TRUE(VCISignalCells(60, 8, true).empty());
}

TEST(VCIChannel, SignalChecksFollowTheFormat)
{
    struct Case {
        int Start, Length;
        TVCIFormat Format;
        TVCISignalCheck Expected;
    };
    const Case cases[] = {
        {0, 64, TVCIFormat::Float64, TVCISignalCheck::Fits},
        {0, 40, TVCIFormat::Unsigned, TVCISignalCheck::TooLong},
        {0, 32, TVCIFormat::Float32, TVCISignalCheck::Fits},
        {40, 32, TVCIFormat::Float32, TVCISignalCheck::TooLarge},
        {63, 2, TVCIFormat::Unsigned, TVCISignalCheck::TooLarge},
        {10, 0, TVCIFormat::Signed, TVCISignalCheck::Nothing},
        // Starts and lengths as a signal file gives them: before bit 0, or far past the end.
        {-8, 16, TVCIFormat::Unsigned, TVCISignalCheck::TooLarge},
        {INT_MAX, 16, TVCIFormat::Unsigned, TVCISignalCheck::TooLarge},
        {0, -8, TVCIFormat::Unsigned, TVCISignalCheck::TooLarge},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckVCISignal(c.Start, c.Length, c.Format), c.Expected)
            << c.Start << "+" << c.Length;
}

TEST(VCIChannel, DefinitionsRoundTripThroughTheParameterWords)
{
    TVCIChannel c;
    c.Identifier = 0x18FEF100;
    c.Start = 8;
    c.Length = 16;
    c.Intel = true;
    c.Format = TVCIFormat::Signed;
    c.DLC = 8;
    c.Extended = true;
    std::array<int16_t, 5> params{0, 0, 0, 0, 77};
    EncodeVCIChannel(c, true, params);
    EXPECT_EQ(uint16_t(params[0]), 0xF100);
    EXPECT_EQ(uint16_t(params[1]), 0x18FE);
    EXPECT_EQ(uint16_t(params[2]), 0x1008);
    EXPECT_EQ(uint16_t(params[3]), 0x88C0);
    EXPECT_EQ(params[4], 77) << "parameter 5 is not the definition's";
    const TVCIChannel back = DecodeVCIChannel(params);
    EXPECT_EQ(back.Identifier, c.Identifier);
    EXPECT_EQ(back.Start, 8);
    EXPECT_EQ(back.Length, 16);
    EXPECT_TRUE(back.Intel);
    EXPECT_EQ(back.Format, TVCIFormat::Signed);
    EXPECT_EQ(back.DLC, 8);
    EXPECT_TRUE(back.Extended);

    // A module of its own keeps word 4's high byte clear.
    EncodeVCIChannel(c, false, params);
    EXPECT_EQ(uint16_t(params[3]), 0x00C0);

    // Pseudo signed wins over the float bits, 32-bit float over 64-bit.
    const struct {
        uint16_t Word4;
        TVCIFormat Format;
    } formats[] = {{0x08 | 0x10, TVCIFormat::PseudoSigned},
                   {0x30, TVCIFormat::Float32},
                   {0x60, TVCIFormat::Float64},
                   {0x40, TVCIFormat::Signed},
                   {0x80, TVCIFormat::Unsigned}};
    for (const auto &f : formats) {
        std::array<int16_t, 5> p{};
        p[3] = int16_t(f.Word4);
        EXPECT_EQ(DecodeVCIChannel(p).Format, f.Format) << f.Word4;
    }
}

TEST(VCIChannel, IdentifierFieldReadsOnlyHexadecimal)
{
    EXPECT_EQ(ParseVCIIdentifier(QStringLiteral("18FEF100")), 0x18FEF100u);
    EXPECT_EQ(ParseVCIIdentifier(QStringLiteral("7ff")), 0x7FFu);
    EXPECT_FALSE(ParseVCIIdentifier(QString()));
    EXPECT_FALSE(ParseVCIIdentifier(QStringLiteral("123456789")));
    EXPECT_FALSE(ParseVCIIdentifier(QStringLiteral("+12")));
    EXPECT_FALSE(ParseVCIIdentifier(QStringLiteral("12 ")));
}

TEST(VCIChannel, SignalFileIdentifierReadsOnlyAsADecimalCanIdentifier)
{
    struct Case {
        const char *Text;
        std::optional<uint32_t> Expected;
    };
    const Case cases[] = {
        {"256", 256u},
        {"419361024", 0x18FEF100u},
        {"2566844672", 0x98FEF100u}, // bit 31: an extended identifier
        {"0x18FEF100", std::nullopt},
        {"18FEF100", std::nullopt},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"4294967296", std::nullopt},
        {"99999999999999999999", std::nullopt},
        // Bits 29 and 30 belong to no identifier: taking them off would name another message.
        {"3221225472", std::nullopt},
        {"536870912", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadSignalFileIdentifier(QLatin1String(c.Text)), c.Expected) << c.Text;
}
