#include "platform/widgets/ThemeColours.h"

#include "platform/ColourNames.h"

#include <QGuiApplication>

#include <array>

namespace
{
struct TThemeRole {
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};
constexpr QPalette::ColorGroup Active = QPalette::Active;
constexpr QPalette::ColorGroup Inactive = QPalette::Inactive;
// By system index; 25 has no name and takes the window colour.
constexpr std::array<TThemeRole, 31> kThemeRoles{{
    {Active, QPalette::Button},           // scroll bar
    {Active, QPalette::Window},           // desktop background
    {Active, QPalette::Highlight},        // active caption
    {Inactive, QPalette::Mid},            // inactive caption
    {Active, QPalette::Window},           // menu
    {Active, QPalette::Base},             // window
    {Active, QPalette::Shadow},           // window frame
    {Active, QPalette::WindowText},       // menu text
    {Active, QPalette::Text},             // window text
    {Active, QPalette::HighlightedText},  // caption text
    {Active, QPalette::Window},           // active border
    {Inactive, QPalette::Window},         // inactive border
    {Active, QPalette::Dark},             // application work space
    {Active, QPalette::Highlight},        // highlight
    {Active, QPalette::HighlightedText},  // highlight text
    {Active, QPalette::Button},           // button face
    {Active, QPalette::Dark},             // button shadow
    {QPalette::Disabled, QPalette::Text}, // grey text
    {Active, QPalette::ButtonText},       // button text
    {Inactive, QPalette::WindowText},     // inactive caption text
    {Active, QPalette::Light},            // button highlight
    {Active, QPalette::Shadow},           // 3-D dark shadow
    {Active, QPalette::Midlight},         // 3-D light
    {Active, QPalette::ToolTipText},      // info text
    {Active, QPalette::ToolTipBase},      // info background
    {Active, QPalette::Window},           // (unnamed)
    {Active, QPalette::Link},             // hot light
    {Active, QPalette::Highlight},        // gradient active caption
    {Inactive, QPalette::Mid},            // gradient inactive caption
    {Active, QPalette::Highlight},        // menu highlight
    {Active, QPalette::Window},           // menu bar
}};
} // namespace

QColor DrawnColour(uint32_t colour, QPalette::ColorRole byDefault)
{
    if (colour == ColourNone)
        return QColor(Qt::transparent);
    if (colour == ColourDefault || IsSystemColour(colour)) {
        const QPalette palette = QGuiApplication::palette();
        const uint32_t index = colour & 0xFFFFFF;
        if (IsSystemColour(colour) && index < kThemeRoles.size())
            return palette.color(kThemeRoles[index].Group, kThemeRoles[index].Role);
        return palette.color(QPalette::Active, byDefault);
    }
    // Any other flag in the top byte (a palette entry of an old file) still carries its colour
    // in the low three bytes.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}
