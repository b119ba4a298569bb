#pragma once
// The settings' colours (platform/ColourNames.h) as a window draws them. A theme colour is the
// application palette's matching role, so a chart or live window set to "button face" follows
// the desktop's theme as it did where the files were made; "no colour" is transparent; "the
// default" is the role the drawing control would take unset.
#include <QColor>
#include <QPalette>

#include <cstdint>

QColor DrawnColour(uint32_t colour, QPalette::ColorRole byDefault = QPalette::Text);
