#pragma once
// The stored placement of a window put on the screens this session has (PlaceOnScreens in
// platform/WindowPlacement.h). Every window that keeps its placement in the settings goes
// through here before it is moved or resized.
#include "platform/WindowPlacement.h"

#include <QRect>
#include <QSize>

TScreenAreas CurrentScreenAreas();
QRect PlaceOnCurrentScreens(const TStoredPlacement &stored, QSize minimum);
