#pragma once
// Edge snapping of a window being dragged. Tool windows call these from their move handler
// with the proposed top-left corner; the functions only do arithmetic on rectangles, so the
// window layer decides where the work area and the partner windows are (and under a
// compositor that places windows itself, whether to call them at all).
//
// Rectangles are screen rectangles in pixels; their right and bottom edges are
// x() + width() and y() + height() (one past the last pixel), which is how the distances
// below are measured.
#include <QRect>
#include <QSize>

// A distance below this snaps; at this distance nothing happens.
inline constexpr int SnapDistance = 20;

// Flags shared by the calls of one move: once a direction has snapped, later calls leave it.
struct TSnapState {
    bool SnappedX = false;
    bool SnappedY = false;
    bool Done() const { return SnappedX && SnappedY; }
};

// Pulls a window of `size` at (left, top) onto the edges of `workArea`. Top and left edges are
// tried before bottom and right, and a direction that has snapped is not tried again, so the
// top and left edges win.
void SnapToMonitorEdges(const QRect &workArea, QSize size, int &left, int &top, TSnapState &state);

// Docks a window of `size` at (left, top) against `other`: to its right, to its left, above it
// or below it, the first that applies. With `cornerOnly` only "below it" is tried, and then only
// the vertical distance counts, whatever the horizontal position.
void SnapToWindowEdges(QSize size, const QRect &other, int &left, int &top, TSnapState &state,
                       bool cornerOnly);
