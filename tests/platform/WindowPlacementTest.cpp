/*
 * Tests PlaceOnScreens, which takes a stored rectangle, the screen rectangles, the primary screen
 * and a minimum size. It returns a rectangle that fits the screens, cut to size and moved back
 * onto them.
 */
#include <gtest/gtest.h>

#include "platform/WindowPlacement.h"

#include <climits>

namespace
{
// Two side-by-side screens of different heights, the primary on the left with a panel on top.
const QRect Primary(0, 24, 1920, 1056);
// The primary's bottom edge is y 1079 and the second's is y 1023, which leaves an area below the
// second screen that no screen covers.
const QRect Second(1920, 0, 1280, 1024);
} // namespace

TEST(WindowPlacement, StoredPlacementIsCutToTheScreensAndBroughtBackOntoThem)
{
    const struct {
        const char *what;
        TStoredPlacement stored;
        QRect expected;
    } cases[] = {
        {"kept where it was left", {100, 200, 800, 165}, QRect(100, 200, 800, 165)},
        {"kept on the second screen", {2000, 100, 900, 165}, QRect(2000, 100, 900, 165)},
        {"too wide: cut to its screen and pulled in",
         {2000, 30, 0x7fffffff, 165},
         QRect(1920, 30, 1280, 165)},
        {"straddling both screens", {1500, 100, 1000, 165}, QRect(1500, 100, 1000, 165)},
        {"right of every screen", {INT_MAX, 100, 800, 165}, QRect(0, 24, 800, 165)},
        {"above every screen", {100, INT_MIN, 800, 165}, QRect(0, 24, 800, 165)},
        {"far off and huge", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, QRect(0, 24, 1920, 1056)},
        {"hanging off the bottom", {300, 1000, 800, 165}, QRect(300, 915, 800, 165)},
        {"under the taller screen's gap", {1800, 1000, 500, 165}, QRect(1420, 915, 500, 165)},
        {"a zero width grows to the minimum", {100, 200, 0, 165}, QRect(100, 200, 455, 165)},
        {"a negative width grows to the minimum", {100, 200, -5, 165}, QRect(100, 200, 455, 165)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Worked case "hanging off the bottom": y 1000 plus height 165 passes the primary's
        // bottom, so y becomes 1080 - 165 = 915. In "under the taller screen's gap", x also moves
        // to 1920 - 500 = 1420 so the window fits within the primary.
        EXPECT_EQ(PlaceOnScreens(c.stored, {Primary, Second}, Primary, QSize(455, 165)),
                  c.expected);
    }
}

TEST(WindowPlacement, WithoutScreensTheStoredPlacementStaysWithinReason)
{
    // With no screens and an empty primary there is nothing to cut to, yet a width of INT_MAX must
    // still be brought down to at most 65536.
    const QRect placed = PlaceOnScreens({INT_MAX, 5, INT_MAX, 165}, {}, QRect(), QSize(455, 165));
    EXPECT_LE(placed.width(), 1 << 16);
    EXPECT_EQ(placed.height(), 165);
}
