/*
 * Turns colour values into the names the program's text files use, and names back into values, by
 * scanning one table of 52 name/value pairs in order. A value with no entry is written as "$" and
 * eight upper-case hexadecimal digits. Parsing tries the names first, ignoring case, then "$"
 * hexadecimal, then a decimal integer.
 */
#include "platform/ColourNames.h"

#include <array>

namespace
{
struct TNamedColour {
    const char *Name;
    uint32_t Value;
};
// The names desktop and configuration files have always used: the basic colours (0x00BBGGRR),
// "no colour", "the control's default" and the desktop's own colours by their system index.
constexpr uint32_t Sys = SystemColourFlag;
constexpr std::array<TNamedColour, 52> kColourNames{{
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", ColourNone},
    {"clDefault", ColourDefault},
    {"clScrollBar", Sys | 0},
    {"clBackground", Sys | 1},
    {"clActiveCaption", Sys | 2},
    {"clInactiveCaption", Sys | 3},
    {"clMenu", Sys | 4},
    {"clWindow", Sys | 5},
    {"clWindowFrame", Sys | 6},
    {"clMenuText", Sys | 7},
    {"clWindowText", Sys | 8},
    {"clCaptionText", Sys | 9},
    {"clActiveBorder", Sys | 10},
    {"clInactiveBorder", Sys | 11},
    {"clAppWorkSpace", Sys | 12},
    {"clHighlight", Sys | 13},
    {"clHighlightText", Sys | 14},
    {"clBtnFace", Sys | 15},
    {"clBtnShadow", Sys | 16},
    {"clGrayText", Sys | 17},
    {"clBtnText", Sys | 18},
    {"clInactiveCaptionText", Sys | 19},
    {"clBtnHighlight", Sys | 20},
    {"cl3DDkShadow", Sys | 21},
    {"cl3DLight", Sys | 22},
    {"clInfoText", Sys | 23},
    {"clInfoBk", Sys | 24},
    {"clHotLight", Sys | 26},
    {"clGradientActiveCaption", Sys | 27},
    {"clGradientInactiveCaption", Sys | 28},
    {"clMenuHighlight", Sys | 29},
    {"clMenuBar", Sys | 30},
}};
} // namespace

QString ColourText(uint32_t colour)
{
    for (const TNamedColour &c : kColourNames)
        if (c.Value == colour)
            return QLatin1String(c.Name);
    // Zero-padded to eight digits and upper-cased, so 0x00C0FFEE becomes "$00C0FFEE".
    return QStringLiteral("$%1").arg(colour, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<uint32_t> ParseColourText(const QString &text)
{
    for (const TNamedColour &c : kColourNames)
        if (text.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0)
            return c.Value;
    bool ok = false;
    if (text.startsWith(QLatin1Char('$'))) {
        // Hexadecimal after "$", so "$FF00000F" gives 0xFF00000F, which ColourText writes back as
        // clBtnFace. A bare "$" fails and gives nothing.
        const uint value = text.mid(1).toUInt(&ok, 16);
        return ok ? std::optional<uint32_t>(value) : std::nullopt;
    }
    // Decimal text is read as a signed int and then cast, so "-1" becomes 0xFFFFFFFF. Text outside
    // int's range fails and gives nothing.
    const int value = text.toInt(&ok);
    return ok ? std::optional<uint32_t>(uint32_t(value)) : std::nullopt;
}
