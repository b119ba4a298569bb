// What a configuration file's "[Advanced Graph]" section draws on a chart, and how the chart's
// mouse zooms and pans with it: rendered to an image and read back pixel by pixel, and driven
// with mouse events as a user would.
#include "test_support.h"
#include "graph/ui/ChartDecorations.h"
#include "config/ConfigFormat.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <qcustomplot.h>

namespace
{
// Title: a raised bevel 3 wide inside a red frame 3 wide, yellow fill, blue text with a maroon
// shadow 4 px off, the frame hugging the text. Footnote: across the chart, an aqua to navy
// gradient. Subtitle: at its own place (150, 110), navy bold glyphs outlined 2 px in lime, no
// fill. Panel: silver, a single border line, a raised outer and a lowered inner bevel
// 3 wide with 6 px between. Zoom: middle button, animated in 4 steps, at least 40 px; panning
// both ways with the left button.
TAdvancedGraph DecorationsFile()
{
    const std::optional<QStringList> lines =
        ReadConfigLines(daxoTestData(QStringLiteral("graph/chart-decorations.hcf")));
    EXPECT_TRUE(lines.has_value());
    TAdvancedGraph a;
    QString message;
    EXPECT_EQ(ReadAdvancedGraphRecords(lines.value_or(QStringList()), 3, {}, a, message),
              TGraphSectionRead::Read)
        << message.toStdString();
    return a;
}

// The file's texts on a plain panel, so that only the texts draw edges.
TAdvancedGraph TextsOnly()
{
    TAdvancedGraph a = DecorationsFile();
    a.BorderStyle = a.BorderWidth = a.InnerBevel = a.OuterBevel = 0;
    return a;
}

struct TPlot {
    TPlot()
    {
        Plot.resize(400, 300);
        // Shown, so that the plot takes its size as a window gives it.
        Plot.show();
        Plot.xAxis->setRange(0, 100);
        Plot.yAxis->setRange(0, 50);
    }
    QImage Render()
    {
        Plot.replot();
        return Plot.toPixmap(400, 300).toImage().convertToFormat(QImage::Format_RGB32);
    }
    QCustomPlot Plot;
};

QRect ElementRect(QCustomPlot &plot, const char *name)
{
    auto *e = plot.findChild<QCPTextElement *>(QLatin1String(name));
    return e ? e->outerRect() : QRect();
}

int Count(const QImage &image, const QRect &area, QColor colour, int tolerance = 24)
{
    int n = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right());
             ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

void Send(QWidget &target, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), target.mapToGlobal(QPointF(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

void Drag(QWidget &target, Qt::MouseButton button, QPoint from, QPoint to)
{
    Send(target, QEvent::MouseButtonPress, from, button, button);
    for (int k = 1; k <= 4; ++k)
        Send(target, QEvent::MouseMove, from + (to - from) * k / 4, Qt::NoButton, button);
    Send(target, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

template <typename F> bool WaitFor(F done)
{
    QDeadlineTimer deadline(3000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}
} // namespace

TEST(ChartDecorations, ThePanelsBorderAndBevelsFrameTheChart)
{
    TPlot p;
    ApplyAdvancedGraphToChart(p.Plot, DecorationsFile());
    const QImage image = p.Render();
    const QColor black(0, 0, 0), light(255, 255, 255), dark(128, 128, 128), silver(192, 192, 192);
    // From the edge in: the border line, the raised bevel (light above and left, dark below and
    // right), 6 px of panel, the lowered bevel (the other way round).
    struct TPixel {
        int X, Y;
        QColor Colour;
    } pixels[] = {{0, 150, black},   {399, 150, black}, {1, 150, light},   {3, 150, light},
                  {398, 150, dark},  {396, 150, dark},  {200, 1, light},   {200, 298, dark},
                  {4, 150, silver},  {9, 150, silver},  {10, 150, dark},   {12, 150, dark},
                  {389, 150, light}, {200, 10, dark},   {200, 289, light}, {13, 150, silver}};
    for (const TPixel &px : pixels)
        EXPECT_EQ(image.pixelColor(px.X, px.Y), px.Colour) << px.X << "," << px.Y;

    // Without border and bevels the edge is the panel's colour.
    TAdvancedGraph plain = DecorationsFile();
    plain.BorderStyle = plain.InnerBevel = plain.OuterBevel = 0;
    plain.BorderWidth = 0;
    TPlot q;
    ApplyAdvancedGraphToChart(q.Plot, plain);
    const QImage bare = q.Render();
    for (const QPoint at : {QPoint(0, 150), QPoint(2, 150), QPoint(398, 150), QPoint(11, 150)})
        EXPECT_EQ(bare.pixelColor(at), silver) << at.x();
}

TEST(ChartDecorations, TheTitleShowsItsFrameBevelShadowAndFill)
{
    TPlot p;
    const TAdvancedGraph a = TextsOnly();
    ApplyAdvancedGraphToChart(p.Plot, a);
    const QImage image = p.Render();
    const QRect title = ElementRect(p.Plot, "daxo-chart-title");
    ASSERT_TRUE(title.isValid());
    // The frame hugs the text: it stands in the middle, not across the chart.
    EXPECT_GT(Count(image, title, Qt::red, 40), 3 * 2 * 20) << "the frame, 3 px wide";
    EXPECT_EQ(Count(image, title.adjusted(0, 0, -title.width() + 20, 0), Qt::red, 40), 0)
        << "a frame adjusted to the text leaves the chart's edge free";
    EXPECT_GT(Count(image, title, Qt::yellow), 200) << "the fill";
    EXPECT_GT(Count(image, title, QColor(255, 255, 255), 0), 30) << "the bevel's light edges";
    EXPECT_GT(Count(image, title, QColor(128, 128, 128), 0), 30) << "the bevel's dark edges";
    EXPECT_GT(Count(image, title, QColor(128, 0, 0), 40), 20) << "the text's shadow";
    EXPECT_GT(Count(image, title, Qt::blue, 60), 20) << "the text";

    // The same title without frame, bevel and shadow: none of their colours.
    TAdvancedGraph plain = a;
    plain.Texts[0].FrameVisible = false;
    plain.Texts[0].Bevel = 0;
    plain.Texts[0].ShadowHorizontal = plain.Texts[0].ShadowVertical = 0;
    TPlot q;
    ApplyAdvancedGraphToChart(q.Plot, plain);
    const QImage bare = q.Render();
    const QRect t = ElementRect(q.Plot, "daxo-chart-title");
    EXPECT_EQ(Count(bare, t, Qt::red, 40), 0);
    EXPECT_EQ(Count(bare, t, QColor(128, 0, 0), 40), 0);
    EXPECT_EQ(Count(bare, t, QColor(255, 255, 255), 0), 0);
    EXPECT_GT(Count(bare, t, Qt::yellow), 200) << "the fill stays";

    // Transparent: nothing behind the text.
    plain.Texts[0].Transparent = true;
    TPlot r;
    ApplyAdvancedGraphToChart(r.Plot, plain);
    EXPECT_EQ(Count(r.Render(), ElementRect(r.Plot, "daxo-chart-title"), Qt::yellow), 0);
}

// A text with a custom position stands where the file puts it and leaves the chart its room;
// an outlined font shows its glyphs' edges in the outline's colour and pen.
TEST(ChartDecorations, TheSubtitleStandsAtItsOwnPlaceWithItsFontOutlined)
{
    const QColor lime(0, 255, 0), navy(0, 0, 128);
    TPlot p;
    const TAdvancedGraph a = TextsOnly();
    ApplyAdvancedGraphToChart(p.Plot, a);
    const QImage image = p.Render();
    const QRect sub = ElementRect(p.Plot, "daxo-chart-subtitle");
    ASSERT_TRUE(sub.isValid());
    EXPECT_EQ(sub.topLeft(), QPoint(150, 110));
    EXPECT_LT(sub.width(), 200) << "the frame is adjusted to the text";
    EXPECT_GT(Count(image, sub, lime, 60), 60) << "the outline";
    EXPECT_GT(Count(image, sub, navy, 40), 20) << "the glyphs' fill";
    EXPECT_EQ(Count(image, QRect(0, 0, 400, 100), lime, 60), 0) << "nothing at the top";

    // It takes no room: the plot is as large as without the subtitle, and smaller when the
    // same text stands in the layout.
    TAdvancedGraph without = a;
    without.Texts[1].Visible = false;
    TPlot q;
    ApplyAdvancedGraphToChart(q.Plot, without);
    q.Render();
    EXPECT_EQ(p.Plot.axisRect()->rect(), q.Plot.axisRect()->rect());
    TAdvancedGraph inLayout = a;
    inLayout.Texts[1].CustomPosition = false;
    TPlot r;
    ApplyAdvancedGraphToChart(r.Plot, inLayout);
    r.Render();
    EXPECT_GT(r.Plot.axisRect()->rect().top(), q.Plot.axisRect()->rect().top() + 15);
    EXPECT_NE(ElementRect(r.Plot, "daxo-chart-subtitle").topLeft(), QPoint(150, 110));

    // The outline's own settings.
    const struct {
        const char *Case;
        bool Visible;
        int Width, PenStyle;
        bool Lime;
    } cases[] = {{"no outline", false, 2, 0, false},
                 {"1 px", true, 1, 0, true},
                 {"4 px", true, 4, 0, true},
                 {"clear pen", true, 2, 5, false}};
    int thin = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TAdvancedGraph b = a;
        b.Texts[1].OutlineVisible = c.Visible;
        b.Texts[1].OutlineWidth = c.Width;
        b.Texts[1].OutlinePenStyle = c.PenStyle;
        TPlot t;
        ApplyAdvancedGraphToChart(t.Plot, b);
        const QImage shown = t.Render();
        const QRect at = ElementRect(t.Plot, "daxo-chart-subtitle");
        EXPECT_EQ(at.topLeft(), QPoint(150, 110));
        const int outline = Count(shown, at, lime, 60);
        EXPECT_EQ(outline > 0, c.Lime) << outline;
        EXPECT_GT(Count(shown, at, navy, 40), 20) << "the glyphs are there in every case";
        if (c.Width == 1 && c.Visible)
            thin = outline;
        if (c.Width == 4 && c.Visible)
            EXPECT_GT(outline, thin * 3 / 2) << "a wider pen, more outline";
    }
}

TEST(ChartDecorations, TheFootnotesGradientRunsDownAcrossTheChart)
{
    TPlot p;
    ApplyAdvancedGraphToChart(p.Plot, TextsOnly());
    const QImage image = p.Render();
    const QRect foot = ElementRect(p.Plot, "daxo-chart-footnote");
    ASSERT_TRUE(foot.isValid());
    ASSERT_GT(foot.top(), 150) << "below the plot";
    // Away from the text, near the chart's left edge: the box spans the width.
    const int x = foot.left() + 4;
    int first = -1, last = -1;
    for (int y = foot.top(); y <= foot.bottom(); ++y)
        if (image.pixelColor(x, y) != QColor(192, 192, 192)) {
            if (first < 0)
                first = y;
            last = y;
        }
    ASSERT_GE(last - first, 8);
    const QColor top = image.pixelColor(x, first), bottom = image.pixelColor(x, last);
    EXPECT_GT(top.green(), 200) << "aqua at the top";
    EXPECT_LT(bottom.green(), 40) << "navy at the bottom";
    EXPECT_GT(bottom.blue(), 100);
}

TEST(ChartMouse, TheFilesButtonsStepsAndSmallestRectangleGovernTheZoom)
{
    TPlot p;
    ApplyAdvancedGraphToChart(p.Plot, DecorationsFile());
    TChartMouse *mouse = TChartMouse::Of(p.Plot);
    ASSERT_NE(mouse, nullptr);
    p.Render();
    std::vector<QCPRange> steps;
    QObject::connect(p.Plot.xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged),
                     [&](const QCPRange &r) { steps.push_back(r); });
    const QRect area = p.Plot.axisRect()->rect();
    const int y = area.center().y();
    const int left = area.left() + area.width() / 4, right = area.left() + area.width() / 2;

    // The left button pans (both ways), it does not zoom.
    Drag(p.Plot, Qt::LeftButton, {left, y}, {right, y});
    ASSERT_FALSE(steps.empty()) << "panned";
    EXPECT_NEAR(steps.back().size(), 100.0, 1e-9);
    EXPECT_LT(steps.back().lower, 0.0) << "dragged right: what lay to the left comes in";
    p.Plot.xAxis->setRange(0, 100);
    steps.clear();

    // The middle button draws the zoom rectangle; 30 px is below the file's 40.
    Drag(p.Plot, Qt::MiddleButton, {left, y}, {left + 30, y + 30});
    QCoreApplication::processEvents();
    EXPECT_TRUE(steps.empty());

    const double lo = p.Plot.xAxis->pixelToCoord(left);
    const double hi = p.Plot.xAxis->pixelToCoord(right);
    Drag(p.Plot, Qt::MiddleButton, {left, y - 20}, {right, y + 20});
    ASSERT_TRUE(WaitFor([&] { return !mouse->Animating(); }));
    ASSERT_EQ(steps.size(), 4u) << "the file's 4 steps";
    EXPECT_NEAR(steps.back().lower, lo, 1e-9);
    EXPECT_NEAR(steps.back().upper, hi, 1e-9);
    for (size_t k = 1; k < steps.size(); ++k)
        EXPECT_LT(steps[k].size(), steps[k - 1].size()) << "each step closer in";
    EXPECT_NEAR(steps[1].lower, lo / 2, 1e-9) << "half way at the second of four";
    EXPECT_EQ(p.Plot.yAxis->range(), QCPRange(0, 50)) << "the file zooms horizontally only";
}

TEST(ChartMouse, AnAxisMovedDuringTheAnimationKeepsItsNewRange)
{
    TPlot p;
    TChartMouse &mouse = TChartMouse::Install(p.Plot);
    TChartMouseSettings s;
    s.AnimationSteps = 5;
    mouse.SetSettings(s);
    p.Render();
    const QRect area = p.Plot.axisRect()->rect();
    mouse.ZoomTo(QRect(area.left() + 50, area.top() + 10, 100, 50));
    ASSERT_TRUE(mouse.Animating());
    p.Plot.xAxis->setRange(10, 20); // e.g. the zoom undone by its key
    ASSERT_TRUE(WaitFor([&] { return !mouse.Animating(); }));
    EXPECT_EQ(p.Plot.xAxis->range(), QCPRange(10, 20));

    // Not animated: at once.
    s.Animated = false;
    mouse.SetSettings(s);
    p.Plot.xAxis->setRange(0, 100);
    mouse.ZoomTo(QRect(area.left(), area.top(), area.width() / 2, 40));
    EXPECT_FALSE(mouse.Animating());
    EXPECT_NEAR(p.Plot.xAxis->range().upper, p.Plot.xAxis->range().lower + 50, 1.0);
}
