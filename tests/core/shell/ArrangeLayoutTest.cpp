#include <gtest/gtest.h>

#include "core/shell/ArrangeLayout.h"

namespace
{
TArrangeBounds OneMonitor()
{
    TArrangeBounds b;
    b.Extend(QRect(0, 0, 400, 165));   // the main window at the work area's corner
    b.Extend(QRect(0, 0, 1920, 1040)); // the monitor's work area
    return b;
}
} // namespace

TEST(ArrangeLayout, BoundsCoverEveryWindowAndMonitor)
{
    TArrangeBounds b = OneMonitor();
    b.Extend(QRect(-200, 900, 300, 300)); // a window hanging off the left and bottom
    EXPECT_EQ(b.MinLeft, -200);
    EXPECT_EQ(b.MinTop, 0);
    EXPECT_EQ(b.MaxRight, 1920);
    EXPECT_EQ(b.MaxBottom, 1200);
}

TEST(ArrangeLayout, ToolWindowTakesTheAspectOfTheBounds)
{
    const TArrangeBounds b = OneMonitor();
    // Below a 165-high main window on a 1920 x 1040 work area: 1920 x 875 is too wide.
    EXPECT_EQ(FitToBounds(b, QSize(1920, 875)), QSize(1615, 875));
    // A tall tool keeps its width and loses height.
    EXPECT_EQ(FitToBounds(b, QSize(960, 900)), QSize(960, 520));
}

TEST(ArrangeLayout, MainWindowAtTheCornerMapsToTheMargin)
{
    const TArrangeBounds b = OneMonitor();
    const QSize tool(1615, 875);
    const QRect monitor = MapToTool(b, tool, QRect(0, 0, 1920, 1040));
    EXPECT_EQ(monitor, QRect(50, 50, 1515, 775));
    const QRect main = MapToTool(b, tool, QRect(0, 0, 400, 165));
    EXPECT_EQ(main.topLeft(), QPoint(50, 50));
    EXPECT_EQ(main.size(), QSize(315, 122)); // trunc(1515*400/1920), trunc(775*165/1040)
}

TEST(ArrangeLayout, MapToScreenInvertsTheMapToTheTruncatedPixel)
{
    TArrangeBounds b = OneMonitor();
    b.Extend(QRect(1920, 0, 1280, 1024)); // a second monitor to the right
    const QSize tool(1500, 700);
    for (QPoint p : {QPoint(0, 0), QPoint(1920, 0), QPoint(2500, 600), QPoint(640, 480)}) {
        const QRect mapped = MapToTool(b, tool, QRect(p, QSize(300, 200)));
        const QPoint back = MapToScreen(b, tool, mapped.topLeft());
        // One pixel in the map is a little over two on the screen.
        EXPECT_LE(std::abs(back.x() - p.x()), 3) << p.x();
        EXPECT_LE(std::abs(back.y() - p.y()), 3) << p.y();
    }
    EXPECT_EQ(MapToScreen(b, tool, QPoint(50, 50)), QPoint(0, 0));
}

TEST(ArrangeLayout, ApplyMovesOnlyWindowsWhoseThumbnailMoved)
{
    TArrangeBounds b;
    b.Extend(QRect(0, 0, 1920, 195));  // the main window at the top
    b.Extend(QRect(0, 0, 1920, 1040)); // the work area
    const QSize tool(1560, 845);
    const QPoint placed = MapToTool(b, tool, QRect(700, 500, 300, 200)).topLeft();
    ASSERT_EQ(placed, QPoint(582, 408));
    // The way back misses the window's own pixel, so an untouched thumbnail must not be used.
    ASSERT_EQ(MapToScreen(b, tool, placed), QPoint(699, 499));
    EXPECT_EQ(AppliedPosition(b, tool, placed, placed), std::nullopt);
    EXPECT_EQ(AppliedPosition(b, tool, placed, QPoint(682, 408)), QPoint(831, 499));
}

TEST(ArrangeLayout, DropIsAClickWithinOnePixel)
{
    const QRect picked(200, 200, 80, 60);
    const QSize tool(1000, 600);
    EXPECT_EQ(DropPosition(QRect(201, 199, 80, 60), picked, {picked}, {}, tool), QPoint(200, 200));
    EXPECT_EQ(DropPosition(QRect(202, 200, 80, 60), picked, {picked}, {}, tool), QPoint(202, 200));
}

TEST(ArrangeLayout, DropDocksAgainstAnotherThumbnail)
{
    const QRect picked(500, 400, 80, 60);
    const QRect other(100, 100, 120, 90); // right edge 220
    const QSize tool(1000, 600);
    const std::vector<QRect> thumbs{other, picked};
    // Left edge 6 pixels right of the other's right edge, tops 9 apart.
    EXPECT_EQ(DropPosition(QRect(226, 109, 80, 60), picked, thumbs, {}, tool), QPoint(220, 100));
    // Tops 10 apart: no dock.
    EXPECT_EQ(DropPosition(QRect(226, 110, 80, 60), picked, thumbs, {}, tool), QPoint(226, 110));
    // Below it.
    EXPECT_EQ(DropPosition(QRect(104, 195, 80, 60), picked, thumbs, {}, tool), QPoint(100, 190));
}

TEST(ArrangeLayout, DropStaysInsideTheToolAndSnapsToMonitorFrames)
{
    const QRect picked(500, 300, 80, 60);
    const QSize tool(1000, 600);
    const std::vector<QRect> monitors{QRect(50, 50, 900, 500)};
    // Dragged past the right edge: kept inside, then its right edge meets nothing within 10.
    EXPECT_EQ(DropPosition(QRect(990, 300, 80, 60), picked, {picked}, {}, tool), QPoint(920, 300));
    // Near the monitor frame's top-left corner: both directions snap.
    EXPECT_EQ(DropPosition(QRect(57, 44, 80, 60), picked, {picked}, monitors, tool),
              QPoint(50, 50));
    // Near its bottom-right corner.
    EXPECT_EQ(DropPosition(QRect(865, 485, 80, 60), picked, {picked}, monitors, tool),
              QPoint(870, 490));
}
