/*
 * Implements the static helpers declared for TMathsFunctions and defines the global MathsFunctions
 * pointer, which stays null until the main window creates the instance. The helpers are a bitwise
 * CRC-16, a conversion of an hhmmss.ss number to seconds that works on its fixed two-decimal text,
 * a byte copy whose count is cut to one byte, hexadecimal parsing into little-endian bytes, and a
 * delimiter split that drops empty parts.
 */
#include "core/MathsFunctions.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

TMathsFunctions *MathsFunctions = nullptr;

TMathsFunctions::TMathsFunctions() = default;
TMathsFunctions::~TMathsFunctions() = default;

uint16_t TMathsFunctions::CRC16(const uint8_t *data, int length, uint16_t polynomial)
{
    uint16_t crc = 0;
    // A null pointer gives 0 whatever the length. A length of 0 or less skips the loop and also
    // gives 0.
    if (!data)
        return crc;
    for (int i = 0; i < length; ++i) {
        // Each byte is XORed into the top eight bits of the register. The eight shifts that follow
        // then divide it by the polynomial one bit at a time.
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            if (crc & 0x8000)
                crc = static_cast<uint16_t>((crc << 1) ^ polynomial);
            else
                crc = static_cast<uint16_t>(crc << 1);
        }
    }
    return crc;
}

namespace
{

// Parses a whole piece of the hhmmss.ss text; an empty piece counts as 0.
double ParseTimePiece(std::string_view piece)
{
    if (piece.empty())
        return 0.0;
    double value = 0.0;
    // The whole piece must be consumed. A piece like "3x" gives NaN, and that NaN then carries
    // through the sum in HHMMSSToSeconds.
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (ec != std::errc() || end != piece.data() + piece.size())
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

} // namespace

double TMathsFunctions::HHMMSSToSeconds(double time)
{
    if (!std::isfinite(time))
        return std::numeric_limits<double>::quiet_NaN();
    // The digits are split by position in the fixed two-decimal text, exactly as the logger
    // writes the time; the separator is irrelevant as it is written and read back here alone.
    char buffer[400];
    // The buffer is large enough for any finite double in fixed notation, since the largest needs
    // about 309 integer digits.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, time, std::chars_format::fixed, 2);
    std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    std::string_view hours, minutes;
    // The last seven characters are "mmss.ss" and anything before them is hours. For example,
    // 10203.4 becomes "10203.40", which splits into hours "1" and rest "0203.40". The rest then
    // splits into minutes "02" and seconds "03.40". The result is 3600 + 120 + 3.4 = 3723.4.
    if (text.size() >= 8) {
        hours = text.substr(0, text.size() - 7);
        text = text.substr(text.size() - 7);
    }
    if (text.size() > 5) {
        minutes = text.substr(0, text.size() - 5);
        text = text.substr(text.size() - 5);
    }
    return ParseTimePiece(hours) * 3600.0 + ParseTimePiece(minutes) * 60.0 + ParseTimePiece(text);
}

void TMathsFunctions::CopyBytes(uint8_t *dest, const uint8_t *source, int count)
{
    // The count keeps only its low byte, so 300 copies 44 bytes and -1 copies 255. memmove allows
    // the two ranges to overlap.
    const size_t n = static_cast<size_t>(count & 0xFF);
    if (n == 0 || !dest || !source)
        return;
    std::memmove(dest, source, n);
}

bool TMathsFunctions::HexToBytes(QStringView hexText, int count, uint8_t *bytes)
{
    if (count < 1 || count > 4 || hexText.isEmpty() || !bytes)
        return false;
    uint64_t value = 0;
    for (const QChar c : hexText) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return false;
        value = (value << 4) | static_cast<uint64_t>(digit);
        // The check runs after every digit, so the value can never overflow 64 bits. Leading zeros
        // are accepted because they add nothing to the value.
        if (value > 0xFFFFFFFFu)
            return false;
    }
    // Bytes are written only after the whole text has parsed, so a failure leaves the output
    // untouched. Bits above count bytes are dropped: "12345" with count 2 gives 0x45, 0x23.
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
}

int TMathsFunctions::SplitString(QStringView text, QStringView delimiter, int maxParts,
                                 QStringList &parts)
{
    parts.clear();
    const auto take = [&](QStringView part) {
        // Empty parts come from leading, trailing or adjacent delimiters. They are skipped and do
        // not count toward maxParts, so "a,,b," split at "," gives a and b and returns 2.
        if (part.isEmpty())
            return true;
        if (maxParts > 0 && parts.size() >= maxParts)
            return false;
        parts.append(part.toString());
        return true;
    };
    if (delimiter.isEmpty())
        return take(text) ? int(parts.size()) : 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(delimiter, from);
        const QStringView part = at < 0 ? text.mid(from) : text.mid(from, at - from);
        if (!take(part))
            return 0;
        if (at < 0)
            break;
        // The search resumes after the whole delimiter, so occurrences of it that overlap are not
        // matched.
        from = at + delimiter.size();
    }
    return int(parts.size());
}
