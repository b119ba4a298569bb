/*
 * Tests the two snapping steps applied to a dragged window. SnapToMonitorEdges pulls the window's
 * edges onto a work area's edges, and SnapToWindowEdges docks the window against another window.
 * Both adjust left and top in place and record in a shared TSnapState which directions have
 * snapped. A direction already marked is left alone, so in the standard sequence the window step
 * runs first and the monitor step settles only what remains.
 */
#include <gtest/gtest.h>

#include "core/shell/WindowSnapping.h"

namespace
{
const QRect WorkArea(0, 0, 1920, 1040);
const QSize Window(400, 300);

// Each row holds the starting left and top, where they should end, and which directions should
// report a snap.
struct MonitorCase {
    const char *name;
    int left, top;
    int wantLeft, wantTop;
    bool wantX, wantY;
};
} // namespace

TEST(SnapToMonitorEdges, SnapsBelowTwentyPixelsOnly)
{
    // A distance under 20 pixels snaps and a distance of 20 does not. The right-edge case starts
    // at 1920 - 400 - 19 = 1501 and snaps to 1520, putting the right edge on 1920. The corner
    // case's top of 747 is 7 past the bottom limit and comes back to 740.
    const MonitorCase cases[] = {
        {"left edge at 19 snaps", 19, 500, 0, 500, true, false},
        {"left edge at 20 stays", 20, 500, 20, 500, false, false},
        {"left edge at -19 snaps", -19, 500, 0, 500, true, false},
        {"top edge at 19 snaps", 700, 19, 700, 0, false, true},
        {"top edge at 20 stays", 700, 20, 700, 20, false, false},
        {"right edge 19 away snaps", 1920 - 400 - 19, 500, 1520, 500, true, false},
        {"right edge 20 away stays", 1920 - 400 - 20, 500, 1500, 500, false, false},
        {"bottom edge 19 away snaps", 700, 1040 - 300 - 19, 700, 740, false, true},
        {"corner snaps both ways", 5, 1040 - 300 + 7, 0, 740, true, true},
        {"middle of the screen stays", 800, 400, 800, 400, false, false},
    };
    for (const auto &c : cases) {
        int left = c.left, top = c.top;
        TSnapState state;
        SnapToMonitorEdges(WorkArea, Window, left, top, state);
        EXPECT_EQ(left, c.wantLeft) << c.name;
        EXPECT_EQ(top, c.wantTop) << c.name;
        EXPECT_EQ(state.SnappedX, c.wantX) << c.name;
        EXPECT_EQ(state.SnappedY, c.wantY) << c.name;
    }
}

TEST(SnapToMonitorEdges, TopAndLeftWinOverBottomAndRight)
{
    // A window nearly as large as the work area is near both edges of each pair.
    const QSize big(1915, 1035);
    // Left 3 is 3 from the left edge and 2 from the right one (1920 - 1915 - 3), yet the left edge
    // still wins.
    int left = 3, top = 2;
    TSnapState state;
    SnapToMonitorEdges(WorkArea, big, left, top, state);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
}

TEST(SnapToMonitorEdges, WorksOnASecondMonitorAndKeepsDirectionsAlreadySnapped)
{
    const QRect second(1920, 0, 1280, 1000);
    int left = 1930, top = 15;
    TSnapState state;
    state.SnappedY = true; // docked under another window just before
    // Left 1930 is 10 from the second monitor's 1920 and snaps. Top 15 would snap too, but
    // SnappedY is already set.
    SnapToMonitorEdges(second, Window, left, top, state);
    EXPECT_EQ(left, 1920);
    EXPECT_EQ(top, 15);
}

TEST(SnapToWindowEdges, DocksAgainstAPartnerWindow)
{
    const QRect partner(500, 300, 200, 100); // right edge 700, bottom 400
    // Docking puts the window's edge on the partner's opposite edge and aligns the other
    // coordinate with the partner's matching edge, so 712,305 becomes 700,300. At left 520 the
    // window is 20 off the partner's left, so it does not dock below even with its top 5 from the
    // partner's bottom.
    struct Case {
        const char *name;
        int left, top;
        int wantLeft, wantTop;
        bool snapped;
    } cases[] = {
        {"to its right", 712, 305, 700, 300, true},
        {"to its left", 500 - 400 + 10, 290, 100, 300, true},
        {"above it", 490, 300 - 300 - 12, 500, 0, true},
        {"below it", 519, 419, 500, 400, true},
        {"below but too far sideways", 520, 405, 520, 405, false},
        {"far away", 1000, 800, 1000, 800, false},
    };
    for (const auto &c : cases) {
        int left = c.left, top = c.top;
        TSnapState state;
        // The last argument false lets the window dock on any of the four sides.
        SnapToWindowEdges(Window, partner, left, top, state, false);
        EXPECT_EQ(left, c.wantLeft) << c.name;
        EXPECT_EQ(top, c.wantTop) << c.name;
        EXPECT_EQ(state.Done(), c.snapped) << c.name;
    }
}

TEST(SnapToWindowEdges, CornerOnlyDocksUnderTheMainWindowWhateverTheHorizontalPosition)
{
    const QRect main(0, 0, 1920, 165);
    for (int x : {-300, 0, 777, 1800}) {
        int left = x, top = 165 + 15;
        TSnapState state;
        // With true, only the top docks to the main window's bottom and left keeps any value. A
        // gap of 15 pixels snaps, while the gap of 20 below does not.
        SnapToWindowEdges(Window, main, left, top, state, true);
        EXPECT_EQ(left, x);
        EXPECT_EQ(top, 165);
        EXPECT_TRUE(state.SnappedY);
        EXPECT_FALSE(state.SnappedX);
    }
    int left = 100, top = 165 + 20;
    TSnapState state;
    SnapToWindowEdges(Window, main, left, top, state, true);
    EXPECT_EQ(top, 185);
}

TEST(WindowSnapping, TheStandardSequenceDocksThenSnapsWhatIsLeft)
{
    // Below the main window (vertical) and near the monitor's left edge (horizontal).
    const QRect main(0, 0, 1920, 165);
    int left = 12, top = 170;
    TSnapState state;
    // The window step docks the top at 165 and sets SnappedY, leaving only the 12-pixel left gap
    // for the monitor step.
    SnapToWindowEdges(Window, main, left, top, state, true);
    SnapToMonitorEdges(WorkArea, Window, left, top, state);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 165);
}
