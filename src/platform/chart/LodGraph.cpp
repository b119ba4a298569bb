#include "platform/chart/LodGraph.h"

#include <QImage>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace
{
// Pixel columns of the key axis as last laid out.
int Columns(const QCPAxis &keyAxis)
{
    const QCPAxisRect *rect = keyAxis.axisRect();
    return keyAxis.orientation() == Qt::Horizontal ? rect->width() : rect->height();
}

const char kFeederName[] = "daxo-lod-feeder";
const char kLayerName[] = "daxo-lod-traces";

// Where the plot's traces are drawn during one replot, one pixel column after the other.
//
// A 1-pixel polyline through the minimum and maximum of every column strokes each column top to
// bottom and then runs diagonally to the next column's extreme: twice the pixels the trace
// covers, each set by the line rasteriser on its own and a whole image row apart from the
// next. Once the traces fill their axes that is most of the chart, several times over. Here
// each column's span (its lowest to its highest point, plus the share of the segments joining
// it to its neighbours up to where they cross the column's edge) is
// one run of consecutive bytes, since the canvas is held column by column, one byte a pixel
// naming the trace's colour in a small palette (a quarter of the memory to write, and the
// canvas stays in the cache); segments that
// cross several columns (sparse data, a zoomed view) are split into their columns' spans the
// same way, so spikes one column wide and flat stretches show as the line showed them. After
// the last trace the canvas is turned the right way round once and laid over the layer.
class TLodCanvas
{
public:
    // The painter's device pixels (covers any device pixel ratio); false when the painter
    // cannot be served here (then the trace is drawn as the chart kit draws it).
    bool Begin(QCPPainter &painter)
    {
        const QTransform t = painter.deviceTransform();
        if (t.type() > QTransform::TxScale || painter.antialiasing() || !painter.device())
            return false;
        FTransform = t;
        const int w = painter.device()->width(), h = painter.device()->height();
        if (w != FWidth || h != FHeight) {
            FWidth = w;
            FHeight = h;
            FPixels.assign(std::size_t(w) * std::size_t(h), 0u);
            ClearDirty();
        }
        FDpr = painter.device()->devicePixelRatioF();
        return w > 0 && h > 0;
    }

    QPointF Map(const QPointF &p) const { return FTransform.map(p); }

    // The palette entry of a colour for this replot; 0 when the palette is full (the trace is
    // then drawn as the chart kit draws it).
    quint8 Colour(quint32 argb)
    {
        for (std::size_t i = 1; i < FPalette.size(); ++i)
            if (FPalette[i] == argb)
                return quint8(i);
        if (FPalette.size() > 255)
            return 0;
        FPalette.push_back(argb);
        return quint8(FPalette.size() - 1);
    }
    QRect MapClip(const QRect &r) const
    {
        return FTransform.mapRect(QRectF(r)).toAlignedRect() & QRect(0, 0, FWidth, FHeight);
    }

    void Span(int x, int top, int bottom, const QRect &clip, quint8 colour)
    {
        if (x < clip.left() || x > clip.right())
            return;
        top = std::max(top, clip.top());
        bottom = std::min(bottom, clip.bottom());
        if (top > bottom)
            return;
        quint8 *column = FPixels.data() + std::size_t(x) * std::size_t(FHeight);
        std::fill(column + top, column + bottom + 1, colour);
        FLeft = std::min(FLeft, x);
        FRight = std::max(FRight, x);
        FTop = std::min(FTop, top);
        FBottom = std::max(FBottom, bottom);
    }

    // The segment's share of each column it crosses.
    void Segment(QPointF a, QPointF b, const QRect &clip, quint8 colour)
    {
        if (a.x() > b.x())
            std::swap(a, b);
        const int x0 = int(std::floor(a.x())), x1 = int(std::floor(b.x()));
        const double slope = b.x() > a.x() ? (b.y() - a.y()) / (b.x() - a.x()) : 0.0;
        for (int x = std::max(x0, clip.left()); x <= std::min(x1, clip.right()); ++x) {
            const double from = std::max(a.x(), double(x)), to = std::min(b.x(), double(x + 1));
            const double y0 = a.y() + (from - a.x()) * slope, y1 = a.y() + (to - a.x()) * slope;
            Span(x, int(std::floor(std::min(y0, y1) + 0.5)),
                 int(std::floor(std::max(y0, y1) + 0.5)), clip, colour);
        }
    }

    // Lays what was drawn over the painter's layer and clears it for the next replot.
    void Flush(QCPPainter &painter)
    {
        if (FLeft > FRight) {
            FPalette.resize(1);
            return;
        }
        const QRect d(QPoint(FLeft, FTop), QPoint(FRight, FBottom));
        const quint32 *palette = FPalette.data();
        QImage image(d.size(), QImage::Format_ARGB32_Premultiplied);
        // Blocks of 32 x 32 keep both the columns read and the rows written in the cache.
        constexpr int B = 32;
        for (int x0 = d.left(); x0 <= d.right(); x0 += B)
            for (int y0 = d.top(); y0 <= d.bottom(); y0 += B)
                for (int y = y0; y < std::min(y0 + B, d.bottom() + 1); ++y) {
                    auto *row = reinterpret_cast<quint32 *>(image.scanLine(y - d.top()));
                    for (int x = x0; x < std::min(x0 + B, d.right() + 1); ++x) {
                        quint8 &px = FPixels[std::size_t(x) * std::size_t(FHeight) + y];
                        row[x - d.left()] = palette[px];
                        px = 0u;
                    }
                }
        image.setDevicePixelRatio(FDpr);
        painter.save();
        painter.setWorldTransform(QTransform());
        painter.setClipping(false);
        painter.drawImage(QPointF(d.left() / FDpr, d.top() / FDpr), image);
        painter.restore();
        ClearDirty();
        FPalette.resize(1);
    }

private:
    void ClearDirty()
    {
        FLeft = FTop = INT_MAX;
        FRight = FBottom = INT_MIN;
    }

    std::vector<quint8> FPixels; // column by column: x * height + y; 0 nothing drawn
    std::vector<quint32> FPalette{0u};
    int FWidth = 0, FHeight = 0;
    qreal FDpr = 1.0;
    QTransform FTransform;
    int FLeft = INT_MAX, FTop = INT_MAX, FRight = INT_MIN, FBottom = INT_MIN;
};

// Last on the traces' layer: lays the canvas over it once every trace has drawn.
class TLodComposite : public QCPLayerable
{
public:
    TLodComposite(QCustomPlot &plot, TLodCanvas &canvas)
        : QCPLayerable(&plot, QLatin1String(kLayerName)), FCanvas(canvas)
    {
    }
    // Keeps this after every trace added since.
    void MoveLast() { setLayer(QLatin1String(kLayerName)); }

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override
    {
        painter->setAntialiasing(false);
    }
    void draw(QCPPainter *painter) override { FCanvas.Flush(*painter); }

private:
    TLodCanvas &FCanvas;
};

// A trace drawn into the plot's canvas; pens the canvas does not draw (wider than a pixel,
// styled, translucent, antialiased) and vector output (printing, PDF) take the chart kit's
// own way, straight onto the layer.
class TEnvelopeGraph : public QCPGraph
{
public:
    TEnvelopeGraph(QCPAxis *key, QCPAxis *value, TLodCanvas &canvas)
        : QCPGraph(key, value), FCanvas(canvas)
    {
    }

protected:
    void drawLinePlot(QCPPainter *painter, const QVector<QPointF> &lines) const override
    {
        const QPen pen = painter->pen();
        if (lineStyle() != lsLine || pen.style() != Qt::SolidLine || pen.widthF() > 1.0 ||
            pen.color().alpha() != 255 || painter->modes().testFlag(QCPPainter::pmVectorized) ||
            !FCanvas.Begin(*painter)) {
            QCPGraph::drawLinePlot(painter, lines);
            return;
        }
        const quint8 argb = FCanvas.Colour(pen.color().rgba());
        if (argb == 0) {
            QCPGraph::drawLinePlot(painter, lines);
            return;
        }
        const QRect clip = FCanvas.MapClip(clipRect());
        GatherColumns(lines, clip);
        const std::size_t n = FColumns.size();
        for (std::size_t i = 0; i < n; ++i) {
            const TColumn &c = FColumns[i];
            int top = c.Top, bottom = c.Bottom;
            // The share of a joining segment that lies in this column: up to where it crosses
            // into the next column (or from where it came in from the previous one).
            auto reach = [&](const QPointF &from, const QPointF &to, double boundary) {
                const double dx = to.x() - from.x();
                const double t = dx > 0 ? std::clamp((boundary - from.x()) / dx, 0.0, 1.0) : 0.5;
                const int y = int(std::floor(from.y() + t * (to.y() - from.y()) + 0.5));
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            };
            if (i > 0 && !c.Break && FColumns[i - 1].X == c.X - 1)
                reach(FColumns[i - 1].LastAt, c.FirstAt, c.X);
            if (i + 1 < n && !FColumns[i + 1].Break) {
                const TColumn &next = FColumns[i + 1];
                if (next.X == c.X + 1)
                    reach(c.LastAt, next.FirstAt, c.X + 1);
                else
                    FCanvas.Segment(c.LastAt, next.FirstAt, clip, argb);
            }
            FCanvas.Span(c.X, top, bottom, clip, argb);
        }
    }

private:
    // One pixel column of the line: its extent and where the line enters and leaves it.
    struct TColumn {
        int X, Top, Bottom;
        QPointF FirstAt, LastAt;
        bool Break; // the line broke (a missing value) before this column
    };

    void GatherColumns(const QVector<QPointF> &lines, const QRect &clip) const
    {
        FColumns.clear();
        // Rows far off the axis add nothing but pixels the clipping throws away.
        const double yLo = clip.top() - 2.0, yHi = clip.bottom() + 2.0;
        bool broken = true;
        for (const QPointF &logical : lines) {
            if (std::isnan(logical.x()) || std::isnan(logical.y())) {
                broken = true;
                continue;
            }
            QPointF p = FCanvas.Map(logical);
            p.setY(std::clamp(p.y(), yLo, yHi));
            const double xLimit = 1e6; // far outside any device
            p.setX(std::clamp(p.x(), -xLimit, xLimit));
            const int x = int(std::floor(p.x()));
            const int y = int(std::floor(p.y() + 0.5));
            if (!broken && !FColumns.empty() && FColumns.back().X == x) {
                TColumn &c = FColumns.back();
                c.Top = std::min(c.Top, y);
                c.Bottom = std::max(c.Bottom, y);
                c.LastAt = p;
                continue;
            }
            FColumns.push_back(TColumn{x, y, y, p, p, broken});
            broken = false;
        }
    }

    TLodCanvas &FCanvas;
    // Reused from frame to frame: a few thousand columns a trace.
    mutable std::vector<TColumn> FColumns;
};
} // namespace

// One per plot (a child of it): after the layout step, feeds every graph of the plot that is
// due, the envelopes side by side.
class TLodFeeder : public QObject
{
public:
    static TLodFeeder &Of(QCustomPlot &plot)
    {
        QObject *found =
            plot.findChild<QObject *>(QLatin1String(kFeederName), Qt::FindDirectChildrenOnly);
        return found ? *static_cast<TLodFeeder *>(found) : *new TLodFeeder(plot);
    }

    void Add(TLodGraph *graph)
    {
        FGraphs.push_back(graph);
        FComposite->MoveLast();
    }
    TLodCanvas &Canvas() { return FCanvas; }

private:
    explicit TLodFeeder(QCustomPlot &plot) : QObject(&plot)
    {
        setObjectName(QLatin1String(kFeederName));
        // The traces share a layer of their own under the plot's main one, so what is added
        // to the plot later (markers, lines) stays above them, and nothing else is drawn
        // between the first trace and the canvas laid over the layer.
        if (!plot.layer(QLatin1String(kLayerName)))
            plot.addLayer(QLatin1String(kLayerName), plot.layer(QStringLiteral("main")),
                          QCustomPlot::limBelow);
        FComposite = new TLodComposite(plot, FCanvas);
        // After the layout step the axes know their pixel lengths for this frame, and nothing
        // has been drawn yet: the one moment a resize and a range change can both be honoured.
        connect(&plot, &QCustomPlot::afterLayout, this, &TLodFeeder::FeedDue);
    }

    // Shared with the helper threads, which may start after the work is all done.
    struct TBatch {
        std::vector<TLodGraph::TJob> jobs;
        std::atomic<std::size_t> next{0};
        std::size_t done = 0;
        std::mutex mutex;
        std::condition_variable finished;

        void Work()
        {
            for (std::size_t i; (i = next++) < jobs.size();) {
                jobs[i].Envelope();
                std::lock_guard lock(mutex);
                if (++done == jobs.size())
                    finished.notify_all();
            }
        }
    };

    void FeedDue()
    {
        std::erase_if(FGraphs, [](const QPointer<TLodGraph> &g) { return g.isNull(); });
        std::vector<TLodGraph *> due;
        for (const QPointer<TLodGraph> &g : FGraphs)
            if (g->Due())
                due.push_back(g);
        if (due.empty())
            return;
        auto batch = std::make_shared<TBatch>();
        for (TLodGraph *g : due)
            if (TLodGraph::TJob job = g->BeginFeed(); job.series)
                batch->jobs.push_back(job);
        // Only threads idle right now help (tryStart): waiting for a pool busy with other work
        // would stall the chart. This thread works too, so the batch finishes either way.
        const int helpers =
            std::min<int>(int(batch->jobs.size()) - 1, QThread::idealThreadCount() - 1);
        for (int h = 0; h < helpers; ++h)
            if (!QThreadPool::globalInstance()->tryStart([batch] { batch->Work(); }))
                break;
        batch->Work();
        {
            std::unique_lock lock(batch->mutex);
            batch->finished.wait(lock, [&] { return batch->done == batch->jobs.size(); });
        }
        for (TLodGraph *g : due)
            g->EndFeed();
    }

    std::vector<QPointer<TLodGraph>> FGraphs;
    TLodCanvas FCanvas;
    TLodComposite *FComposite = nullptr; // the plot's child
};

TLodGraph::TLodGraph(QCPAxis *keyAxis, QCPAxis *valueAxis, QObject *parent)
    : QObject(parent), FPlot(keyAxis->parentPlot())
{
    TLodFeeder &feeder = TLodFeeder::Of(*FPlot);
    // Registers itself with the plot, as addGraph() would.
    FGraph = new TEnvelopeGraph(keyAxis, valueAxis, feeder.Canvas());
    FGraph->setLayer(QLatin1String(kLayerName));
    FGraph->setAdaptiveSampling(false);
    connect(keyAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            [this] { FStale = true; });
    feeder.Add(this);
}

TLodGraph::~TLodGraph()
{
    if (FPlot && FGraph)
        FPlot->removeGraph(FGraph);
}

void TLodGraph::SetSeries(std::shared_ptr<const TLodSeries> series)
{
    FSeries = std::move(series);
    FStale = true;
    FBufferKey = FSpareKey = TFeedKey{};
}

bool TLodGraph::Due() const
{
    // A hidden trace costs nothing; what changed meanwhile is still told apart when it shows.
    if (!FGraph || !FGraph->keyAxis() || !FGraph->realVisibility())
        return false;
    const QCPAxis &axis = *FGraph->keyAxis();
    return FStale || Columns(axis) != FFedColumns || axis.range() != FFedRange;
}

void TLodGraph::Refeed()
{
    if (!FGraph || !FGraph->keyAxis())
        return;
    BeginFeed().Envelope();
    EndFeed();
}

void TLodGraph::TJob::Envelope() const
{
    if (series)
        series->Envelope(range.lower, range.upper, columns, *out);
}

TLodGraph::TJob TLodGraph::BeginFeed()
{
    const QCPAxis &axis = *FGraph->keyAxis();
    int columns = Columns(axis);
    if (columns <= 0 && FPlot) // not laid out yet
        columns = axis.orientation() == Qt::Horizontal ? FPlot->width() : FPlot->height();
    // Let go of the points the graph holds first: the buffers are then ours alone and are
    // refilled in place instead of copied.
    FGraph->data()->set(QVector<QCPGraphData>(), true);
    FFedRange = axis.range();
    FFedColumns = Columns(axis);
    FStale = false;
    const TFeedKey key{FSeries.get(), FFedRange, columns};
    // The points shown now become the spare either way.
    std::swap(FBuffer, FSpare);
    std::swap(FBufferKey, FSpareKey);
    if (FBufferKey == key)
        return TJob{}; // the view just left: its points are back, nothing to work out
    FBuffer.clear();
    // Two points a column is what a trace takes at most without gaps, and exactly with one
    // sample a column: the first frame grows the buffer once, not a dozen times.
    FBuffer.reserve(2 * qsizetype(std::max(columns, 0)) + 4);
    FBufferKey = key;
    return TJob{FSeries, FFedRange, columns, &FBuffer};
}

void TLodGraph::EndFeed()
{
    if (FGraph)
        FGraph->data()->set(FBuffer, true);
}
