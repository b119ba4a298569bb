/*
 * Moves a proposed top-left corner onto nearby edges. Only left and top change. Each axis that
 * snaps is recorded in the shared TSnapState, so later calls during the same move leave that axis
 * alone.
 */
#include "core/shell/WindowSnapping.h"

#include <cstdlib>

namespace
{
int RightOf(const QRect &r)
{
    return r.x() + r.width();
}
int BottomOf(const QRect &r)
{
    return r.y() + r.height();
}
bool NearWorkAreaEdge(int a, int b)
{
    return std::abs(a - b) < SnapDistance;
}
} // namespace

void SnapToMonitorEdges(const QRect &workArea, QSize size, int &left, int &top, TSnapState &state)
{
    if (!state.SnappedY && NearWorkAreaEdge(top, workArea.y())) {
        top = workArea.y();
        state.SnappedY = true;
    }
    if (!state.SnappedX && NearWorkAreaEdge(left, workArea.x())) {
        left = workArea.x();
        state.SnappedX = true;
    }
    // Right edge: take a work area at x 0 with width 1920 and a window 400 wide at left 1510. Its
    // right edge is at 1910, which is 10 from 1920, so left becomes 1520. This only happens when
    // the left edge has not already snapped.
    if (!state.SnappedX && NearWorkAreaEdge(left + size.width(), RightOf(workArea))) {
        left = RightOf(workArea) - size.width();
        state.SnappedX = true;
    }
    if (!state.SnappedY && NearWorkAreaEdge(top + size.height(), BottomOf(workArea))) {
        top = BottomOf(workArea) - size.height();
        state.SnappedY = true;
    }
}

void SnapToWindowEdges(QSize size, const QRect &other, int &left, int &top, TSnapState &state,
                       bool cornerOnly)
{
    const int L = other.x(), T = other.y(), R = RightOf(other), B = BottomOf(other);
    // With cornerOnly the loop starts at step 4. The loop also stops once both axes have snapped,
    // so the first docking that applies wins.
    for (int step = cornerOnly ? 4 : 1; step <= 4 && !state.Done(); ++step) {
        switch (step) {
        case 1: // to the right of the other window
            if (NearWorkAreaEdge(left, R) && NearWorkAreaEdge(top, T)) {
                left = R;
                top = T;
                state.SnappedX = state.SnappedY = true;
            }
            break;
        case 2: // to its left
            if (NearWorkAreaEdge(left + size.width(), L) && NearWorkAreaEdge(top, T)) {
                left = L - size.width();
                top = T;
                state.SnappedX = state.SnappedY = true;
            }
            break;
        case 3: // above it
            if (NearWorkAreaEdge(left, L) && NearWorkAreaEdge(top + size.height(), T)) {
                left = L;
                top = T - size.height();
                state.SnappedX = state.SnappedY = true;
            }
            break;
        case 4: // below it
            // Only the vertical axis snaps here. Left stays where the drag put it, and SnappedX is
            // left free for other calls.
            if (cornerOnly) {
                if (NearWorkAreaEdge(top, B)) {
                    top = B;
                    state.SnappedY = true;
                }
            } else if (NearWorkAreaEdge(left, L) && NearWorkAreaEdge(top, B)) {
                left = L;
                top = B;
                state.SnappedX = state.SnappedY = true;
            }
            break;
        }
    }
}
