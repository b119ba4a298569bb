#include <gtest/gtest.h>

#include "platform/chart/CursorLayer.h"

namespace
{
// A vertical line item that counts how often it is drawn.
class TCountingLine : public QCPItemStraightLine
{
public:
    explicit TCountingLine(QCustomPlot *plot) : QCPItemStraightLine(plot) {}
    int draws = 0;

protected:
    void draw(QCPPainter *painter) override
    {
        ++draws;
        QCPItemStraightLine::draw(painter);
    }
};

void PlaceAt(QCPItemStraightLine &line, double x)
{
    line.point1->setCoords(x, 0);
    line.point2->setCoords(x, 1);
}
} // namespace

TEST(CursorLayer, StepRedrawsOnlyTheCursor)
{
    QCustomPlot plot;
    plot.resize(600, 300);
    plot.xAxis->setRange(0, 100);
    TCursorLayer cursorLayer(plot);

    auto *trace = new TCountingLine(&plot); // stands for everything below the cursor
    trace->setPen(QPen(Qt::blue));
    PlaceAt(*trace, 20);
    auto *cursor = new TCountingLine(&plot);
    cursor->setPen(QPen(Qt::red, 3));
    cursorLayer.Adopt(*cursor);
    PlaceAt(*cursor, 50);
    ASSERT_EQ(cursor->layer(), cursorLayer.Layer());
    plot.replot();
    ASSERT_EQ(trace->draws, 1);
    ASSERT_EQ(cursor->draws, 1);

    PlaceAt(*cursor, 70);
    cursorLayer.Replot();
    EXPECT_EQ(trace->draws, 1) << "the layers below keep their buffers";
    EXPECT_EQ(cursor->draws, 2);

    // What the widget shows is put together from the buffers: the cursor moved, the rest stayed.
    const QImage shown = plot.grab().toImage();
    const int row = int(plot.yAxis->coordToPixel(plot.yAxis->range().center()));
    auto isRed = [&](double x) {
        const QRgb p = shown.pixel(int(plot.xAxis->coordToPixel(x)), row);
        return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
    };
    auto isBlue = [&](double x) {
        const QRgb p = shown.pixel(int(plot.xAxis->coordToPixel(x)), row);
        return qBlue(p) > 200 && qRed(p) < 80;
    };
    EXPECT_TRUE(isRed(70));
    EXPECT_FALSE(isRed(50));
    EXPECT_TRUE(isBlue(20));
}

TEST(CursorLayer, TopmostAndCreatedOnce)
{
    QCustomPlot plot;
    const int before = plot.layerCount();
    TCursorLayer first(plot);
    TCursorLayer second(plot);
    EXPECT_EQ(plot.layerCount(), before + 1);
    EXPECT_EQ(first.Layer(), second.Layer());
    EXPECT_EQ(first.Layer()->index(), plot.layerCount() - 1);
    EXPECT_EQ(first.Layer()->mode(), QCPLayer::lmBuffered);
}
