/*
 * Gathers window and monitor rectangles into one bounding box with TArrangeBounds::Extend.
 * MapToTool maps each rectangle into the tool window's interior, and MapToScreen maps a thumbnail
 * corner back. FitToBounds gives the tool window the box's aspect, DropPosition snaps a dropped
 * thumbnail, and AppliedPosition sends back only moved thumbnails. All of them read the box
 * without changing it, so every rectangle must be added before the first mapping.
 */
#include "core/shell/ArrangeLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void TArrangeBounds::Extend(const QRect &r)
{
    // Edges are exclusive: a rectangle at x 100 with width 50 extends the box to 150, not 149.
    const int right = r.x() + r.width(), bottom = r.y() + r.height();
    // The first rectangle sets all four edges, so the zero defaults never widen the box.
    if (Empty) {
        MinLeft = r.x();
        MinTop = r.y();
        MaxRight = right;
        MaxBottom = bottom;
        Empty = false;
        return;
    }
    MinLeft = std::min(MinLeft, r.x());
    MinTop = std::min(MinTop, r.y());
    MaxRight = std::max(MaxRight, right);
    MaxBottom = std::max(MaxBottom, bottom);
}

namespace
{
// trunc(span x part / whole), 0 when the bounds have no extent in that direction.
int Scaled(int span, double part, double whole)
{
    if (whole == 0)
        return 0;
    return static_cast<int>(std::trunc(span * part / whole));
}
} // namespace

QRect MapToTool(const TArrangeBounds &b, QSize tool, const QRect &screen)
{
    // Interior size after a margin on both sides; a 500-pixel-wide tool maps into 400 pixels.
    const int H = tool.height() - 2 * ArrangeMargin, W = tool.width() - 2 * ArrangeMargin;
    const double height = double(b.MaxBottom) - b.MinTop, width = double(b.MaxRight) - b.MinLeft;
    // A rectangle on the box's top or left edge lands exactly on the margin. Example: box 0..2000
    // wide, tool 500 wide, screen x 1000 width 1000 gives left 50 + trunc(400 × 1000 / 2000) = 250
    // and right 250 + 200 = 450.
    const int top = screen.y() == b.MinTop
                        ? ArrangeMargin
                        : ArrangeMargin + Scaled(H, double(screen.y()) - b.MinTop, height);
    const int left = screen.x() == b.MinLeft
                         ? ArrangeMargin
                         : ArrangeMargin + Scaled(W, double(screen.x()) - b.MinLeft, width);
    const int bottom = top + Scaled(H, screen.height(), height);
    const int right = left + Scaled(W, screen.width(), width);
    return QRect(left, top, right - left, bottom - top);
}

QPoint MapToScreen(const TArrangeBounds &b, QSize tool, QPoint mapped)
{
    // Inverse of MapToTool: mapped x 250 in the example above gives 0 + 2000 × 200 / 400 = 1000.
    // With no interior the box's corner comes back.
    const double W = tool.width() - 2 * ArrangeMargin, H = tool.height() - 2 * ArrangeMargin;
    const double x =
        W == 0 ? b.MinLeft
               : b.MinLeft + (double(b.MaxRight) - b.MinLeft) * (mapped.x() - ArrangeMargin) / W;
    const double y =
        H == 0 ? b.MinTop
               : b.MinTop + (double(b.MaxBottom) - b.MinTop) * (mapped.y() - ArrangeMargin) / H;
    return QPoint(static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y)));
}

std::optional<QPoint> AppliedPosition(const TArrangeBounds &b, QSize tool, QPoint placed,
                                      QPoint now)
{
    if (now == placed)
        return std::nullopt;
    return MapToScreen(b, tool, now);
}

QSize FitToBounds(const TArrangeBounds &b, QSize tool)
{
    const double width = double(b.MaxRight) - b.MinLeft, height = double(b.MaxBottom) - b.MinTop;
    if (width <= 0 || height <= 0)
        return tool;
    // t is the box's height per unit width; v is the width the tool would need at its full height.
    // A 2000 × 1000 box gives t 0.5; a 600 × 400 tool would need v 800, so its height shrinks to
    // trunc(0.5 × 600) = 300.
    const double t = height / width;
    const double v = tool.height() / t;
    if (tool.width() >= v)
        return QSize(static_cast<int>(std::trunc(v)), tool.height());
    return QSize(tool.width(), static_cast<int>(std::trunc(t * tool.width())));
}

namespace
{
bool NearEdge(int a, int b)
{
    return std::abs(a - b) < ArrangeSnapDistance;
}
} // namespace

QPoint DropPosition(const QRect &frame, const QRect &picked, const std::vector<QRect> &thumbnails,
                    const std::vector<QRect> &monitors, QSize tool)
{
    // A release within 1 pixel of the pick-up corner on both axes counts as a click.
    if (std::abs(frame.x() - picked.x()) < ArrangeClickDistance &&
        std::abs(frame.y() - picked.y()) < ArrangeClickDistance)
        return picked.topLeft();

    const int w = frame.width(), h = frame.height();
    // The frame is clamped into the tool window; a frame wider than the tool pins to 0.
    int l = std::max(0, std::min(frame.x(), tool.width() - w));
    int t = std::max(0, std::min(frame.y(), tool.height() - h));

    // The first thumbnail in list order with a matching edge pair decides, and the monitor
    // snapping below is then skipped.
    for (const QRect &r : thumbnails) {
        const int L = r.x(), T = r.y(), W = r.width(), H = r.height();
        if (NearEdge(l, L + W) && NearEdge(t, T))
            return QPoint(L + W, T); // to its right
        if (NearEdge(l + w, L) && NearEdge(t, T))
            return QPoint(L - w, T); // to its left
        if (NearEdge(l, L) && NearEdge(t + h, T))
            return QPoint(L, T - h); // above it
        if (NearEdge(l, L) && NearEdge(t, T + H))
            return QPoint(L, T + H); // below it
    }

    bool snappedX = false, snappedY = false;
    for (const QRect &m : monitors) {
        // Once one monitor snapped either axis, later monitors are not looked at, so the other
        // axis keeps its clamped value. Within one monitor, top and left are tried before bottom
        // and right.
        if (snappedX || snappedY)
            break;
        const int L = m.x(), T = m.y(), W = m.width(), H = m.height();
        if (!snappedY && NearEdge(t, T)) {
            t = T;
            snappedY = true;
        }
        if (!snappedX && NearEdge(l, L)) {
            l = L;
            snappedX = true;
        }
        if (!snappedX && NearEdge(l + w, L + W)) {
            l = L + W - w;
            snappedX = true;
        }
        if (!snappedY && NearEdge(t + h, T + H)) {
            t = T + H - h;
            snappedY = true;
        }
    }
    return QPoint(l, t);
}
