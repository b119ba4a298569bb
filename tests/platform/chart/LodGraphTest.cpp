#include <gtest/gtest.h>

#include "platform/chart/LodGraph.h"

#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace
{
// One hour at 100 Hz, a slow wave with a stretch of missing samples from 1000 s to 1200 s.
std::shared_ptr<const TLodSeries> HourSeries()
{
    std::vector<double> x(360000), y(360000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = double(i) * 0.01;
        y[i] = x[i] >= 1000 && x[i] < 1200 ? std::numeric_limits<double>::quiet_NaN()
                                           : std::sin(x[i] / 50.0);
    }
    return std::make_shared<const TLodSeries>(TLodSeries::ShareX(std::move(x)), y);
}

std::vector<std::pair<double, double>> Points(const QCPGraph &graph)
{
    std::vector<std::pair<double, double>> points;
    for (auto it = graph.data()->constBegin(); it != graph.data()->constEnd(); ++it)
        points.emplace_back(it->key, it->value);
    return points;
}

std::vector<std::pair<double, double>> Expected(const TLodSeries &s, const QCPAxis &axis)
{
    QVector<QCPGraphData> out;
    s.Envelope(axis.range().lower, axis.range().upper, axis.axisRect()->width(), out);
    std::vector<std::pair<double, double>> points;
    for (const QCPGraphData &p : out)
        points.emplace_back(p.key, p.value);
    return points;
}

// NaN compares unequal to itself; a break must still match a break.
void ExpectSamePoints(const std::vector<std::pair<double, double>> &got,
                      const std::vector<std::pair<double, double>> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].first, want[i].first) << i;
        if (std::isnan(want[i].second))
            ASSERT_TRUE(std::isnan(got[i].second)) << i;
        else
            ASSERT_EQ(got[i].second, want[i].second) << i;
    }
}

class LodGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plot.resize(900, 400);
        plot.show(); // a hidden widget only learns its new size when shown
        graph = std::make_unique<TLodGraph>(plot.xAxis, plot.yAxis);
        graph->SetSeries(series);
        plot.xAxis->setRange(0, 3600);
        plot.yAxis->setRange(-1.5, 1.5);
        plot.replot();
    }

    QCustomPlot plot;
    std::shared_ptr<const TLodSeries> series = HourSeries();
    std::unique_ptr<TLodGraph> graph;
};
} // namespace

TEST_F(LodGraphTest, FollowsTheKeyRangeAndThePlotWidth)
{
    ASSERT_GT(plot.xAxis->axisRect()->width(), 500);
    const auto full = Points(*graph->Graph());
    EXPECT_LE(full.size(), std::size_t(4 * plot.xAxis->axisRect()->width() + 8));
    ExpectSamePoints(full, Expected(*series, *plot.xAxis));

    struct Step {
        const char *name;
        double lo, hi;
        int width;
        int points; // -1: whatever the envelope gives
    } steps[] = {
        {"zoomed to a minute", 600, 660, 900, -1},
        {"zoomed to two seconds: 201 samples and one each side", 100, 102, 900, 203},
        {"panned across the gap", 900, 1300, 900, -1},
        {"narrower plot", 900, 1300, 300, -1},
        {"wider plot, full range", 0, 3600, 1400, -1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        plot.resize(s.width, 400);
        plot.xAxis->setRange(s.lo, s.hi);
        plot.replot();
        ASSERT_NEAR(plot.xAxis->axisRect()->width(), s.width, 100);
        ExpectSamePoints(Points(*graph->Graph()), Expected(*series, *plot.xAxis));
        if (s.points >= 0) {
            EXPECT_EQ(graph->Graph()->dataCount(), s.points);
        }
    }
}

// The plot must not bridge the missing stretch on its own: with the chart kit's own sampling
// on, the points either side of a gap get joined.
TEST_F(LodGraphTest, DrawnGapStaysEmpty)
{
    graph->Graph()->setPen(QPen(Qt::red, 3));
    plot.yAxis->setRange(0.5, 1.5);
    plot.xAxis->setRange(0, 3600);
    const QImage image = plot.toPixmap(900, 400).toImage();
    // sin(x/50) is near 0.98 to 1 on both sides of the gap: a line across it would be drawn
    // around that height.
    const int left = int(plot.xAxis->coordToPixel(1010)),
              right = int(plot.xAxis->coordToPixel(1190));
    const int top = int(plot.yAxis->coordToPixel(1.5)), bottom = int(plot.yAxis->coordToPixel(0.5));
    int red = 0;
    for (int px = left; px <= right; ++px)
        for (int py = top; py <= bottom; ++py)
            red += qRed(image.pixel(px, py)) > 200 && qGreen(image.pixel(px, py)) < 80;
    EXPECT_EQ(red, 0);
    int redBeside = 0;
    for (int px = int(plot.xAxis->coordToPixel(700)); px < left - 20; ++px)
        for (int py = top; py <= bottom; ++py)
            redBeside += qRed(image.pixel(px, py)) > 200 && qGreen(image.pixel(px, py)) < 80;
    EXPECT_GT(redBeside, 0) << "the trace itself is drawn";
}

TEST_F(LodGraphTest, RefeedServesReadersBeforeTheNextReplot)
{
    plot.xAxis->setRange(100, 102);
    graph->Refeed();
    EXPECT_EQ(graph->Graph()->dataCount(), 203);

    graph->SetSeries(nullptr);
    plot.replot();
    EXPECT_EQ(graph->Graph()->dataCount(), 0);
}

TEST_F(LodGraphTest, HiddenGraphIsFedWhenShown)
{
    graph->Graph()->setVisible(false);
    plot.xAxis->setRange(100, 102);
    plot.replot();
    EXPECT_GT(graph->Graph()->dataCount(), 203) << "still the full hour's envelope";

    graph->Graph()->setVisible(true);
    plot.replot();
    EXPECT_EQ(graph->Graph()->dataCount(), 203);
    ExpectSamePoints(Points(*graph->Graph()), Expected(*series, *plot.xAxis));
}

TEST_F(LodGraphTest, GraphLeavesThePlotWithItsAdapter)
{
    QPointer<QCPGraph> drawn = graph->Graph();
    ASSERT_EQ(plot.graphCount(), 1);
    graph.reset();
    EXPECT_EQ(plot.graphCount(), 0);
    EXPECT_TRUE(drawn.isNull());

    // The other way round: the plot goes first, the adapter outlives it.
    auto other = std::make_unique<QCustomPlot>();
    TLodGraph orphan(other->xAxis, other->yAxis);
    orphan.SetSeries(series);
    other.reset();
    EXPECT_EQ(orphan.Graph(), nullptr);
    orphan.Refeed();
}

// The graphs of a plot are fed together after the layout step; each must get its own series
// at its own axis, whatever happened to the others.
TEST(LodGraphFeeding, EveryGraphOfThePlotInOneReplot)
{
    QCustomPlot plot;
    plot.resize(800, 600);
    plot.show();
    auto *lower = new QCPAxisRect(&plot);
    plot.plotLayout()->addElement(1, 0, lower);
    QCPAxis *keys[2] = {plot.xAxis, lower->axis(QCPAxis::atBottom)};
    QCPAxis *values[2] = {plot.yAxis, lower->axis(QCPAxis::atLeft)};
    keys[0]->setRange(0, 3600);
    keys[1]->setRange(500, 520);

    std::vector<std::shared_ptr<const TLodSeries>> series;
    std::vector<std::unique_ptr<TLodGraph>> graphs;
    for (int i = 0; i < 8; ++i) {
        std::vector<double> x(100000), y(100000);
        for (std::size_t k = 0; k < x.size(); ++k) {
            x[k] = double(k) * 0.036;
            y[k] = std::sin(x[k] * (i + 1) / 40.0) * (i + 1);
        }
        series.push_back(std::make_shared<const TLodSeries>(TLodSeries::ShareX(x), y));
        graphs.push_back(std::make_unique<TLodGraph>(keys[i % 2], values[i % 2]));
        graphs.back()->SetSeries(series.back());
    }
    graphs[3].reset();
    graphs[5]->SetSeries(nullptr);
    plot.replot();

    for (std::size_t i = 0; i < graphs.size(); ++i) {
        SCOPED_TRACE(i);
        if (!graphs[i])
            continue;
        if (!graphs[i]->Series()) {
            EXPECT_EQ(graphs[i]->Graph()->dataCount(), 0);
            continue;
        }
        ExpectSamePoints(Points(*graphs[i]->Graph()), Expected(*series[i], *keys[i % 2]));
    }
}

// Frame after frame the graph is refilled in the same memory, not in a new allocation.
// The points of the view shown and of the one before it are kept in two blocks that every
// later feed refills: no view costs an allocation.
TEST_F(LodGraphTest, RefeedsInPlace)
{
    std::set<const QCPGraphData *> blocks;
    for (double lo : {0.0, 100.0, 700.0, 1500.0, 200.0}) {
        plot.xAxis->setRange(lo, lo + 1800);
        plot.replot();
        blocks.insert(&*graph->Graph()->data()->constBegin());
    }
    EXPECT_EQ(blocks.size(), 2u);
}

// Going back to the view just left (a zoom reset after a zoom in) takes its points back; they
// must be what that view shows now: a new series or another plot width works them out again.
TEST_F(LodGraphTest, TheViewJustLeftIsServedAsItIsNow)
{
    std::vector<double> x(2000), y(2000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = double(i) * 2.0;
        y[i] = std::cos(double(i) / 7.0);
    }
    const auto other = std::make_shared<const TLodSeries>(TLodSeries::ShareX(x), y);
    const QCPRange whole(0, 3600), part(1000, 1400);
    struct Step {
        const char *name;
        std::shared_ptr<const TLodSeries> series; // null: unchanged
        QCPRange range;
        int width;
    } steps[] = {
        {"zoomed in", nullptr, part, 900},
        {"back to the whole run", nullptr, whole, 900},
        {"zoomed in again", nullptr, part, 900},
        {"another series, the view left before", other, whole, 900},
        {"zoomed in on the new series", nullptr, part, 900},
        {"narrower plot, the view left before", nullptr, whole, 600},
        {"back at the old width", nullptr, part, 900},
    };
    std::shared_ptr<const TLodSeries> shown = series;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        if (step.series) {
            shown = step.series;
            graph->SetSeries(shown);
        }
        plot.resize(step.width, 400);
        QCoreApplication::processEvents();
        plot.xAxis->setRange(step.range);
        plot.replot();
        ExpectSamePoints(Points(*graph->Graph()), Expected(*shown, *plot.xAxis));
    }
}

// What the user sees: the chart drawn from the envelope against the same chart drawing every
// sample, pixel by pixel. Only the joins between columns may differ (min and max of a column
// are joined to the next column's, not its last sample to the next one's first): about 3% of
// the drawn pixels here, each a pixel off.
TEST(LodGraphPicture, LooksLikeEverySampleDrawn)
{
    std::vector<double> x(60000), y(60000);
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 0.3);
    double walk = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = double(i) * 0.01;
        walk += noise(rng) * 0.05;
        y[i] = std::sin(x[i] / 20) * 5 + std::sin(x[i] * 1.7) + walk + noise(rng);
        if (i > 30000 && i < 30900)
            y[i] = std::numeric_limits<double>::quiet_NaN();
    }
    auto draw = [&](bool everySample) {
        QCustomPlot plot;
        plot.setNotAntialiasedElements(QCP::aeAll);
        std::unique_ptr<TLodGraph> lod;
        QCPGraph *graph;
        if (everySample) {
            graph = plot.addGraph();
            graph->setAdaptiveSampling(false);
            QVector<QCPGraphData> all;
            for (std::size_t i = 0; i < x.size(); ++i)
                all.append(QCPGraphData(x[i], y[i]));
            graph->data()->set(all, true);
        } else {
            lod = std::make_unique<TLodGraph>(plot.xAxis, plot.yAxis);
            lod->SetSeries(std::make_shared<const TLodSeries>(TLodSeries::ShareX(x), y));
            graph = lod->Graph();
        }
        graph->setPen(QPen(Qt::black, 1));
        plot.xAxis->setRange(-10, 610);
        plot.yAxis->setRange(-12, 12);
        plot.xAxis->grid()->setVisible(false);
        plot.yAxis->grid()->setVisible(false);
        return plot.toPixmap(700, 300).toImage();
    };
    const QImage lod = draw(false), all = draw(true);
    ASSERT_EQ(lod.size(), all.size());
    int inked = 0, differing = 0;
    for (int py = 0; py < all.height(); ++py)
        for (int px = 0; px < all.width(); ++px) {
            inked += qGray(all.pixel(px, py)) < 128;
            differing += (qGray(all.pixel(px, py)) < 128) != (qGray(lod.pixel(px, py)) < 128);
        }
    ASSERT_GT(inked, 5000);
    EXPECT_LT(differing, inked / 20);
}

// A single sample standing out of an hour of flat data is one pixel column wide on the whole
// range, and a zoomed view (fewer samples than columns) still draws the line between samples.
TEST(LodGraphPicture, OneSampleSpikeAndSparseSegmentsAreDrawn)
{
    std::vector<double> x(360000), y(360000, 1.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = double(i) * 0.01;
    y[200000] = 9.0;
    struct TCase {
        double From, To;
    };
    for (const TCase c : {TCase{0, 3600}, TCase{1999.5, 2000.5}}) {
        SCOPED_TRACE(c.From);
        QCustomPlot plot;
        plot.setNotAntialiasedElements(QCP::aeAll);
        TLodGraph lod(plot.xAxis, plot.yAxis);
        lod.SetSeries(std::make_shared<const TLodSeries>(TLodSeries::ShareX(x), y));
        lod.Graph()->setPen(QPen(Qt::black, 1));
        plot.xAxis->grid()->setVisible(false);
        plot.yAxis->grid()->setVisible(false);
        plot.xAxis->setRange(c.From, c.To);
        plot.yAxis->setRange(0, 10);
        const QImage image = plot.toPixmap(800, 300).toImage();
        const int spikeX = int(plot.xAxis->coordToPixel(2000.0));
        const int peakY = int(plot.yAxis->coordToPixel(9.0));
        const int flatY = int(plot.yAxis->coordToPixel(1.0));
        auto inked = [&](int px, int py) {
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (qGray(image.pixel(px + dx, py + dy)) < 128)
                        return true;
            return false;
        };
        EXPECT_TRUE(inked(spikeX, peakY)) << "the spike's top";
        // Halfway up the rising segment: in the spike's column on the whole range, a few pixels
        // left of it when zoomed in.
        EXPECT_TRUE(inked(int(plot.xAxis->coordToPixel(1999.995)), (peakY + flatY) / 2))
            << "the way up to it";
        EXPECT_TRUE(inked(int(plot.xAxis->coordToPixel(c.From + (c.To - c.From) * 0.25)), flatY))
            << "the flat line";
        EXPECT_FALSE(inked(int(plot.xAxis->coordToPixel(c.From + (c.To - c.From) * 0.25)),
                           (peakY + flatY) / 2))
            << "nothing between the flat line and the top away from the spike";
    }
}

// A chart redrawn after each change shows what a chart drawn afresh in that state shows: no
// pixels of an earlier view left behind, the trace drawn last on top where traces cross, and
// the parts the canvas leaves to the chart kit (a wide pen, a selected stretch) in place.
TEST(LodGraphPicture, ARedrawShowsWhatAFreshDrawingShows)
{
    auto wave = [](double phase) {
        std::vector<double> x(40000), y(40000);
        std::mt19937 rng(unsigned(phase * 10));
        std::normal_distribution<double> noise(0, 0.2);
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] = double(i) * 0.01;
            y[i] = i > 15000 && i < 15500 ? std::numeric_limits<double>::quiet_NaN()
                                          : 2 * std::sin(x[i] / 9 + phase) + noise(rng);
        }
        return std::make_shared<const TLodSeries>(TLodSeries::ShareX(std::move(x)), y);
    };
    const std::shared_ptr<const TLodSeries> first = wave(0.0), second = wave(1.3),
                                            third = wave(2.6);
    struct TState {
        const char *What;
        double From, To;
        QColor Colour; // the second trace's
        qreal Width;
        bool FirstShown, Selected;
        QSize Size;
        double Low = -3, High = 3;
        bool Third = false;  // the second trace shows the third series
        bool ByHand = false; // the second trace's points then set on its graph directly
    };
    const TState states[] = {
        {"whole range", 0, 400, Qt::red, 1, true, false, {700, 300}},
        {"zoomed in", 140, 160, Qt::red, 1, true, false, {700, 300}},
        {"zoomed out again, first trace hidden", 0, 400, Qt::red, 1, false, false, {700, 300}},
        {"colour changed", 0, 400, Qt::darkGreen, 1, true, false, {700, 300}},
        {"wide pen", 50, 250, Qt::darkGreen, 3, true, false, {700, 300}},
        {"part selected", 0, 400, Qt::blue, 1, true, true, {700, 300}},
        {"smaller", 10, 390, Qt::blue, 1, true, false, {420, 260}},
        // A view drawn before, drawn again: whatever changed since must show.
        {"zoomed in again", 140, 160, Qt::red, 1, true, false, {700, 300}},
        {"whole range again", 0, 400, Qt::red, 1, true, false, {700, 300}},
        {"zoomed in once more", 140, 160, Qt::red, 1, true, false, {700, 300}},
        {"whole range, value axis moved", 0, 400, Qt::red, 1, true, false, {700, 300}, -2, 4},
        {"zoomed in, value axis back", 140, 160, Qt::red, 1, true, false, {700, 300}},
        {"whole range, another series", 0, 400, Qt::red, 1, true, false, {700, 300}, -3, 3, true},
        {"whole range, points set by hand",
         0,
         400,
         Qt::red,
         1,
         true,
         false,
         {700, 300},
         -3,
         3,
         true,
         true},
        {"zoomed in after the hand-set points",
         140,
         160,
         Qt::red,
         1,
         true,
         false,
         {700, 300},
         -3,
         3,
         true},
        {"whole range, fed again", 0, 400, Qt::red, 1, true, false, {700, 300}, -3, 3, true},
    };
    struct TChart {
        QCustomPlot Plot;
        std::unique_ptr<TLodGraph> First, Second;
        void Show(const TState &s, const std::shared_ptr<const TLodSeries> &a,
                  const std::shared_ptr<const TLodSeries> &b)
        {
            if (!First) {
                Plot.setNotAntialiasedElements(QCP::aeAll);
                Plot.show();
                First = std::make_unique<TLodGraph>(Plot.xAxis, Plot.yAxis);
                First->SetSeries(a);
                Second = std::make_unique<TLodGraph>(Plot.xAxis, Plot.yAxis);
                First->Graph()->setPen(QPen(Qt::black, 1));
                Second->Graph()->setSelectable(QCP::stDataRange);
            }
            if (b && Second->Series() != b)
                Second->SetSeries(b);
            Plot.resize(s.Size);
            QCoreApplication::processEvents();
            First->Graph()->setVisible(s.FirstShown);
            Second->Graph()->setPen(QPen(s.Colour, s.Width));
            Plot.xAxis->setRange(s.From, s.To);
            Plot.yAxis->setRange(s.Low, s.High);
            Second->Refeed();
            Second->Graph()->setSelection(s.Selected ? QCPDataSelection(QCPDataRange(100, 400))
                                                     : QCPDataSelection());
            Plot.replot();
            if (s.ByHand) {
                const int n = 600;
                QVector<double> keys(n), values(n);
                for (int i = 0; i < n; ++i) {
                    keys[i] = s.From + (s.To - s.From) * i / (n - 1);
                    values[i] = i % 2 ? 2.5 : -2.5;
                }
                Second->Graph()->setData(keys, values, true);
                Plot.replot();
            }
        }
    };
    TChart kept;
    for (const TState &s : states) {
        SCOPED_TRACE(s.What);
        kept.Show(s, first, s.Third ? third : second);
        // Points set by hand are drawn on a trace that never showed a series: nothing drawn
        // before can stand in for them.
        TChart fresh;
        fresh.Show(s, first, s.ByHand ? nullptr : s.Third ? third : second);
        const QImage picture = kept.Plot.grab().toImage();
        ASSERT_EQ(picture.size(), s.Size);
        EXPECT_EQ(picture, fresh.Plot.grab().toImage());
        // Something of the traces is drawn (not two blank charts).
        int inked = 0;
        for (int py = 0; py < picture.height(); ++py)
            for (int px = 0; px < picture.width(); ++px)
                inked += picture.pixel(px, py) == s.Colour.rgb();
        EXPECT_GT(inked, 200);
    }
}

// The traces filled in strips and written straight into the plot's buffer show exactly what the
// same traces filled in one pass and laid over it as an image show, whatever the view: traces
// crossing (the last drawn on top), one hidden, lines leaving the axes and joining across the
// strips, a wide pen and a selected stretch the chart kit draws, and a trace on a vertical key
// axis, whose columns come in no order.
TEST(LodGraphPicture, StripsWrittenStraightShowWhatOnePassLaidOverShows)
{
    auto wave = [](double phase, double amplitude) {
        std::vector<double> x(40000), y(40000);
        std::mt19937 rng(unsigned(phase * 10));
        std::normal_distribution<double> noise(0, 0.3);
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] = double(i) * 0.01;
            y[i] = i > 15000 && i < 15500 ? std::numeric_limits<double>::quiet_NaN()
                                          : amplitude * std::sin(x[i] / 9 + phase) + noise(rng);
        }
        return std::make_shared<const TLodSeries>(TLodSeries::ShareX(std::move(x)), y);
    };
    QCustomPlot plot;
    plot.setNotAntialiasedElements(QCP::aePlottables);
    plot.resize(900, 400);
    plot.show();
    const QColor colours[] = {Qt::red, Qt::darkGreen, Qt::blue};
    std::vector<std::unique_ptr<TLodGraph>> traces;
    for (int i = 0; i < 3; ++i) {
        traces.push_back(std::make_unique<TLodGraph>(plot.xAxis, plot.yAxis));
        traces.back()->SetSeries(wave(i * 0.7, 2.0 + i));
        traces.back()->Graph()->setPen(QPen(colours[i], 1));
        traces.back()->Graph()->setSelectable(QCP::stDataRange);
    }
    TLodGraph sideways(plot.yAxis, plot.xAxis);
    sideways.SetSeries(wave(2.0, 100.0));
    sideways.Graph()->setPen(QPen(Qt::magenta, 1));
    sideways.Graph()->setSelectable(QCP::stDataRange);

    struct TState {
        const char *What;
        double From, To, Low, High;
        bool FirstShown = true;
        qreal SecondWidth = 1;
        bool Selected = false, Sideways = false;
    };
    const TState states[] = {
        {"whole range, crossing", 0, 400, -6, 6},
        {"part of the range", 140, 175, -6, 6},
        {"samples columns apart", 160, 162.5, -6, 6},
        {"first trace hidden", 0, 400, -6, 6, false},
        {"lines leaving the axes", -60, 330, -2, 2.5},
        {"wide pen beside thin ones", 0, 400, -6, 6, true, 3},
        {"a stretch selected", 0, 400, -6, 6, true, 1, true},
        {"a vertical key axis", -200, 200, 0, 400, true, 1, true, true},
    };
    struct TRestore {
        ~TRestore() { TLodGraph::SetPlainCanvas(false); }
    } restore;
    for (const TState &s : states) {
        SCOPED_TRACE(s.What);
        traces[0]->Graph()->setVisible(s.FirstShown);
        traces[1]->Graph()->setPen(QPen(colours[1], s.SecondWidth));
        traces[2]->Graph()->setSelection(s.Selected ? QCPDataSelection(QCPDataRange(300, 900))
                                                    : QCPDataSelection());
        sideways.Graph()->setVisible(s.Sideways);
        sideways.Graph()->setSelection(s.Selected ? QCPDataSelection(QCPDataRange(100, 500))
                                                  : QCPDataSelection());
        plot.xAxis->setRange(s.From, s.To);
        plot.yAxis->setRange(s.Low, s.High);
        auto pictures = [&](bool plain) {
            TLodGraph::SetPlainCanvas(plain);
            plot.replot();
            return std::pair(plot.grab().toImage(), plot.toPixmap(700, 300).toImage());
        };
        const auto [laid, laidExport] = pictures(true);
        const auto [written, writtenExport] = pictures(false);
        EXPECT_EQ(written, laid);
        EXPECT_EQ(writtenExport, laidExport);
        const QColor last = s.Sideways ? QColor(Qt::magenta) : colours[2];
        int inked = 0;
        for (int py = 0; py < written.height(); ++py)
            for (int px = 0; px < written.width(); ++px)
                inked += written.pixel(px, py) == last.rgb();
        EXPECT_GT(inked, 200) << "the last trace drawn shows";
    }
}

// The zoom rectangle shows while it is dragged, its moves redraw only its own layer, and it
// leaves nothing behind once let go.
TEST(LodGraphPicture, TheZoomRectangleShowsWhileDraggedAndLeavesNothing)
{
    QCustomPlot plot;
    plot.setNotAntialiasedElements(QCP::aeAll);
    plot.setSelectionRectMode(QCP::srmCustom);
    plot.selectionRect()->setPen(QPen(Qt::magenta));
    plot.resize(700, 300);
    plot.show();
    TLodGraph trace(plot.xAxis, plot.yAxis);
    trace.SetSeries(HourSeries());
    plot.xAxis->setRange(0, 3600);
    plot.yAxis->setRange(-1.5, 1.5);
    plot.replot();
    const QImage before = plot.grab().toImage();
    int replots = 0;
    QObject::connect(&plot, &QCustomPlot::beforeReplot, [&] { ++replots; });
    auto mouse = [&](QEvent::Type type, QPoint at) {
        QMouseEvent e(type, QPointF(at), plot.mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(&plot, &e);
    };
    auto magenta = [&] {
        const QImage now = plot.grab().toImage();
        int n = 0;
        for (int py = 0; py < now.height(); ++py)
            for (int px = 0; px < now.width(); ++px)
                n += now.pixel(px, py) == QColor(Qt::magenta).rgb();
        return n;
    };
    mouse(QEvent::MouseButtonPress, {200, 100});
    mouse(QEvent::MouseMove, {300, 150});
    const int firstMove = replots;
    EXPECT_GT(magenta(), 100);
    mouse(QEvent::MouseMove, {400, 200});
    mouse(QEvent::MouseMove, {450, 220});
    EXPECT_EQ(replots, firstMove) << "a move redraws the rectangle's layer alone";
    EXPECT_GT(magenta(), 300);
    mouse(QEvent::MouseButtonRelease, {450, 220});
    plot.replot();
    EXPECT_EQ(plot.grab().toImage(), before);
    // And a second drag draws again.
    mouse(QEvent::MouseButtonPress, {100, 100});
    mouse(QEvent::MouseMove, {300, 250});
    EXPECT_GT(magenta(), 300);
    mouse(QEvent::MouseButtonRelease, {300, 250});
}
