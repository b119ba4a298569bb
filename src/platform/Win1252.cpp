/*
 * Converts between Windows-1252 bytes and UTF-16 text. Decoding looks each byte up in a 256-entry
 * table. The table is built at compile time from the identity mapping, with the 32 entries for
 * 0x80..0x9F taken from kHighControls. Encoding passes ASCII, Latin-1 and the five undefined bytes
 * through unchanged, searches kHighControls for anything else, and gives '?' when nothing matches.
 * Win1252Holds and ToWin1252 are built on that per-character encoder.
 */
#include "platform/Win1252.h"

#include <array>

namespace
{

// 0x80..0x9F; the undefined bytes map to the C1 control of the same value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr std::array<char16_t, 256> MakeDecodeTable()
{
    std::array<char16_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<char16_t>(i);
    for (int i = 0; i < 32; ++i)
        table[0x80 + i] = kHighControls[i];
    return table;
}

constexpr std::array<char16_t, 256> kDecode = MakeDecodeTable();

constexpr bool IsUndefinedByte(char16_t c)
{
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

} // namespace

QString FromWin1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    // Each byte yields exactly one UTF-16 unit, so the string is sized to the byte count up front
    // and filled in place.
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = kDecode[in[i]];
    return text;
}

char ToWin1252Char(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF) || IsUndefinedByte(c))
        return static_cast<char>(c);
    // A C1 code point other than the five undefined ones has no byte that decodes back to it.
    if (c < 0x100)
        return '?'; // the C1 controls the page replaced by printable characters
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

bool Win1252Holds(QChar c)
{
    // The '?' test comes first because ToWin1252Char also returns '?' for characters it cannot
    // encode, so without it '?' itself would count as not held.
    return c == u'?' || ToWin1252Char(c.unicode()) != '?';
}

QByteArray ToWin1252(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    const char16_t *in = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = in[i];
        // A valid pair is replaced by the '?' of its high half, and its low half is stepped over;
        // a lone surrogate still gives one '?'.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(in[i + 1]))
            ++i; // one replacement for the whole pair
        bytes.append(ToWin1252Char(c));
    }
    return bytes;
}
