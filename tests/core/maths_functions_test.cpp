#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MathsFunctions.h"

namespace
{

std::vector<uint8_t> Bytes(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Check values of the published CRC-16 variants that share this register layout (MSB first,
// initial value 0, no reflection, no final XOR): XMODEM, UMTS and T10-DIF.
TEST(MathsFunctionsCRC16, MatchesPublishedCheckValues)
{
    struct Case {
        const char *text;
        uint16_t polynomial;
        uint16_t expected;
    };
    const Case cases[] = {
        {"123456789", 0x1021, 0x31C3}, {"123456789", 0x8005, 0xFEE8}, {"123456789", 0x8BB7, 0xD0DB},
        {"", 0x1021, 0x0000},          {"", 0x8005, 0x0000},
    };
    for (const Case &c : cases) {
        const auto data = Bytes(c.text);
        EXPECT_EQ(TMathsFunctions::CRC16(data.data(), int(data.size()), c.polynomial), c.expected)
            << '"' << c.text << "\" polynomial " << std::hex << c.polynomial;
    }
}

TEST(MathsFunctionsCRC16, CoversOnlyTheFirstLengthBytesAndToleratesNoData)
{
    const auto data = Bytes("123456789XYZ");
    EXPECT_EQ(TMathsFunctions::CRC16(data.data(), 9, 0x1021), 0x31C3);
    EXPECT_EQ(TMathsFunctions::CRC16(nullptr, 5, 0x1021), 0);
    EXPECT_EQ(TMathsFunctions::CRC16(data.data(), -3, 0x1021), 0);
}

// A frame followed by its own CRC, high byte first, leaves a zero register: the property the
// receivers of the link layer rely on, and a check that the bytes are fed in the right order.
TEST(MathsFunctionsCRC16, FrameWithItsCRCAppendedHasZeroRemainder)
{
    for (uint16_t polynomial : {uint16_t(0x1021), uint16_t(0x8005)}) {
        auto frame = Bytes("$DAXO\x01\x02\xff\x80");
        const uint16_t crc = TMathsFunctions::CRC16(frame.data(), int(frame.size()), polynomial);
        frame.push_back(uint8_t(crc >> 8));
        frame.push_back(uint8_t(crc & 0xff));
        EXPECT_EQ(TMathsFunctions::CRC16(frame.data(), int(frame.size()), polynomial), 0);
    }
}

} // namespace
