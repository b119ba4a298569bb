#pragma once
// What the three graph windows share: colours, their default places and the property that
// lets Arrange Windows count them while they are hidden.
#include "platform/widgets/ThemeColours.h"

#include <QColor>
#include <QRect>

#include <cstdint>

class QWidget;
class TGraphCircuit;
class TGraphMenu;
class TShell;

// Arrange Windows hides the tool windows while it works and still lists these.
inline constexpr const char *ArrangeWhenHiddenProperty = "arrangeWhenHidden";

// 0x00BBGGRR as the settings hold it, or a named theme colour.
inline QColor ColourOf(uint32_t bgr)
{
    return DrawnColour(bgr);
}

// Default places: the chart under the main window across the work area, two thirds of the
// height left below it; the map a square at the bottom right under the chart; the grid beside
// the map at the bottom left.
QRect ChartDefaultGeometry(TGraphMenu &menu);
QRect CircuitDefaultGeometry(TGraphMenu &menu);
QRect GridDefaultGeometry(TGraphMenu &menu);

// Reads the window's place under "\Window Positions\<name>" (defaults written when missing)
// and lets it snap and dock.
void PlaceGraphWindow(QWidget &window, TGraphMenu &menu, const char *name,
                      QRect (*defaults)(TGraphMenu &));

TGraphCircuit *GraphCircuitOf(TGraphMenu &menu);
