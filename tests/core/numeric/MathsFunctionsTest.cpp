/*
 * Unit tests fix the expected behaviour of the TMathsFunctions checksum, time, byte, hex and text
 * helpers. Most tests are table-driven: a local Case struct lists inputs and expected outputs, and
 * a loop feeds each row to the function under test, adding the row's input to any failure message.
 * Rows that produce or read decimal text construct a TDecimalSeparatorScope first, so
 * separator-dependent results are checked under both '.' and ','. Two helpers in the anonymous
 * namespace build byte vectors from strings and pack a mantissa and exponent into one 32-bit word.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include <cstring>
#include <string>
#include <vector>

#include "core/numeric/MathsFunctions.h"
#include "platform/NumberFormat.h"

namespace
{

// Copies each character as one byte with no terminator, so "" gives a zero-length buffer and the
// length passed to CRC16 equals the text length.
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
    // The empty rows require a result of 0, which is what an initial register of 0 gives when no
    // bytes are shifted in.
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
    // Length 9 stops before "XYZ", so the result must equal the plain check value 0x31C3 for
    // "123456789".
    EXPECT_EQ(TMathsFunctions::CRC16(data.data(), 9, 0x1021), 0x31C3);
    // A null pointer and a negative length must both give 0, the same result as the empty input
    // above.
    EXPECT_EQ(TMathsFunctions::CRC16(nullptr, 5, 0x1021), 0);
    EXPECT_EQ(TMathsFunctions::CRC16(data.data(), -3, 0x1021), 0);
}

// A frame followed by its own CRC, high byte first, leaves a zero register: the property the
// receivers of the link layer rely on, and a check that the bytes are fed in the right order.
TEST(MathsFunctionsCRC16, FrameWithItsCRCAppendedHasZeroRemainder)
{
    // Running both polynomials checks that the zero-remainder property holds whichever generator
    // is chosen.
    for (uint16_t polynomial : {uint16_t(0x1021), uint16_t(0x8005)}) {
        auto frame = Bytes("$DAXO\x01\x02\xff\x80");
        const uint16_t crc = TMathsFunctions::CRC16(frame.data(), int(frame.size()), polynomial);
        frame.push_back(uint8_t(crc >> 8));
        frame.push_back(uint8_t(crc & 0xff));
        EXPECT_EQ(TMathsFunctions::CRC16(frame.data(), int(frame.size()), polynomial), 0);
    }
}

TEST(MathsFunctionsTime, HHMMSSToSecondsSplitsTheDigitsByPosition)
{
    struct Case {
        double time;
        double seconds;
    };
    // Digits are split by position; 123456.78 gives 12 h, 34 min and 56.78 s, so 12*3600 + 34*60 +
    // 56.78 = 45296.78.
    const Case cases[] = {
        {123456.78, 45296.78}, // 12 h 34 min 56.78 s
        {5.5, 5.5},            // seconds only
        {10203.4, 3723.4},     // one hour digit: 1 h 02 min 03.4 s
        {3000.0, 1800.0},      // minutes and seconds, no hours
        {235959.99, 86399.99},
        {0.0, 0.0},
        {0.004, 0.0}, // the text has two decimals, so thousandths are lost
    };
    for (const Case &c : cases)
        EXPECT_NEAR(TMathsFunctions::HHMMSSToSeconds(c.time), c.seconds, 1e-9) << c.time;
    // NaN and infinity must come back as NaN rather than as a finite number of seconds.
    EXPECT_TRUE(std::isnan(TMathsFunctions::HHMMSSToSeconds(std::nan(""))));
    EXPECT_TRUE(
        std::isnan(TMathsFunctions::HHMMSSToSeconds(std::numeric_limits<double>::infinity())));
}

TEST(MathsFunctionsBytes, CopyBytesTakesTheCountModulo256)
{
    struct Case {
        int count;
        int copied;
    };
    // Positive counts wrap at 256, so 300 copies 300 - 256 = 44 bytes, but negative counts copy
    // nothing even when their low byte is non-zero.
    const Case cases[] = {{0, 0},    {3, 3},  {256, 0}, {259, 3},
                          {300, 44}, {-1, 0}, {-253, 0}}; // -253 has the low byte 3
    // The first 255 source bytes are 1..255 and so non-zero, which makes any copied prefix visible
    // against the zero-filled destination.
    std::array<uint8_t, 300> source;
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);
    for (const Case &c : cases) {
        std::array<uint8_t, 300> dest{};
        TMathsFunctions::CopyBytes(dest.data(), source.data(), c.count);
        // ASSERT ends the whole test at the first wrong byte instead of reporting up to 300
        // failures for one count.
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(dest[i], i < c.copied ? source[i] : 0)
                << "count " << c.count << " byte " << i;
    }
}

TEST(MathsFunctionsBytes, HexToBytesIsLeastSignificantByteFirst)
{
    struct Case {
        const char *text;
        int count;
        bool ok;
        std::array<uint8_t, 4> bytes; // 0xEE marks a byte that must stay untouched
    };
    // Count must be 1 to 4 and the digits must fit in 32 bits. "1A2B" with count 2 writes 0x2B and
    // then 0x1A, count 4 zero-fills the upper bytes, and leading zeros as in "0001A2B" are
    // accepted. Every failing row expects all four bytes to still be 0xEE, so nothing may be
    // written on failure.
    const Case cases[] = {
        {"1A2B", 2, true, {0x2B, 0x1A, 0xEE, 0xEE}},
        {"1a2b", 4, true, {0x2B, 0x1A, 0x00, 0x00}},
        {"DEADBEEF", 4, true, {0xEF, 0xBE, 0xAD, 0xDE}},
        {"DEADBEEF", 1, true, {0xEF, 0xEE, 0xEE, 0xEE}}, // the high bytes are dropped
        {"7", 3, true, {0x07, 0x00, 0x00, 0xEE}},
        {"0001A2B", 2, true, {0x2B, 0x1A, 0xEE, 0xEE}},
        {"1A2B", 0, false, {0xEE, 0xEE, 0xEE, 0xEE}},
        {"1A2B", 5, false, {0xEE, 0xEE, 0xEE, 0xEE}},
        {"", 2, false, {0xEE, 0xEE, 0xEE, 0xEE}},
        {"1G", 2, false, {0xEE, 0xEE, 0xEE, 0xEE}},
        {"0x1A", 2, false, {0xEE, 0xEE, 0xEE, 0xEE}},
        {" 1A", 2, false, {0xEE, 0xEE, 0xEE, 0xEE}},
        {"123456789", 4, false, {0xEE, 0xEE, 0xEE, 0xEE}}, // beyond 32 bits
    };
    for (const Case &c : cases) {
        std::array<uint8_t, 4> bytes;
        // Pre-filling with 0xEE exposes any write beyond count and any write made before a
        // failure.
        bytes.fill(0xEE);
        EXPECT_EQ(TMathsFunctions::HexToBytes(QString::fromLatin1(c.text), c.count, bytes.data()),
                  c.ok)
            << c.text << " count " << c.count;
        EXPECT_EQ(bytes, c.bytes) << c.text << " count " << c.count;
    }
}

TEST(MathsFunctionsText, SplitStringSkipsEmptyPartsAndRejectsTooMany)
{
    struct Case {
        const char *text;
        const char *delimiter;
        int maxParts;
        int result;
        QStringList parts;
    };
    // maxParts 0 means no limit. A text with more non-empty parts than maxParts returns 0 but
    // still stores the first maxParts, so "x y  z" with limit 2 keeps x and y.
    const Case cases[] = {
        {"a,,b,", ",", 0, 2, {"a", "b"}},
        {"a,,b,", ",", 1, 0, {"a"}}, // b is beyond the limit and not stored
        {"a,,b,", ",", 2, 2, {"a", "b"}},
        {",,,", ",", 0, 0, {}},
        {"", ",", 0, 0, {}},
        {"single", ",", 1, 1, {"single"}},
        {"$GPRMC::12::A::", "::", 0, 3, {"$GPRMC", "12", "A"}},
        {"x y  z", " ", 3, 3, {"x", "y", "z"}},
        {"x y  z", " ", 2, 0, {"x", "y"}},
        {"a,b", "", 0, 1, {"a,b"}},
    };
    for (const Case &c : cases) {
        // The stale entry checks that the list is cleared before parts are added.
        QStringList parts{QStringLiteral("stale")};
        EXPECT_EQ(TMathsFunctions::SplitString(QString::fromLatin1(c.text),
                                               QString::fromLatin1(c.delimiter), c.maxParts, parts),
                  c.result)
            << c.text << " max " << c.maxParts;
        EXPECT_EQ(parts, c.parts) << c.text << " max " << c.maxParts;
    }
}

uint32_t Packed(int32_t mantissa, int8_t exponent)
{
    // The exponent takes the top byte and the low 24 bits hold the two's-complement mantissa. For
    // example, -7 with exponent 3 packs to 0x03FFFFF9, and -8388608 with -128 packs to 0x80800000,
    // whose bit 23 must be sign-extended when unpacked.
    return (uint32_t(uint8_t(exponent)) << 24) | (uint32_t(mantissa) & 0xFFFFFF);
}

TEST(MathsFunctionsText, FormatPackedFloatWritesSignedMantissaAndExponent)
{
    struct Case {
        int32_t mantissa;
        int8_t exponent;
        char separator;
        const char *text;
    };
    // The mantissa's digits are written with the separator after the first digit, and the exponent
    // is printed as given, with + when it is positive and no sign when it is 0; 10 with exponent 1
    // gives +1.0E+1.
    const Case cases[] = {
        {12345, -2, '.', "+1.2345E-2"},          {7, 0, '.', "+7E0"},     {-7, 3, '.', "-7E+3"},
        {-12345, 5, '.', "-1.2345E+5"},          {10, 1, '.', "+1.0E+1"}, {0, 0, '.', "+0E0"},
        {8388607, 127, '.', "+8.388607E+127"},   // largest mantissa and exponent
        {-8388608, -128, '.', "-8.388608E-128"}, // smallest: the sign bits must extend
        {12345, -2, ',', "+1,2345E-2"},
    };
    for (const Case &c : cases) {
        // The scope object keeps the row's separator in force while FormatPackedFloat runs.
        TDecimalSeparatorScope scope(c.separator);
        EXPECT_EQ(TMathsFunctions::FormatPackedFloat(Packed(c.mantissa, c.exponent)),
                  QString::fromLatin1(c.text))
            << c.mantissa << "E" << int(c.exponent);
    }
}

TEST(MathsFunctionsText, IsNumberFollowsTheDecimalSeparator)
{
    struct Case {
        const char *text;
        char separator;
        int expected; // 1 true, 0 false, -1 the zero result
    };
    const Case cases[] = {
        {"12.5", '.', 1}, {"-3", '.', 1},  {"1E3", '.', 1},  {"0", '.', -1},  {"0.000", '.', -1},
        {"-0", '.', -1},  {"", '.', 0},    {"abc", '.', 0},  {"1,5", '.', 0}, {"1.5x", '.', 0},
        {"1,5", ',', 1},  {"1.5", ',', 0}, {"0,0", ',', -1},
    };
    for (const Case &c : cases) {
        TDecimalSeparatorScope scope(c.separator);
        for (bool zeroResult : {false, true}) {
            // Rows marked -1 hold a zero value, and IsNumber must return the zeroResult argument
            // itself; for every other row the answer must not depend on zeroResult.
            const bool expected = c.expected < 0 ? zeroResult : c.expected == 1;
            EXPECT_EQ(TMathsFunctions::IsNumber(QString::fromLatin1(c.text), zeroResult), expected)
                << '"' << c.text << "\" separator " << c.separator << " zero " << zeroResult;
        }
    }
}

} // namespace
