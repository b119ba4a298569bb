#include <gtest/gtest.h>

#include "platform/chart/CursorLayer.h"

#include <QCoreApplication>

#include <vector>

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

// A cursor drawn into the buffer below with the traces must look as it does from a buffer of
// its own, at a whole replot and after steps; and only the first step after a whole replot may
// redraw what lies below.
TEST(CursorLayer, SharingTheBufferBelowShowsWhatABufferOfItsOwnShows)
{
    struct TPlot {
        QCustomPlot plot;
        TCursorLayer layer;
        TCountingLine *trace;
        TCountingLine *cursor;
        explicit TPlot(TCursorLayer::TBuffer buffer)
            : layer((plot.resize(600, 300), plot), QStringLiteral("cursor"), buffer)
        {
            plot.xAxis->setRange(0, 100);
            trace = new TCountingLine(&plot);
            trace->setPen(QPen(Qt::blue));
            PlaceAt(*trace, 20.4);
            cursor = new TCountingLine(&plot);
            QPen pen(QColor(220, 30, 30, 200), 1.5);
            pen.setStyle(Qt::DashDotLine);
            cursor->setPen(pen);
            cursor->setAntialiased(true);
            layer.Adopt(*cursor);
            PlaceAt(*cursor, 50.3);
            // Shown, as the chart is: a hidden widget's grab lays it out and replots it whole.
            plot.show();
            QCoreApplication::processEvents();
            plot.replot();
        }
        QImage Shown() { return plot.grab().toImage(); }
    };
    TPlot own(TCursorLayer::TBuffer::Always);
    TPlot shared(TCursorLayer::TBuffer::WhileStepping);
    EXPECT_EQ(shared.layer.Layer()->mode(), QCPLayer::lmLogical) << "shares after a whole replot";
    EXPECT_EQ(shared.Shown(), own.Shown());

    std::vector<int> traceDraws;
    for (double x : {70.7, 71.2, 30.05}) {
        const int before = shared.trace->draws;
        for (TPlot *p : {&own, &shared}) {
            PlaceAt(*p->cursor, x);
            p->layer.Replot();
        }
        traceDraws.push_back(shared.trace->draws - before);

        EXPECT_EQ(shared.layer.Layer()->mode(), QCPLayer::lmBuffered) << x;
        EXPECT_EQ(shared.Shown(), own.Shown()) << x;
    }
    EXPECT_EQ(traceDraws, std::vector<int>({1, 0, 0}))
        << "one whole replot gives the cursor its buffer back, then it moves alone";

    // A zoom redraws whole: the cursor shares again, and the picture still matches.
    for (TPlot *p : {&own, &shared}) {
        p->plot.xAxis->setRange(10, 90);
        p->plot.replot();
    }
    EXPECT_EQ(shared.layer.Layer()->mode(), QCPLayer::lmLogical);
    EXPECT_EQ(shared.Shown(), own.Shown());
}
