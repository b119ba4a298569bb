#pragma once
// Colours as the program's text files write them: a name for the standard ones, "$" and eight
// hexadecimal digits for any other. Values are 0x00BBGGRR for plain colours; the desktop lines
// and the graph sections read and write them through these two functions.
#include <QString>

#include <cstdint>
#include <optional>

// Values beside the plain 0x00BBGGRR colours that the files name: "no colour" (nothing is
// drawn), "the control's default" and a colour of the desktop's theme, flagged in the top byte
// with its system index in the low byte. Windows resolve them when they draw
// (widgets/ThemeColours.h).
inline constexpr uint32_t ColourNone = 0x1FFFFFFF;
inline constexpr uint32_t ColourDefault = 0x20000000;
inline constexpr uint32_t SystemColourFlag = 0xFF000000;
inline constexpr bool IsSystemColour(uint32_t colour)
{
    return (colour & 0xFF000000) == SystemColourFlag;
}
inline constexpr bool IsPlainColour(uint32_t colour)
{
    return (colour & 0xFF000000) == 0;
}

// "clLime", "clNone" or "clBtnFace" for a named colour, "$00C0FFEE" otherwise.
QString ColourText(uint32_t colour);
std::optional<uint32_t> ParseColourText(const QString &text);
