#pragma once
// A vehicle CAN channel's definition: where its value lies in a message of the test vehicle's
// own CAN bus, packed into the module channel's parameter words 1 to 4, and the cells of the
// dialog's bit picture (73 cells: a grey separator before each data byte, then its bits with
// the most significant on the left) that the signal covers.
//
// The start bit is the signal's least significant bit. Intel numbers bit k of byte b as
// 8b + k; Motorola as 8(7 - b) + k, so bit 0 is the least significant bit of byte 7.
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

enum class TVCIFormat { Unsigned, Signed, PseudoSigned, Float64, Float32 };

struct TVCIChannel {
    uint32_t Identifier = 0;
    int Start = 0;
    int Length = 1;
    bool Intel = false;
    TVCIFormat Format = TVCIFormat::Unsigned;
    uint8_t DLC = 0;       // built-in interface only
    bool Extended = false; // built-in interface only: a 29-bit identifier
};

namespace VCIFlags
{
inline constexpr uint16_t Intel = 0x80;
inline constexpr uint16_t Signed = 0x40;
inline constexpr uint16_t Float64 = 0x20;
inline constexpr uint16_t Float32 = 0x10;
inline constexpr uint16_t PseudoSigned = 0x08;
inline constexpr uint16_t Extended = 0x8000;
} // namespace VCIFlags

// Parameters 1..4 (index 0..3 of the channel's five).
TVCIChannel DecodeVCIChannel(const std::array<int16_t, 5> &params);
// Parameters 1..4; the high byte of word 4 only for the logger's built-in interface.
void EncodeVCIChannel(const TVCIChannel &channel, bool builtIn, std::array<int16_t, 5> &params);

// Up to 8 hexadecimal digits; nothing else reads (an empty field included).
std::optional<uint32_t> ParseVCIIdentifier(const QString &text);

// A signal file's identifier: decimal digits, bit 31 marking an extended identifier.
std::optional<uint32_t> ReadSignalFileIdentifier(const QString &text);

enum class TVCISignalCheck { Fits, TooLarge, TooLong, Nothing };
// TooLarge: outside the 64 data bits (a negative start or length included); TooLong: more bits
// than the format takes (32, or 64 as a 64-bit float); Nothing: a length of 0 (nothing to draw,
// nothing wrong).
TVCISignalCheck CheckVCISignal(int start, int length, TVCIFormat format);

inline constexpr int VCICellCount = 73;
inline bool IsVCISeparatorCell(int cell)
{
    return cell % 9 == 0;
}
// The cells the signal covers, from its least significant bit on.
std::vector<int> VCISignalCells(int start, int length, bool intel);
