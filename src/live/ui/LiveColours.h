#pragma once
// Records hold colours as 0x00BBGGRR, as desktop files store them, or one of the named special
// values (theme colours, none, default) that only a window can resolve.
#include "platform/widgets/ThemeColours.h"

#include <QColor>

#include <cstdint>

inline QColor ToQColor(uint32_t c, QPalette::ColorRole byDefault = QPalette::Text)
{
    return DrawnColour(c, byDefault);
}
inline uint32_t FromQColor(const QColor &c)
{
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}
