#pragma once
// Arithmetic of the Arrange Windows tool: the bounding box of every program window and
// monitor work area, its scaled map inside the tool window (a 50-pixel margin on every side),
// the snapping of a dropped thumbnail and the way back from the map to screen positions.
// The window layer owns the thumbnails and the pictures; everything here works on rectangles.
//
// As in WindowSnapping.h, a rectangle's right and bottom edges are x() + width() and
// y() + height().
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

struct TArrangeBounds {
    int MinLeft = 0, MinTop = 0, MaxRight = 0, MaxBottom = 0;
    bool Empty = true;

    void Extend(const QRect &r);
};

// Margin kept between the map and the tool window's edges.
inline constexpr int ArrangeMargin = 50;
// A drop closer than this to where the thumbnail was, in both directions, is a click.
inline constexpr int ArrangeClickDistance = 2;
// Thumbnails and monitor frames snap below this distance.
inline constexpr int ArrangeSnapDistance = 10;

// Maps a screen rectangle into a tool window of `tool` size.
QRect MapToTool(const TArrangeBounds &bounds, QSize tool, const QRect &screen);

// Screen position of a thumbnail whose top-left corner sits at `mapped` in the tool window.
QPoint MapToScreen(const TArrangeBounds &bounds, QSize tool, QPoint mapped);

// Where Apply moves the window whose thumbnail the map put at `placed` and which now sits at
// `now`: nowhere while the thumbnail was not moved. The map and the way back each truncate, so
// an untouched window sent through both would creep up and left by a pixel or two per Apply.
std::optional<QPoint> AppliedPosition(const TArrangeBounds &bounds, QSize tool, QPoint placed,
                                      QPoint now);

// Shrinks the tool window (width or height) to the aspect of the bounds.
QSize FitToBounds(const TArrangeBounds &bounds, QSize tool);

// Where a frame dropped at `frame` lands. `picked` is the thumbnail it was picked from,
// `thumbnails` every thumbnail in list order (the dragged one included), `monitors` the monitor
// frames. A drop that is really a click gives `picked`'s corner back.
QPoint DropPosition(const QRect &frame, const QRect &picked, const std::vector<QRect> &thumbnails,
                    const std::vector<QRect> &monitors, QSize tool);
