#include "platform/chart/LodGraph.h"

#include <QThread>
#include <QThreadPool>

#include <atomic>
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

    void Add(TLodGraph *graph) { FGraphs.push_back(graph); }

private:
    explicit TLodFeeder(QCustomPlot &plot) : QObject(&plot)
    {
        setObjectName(QLatin1String(kFeederName));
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
            batch->jobs.push_back(g->BeginFeed());
        // Only threads idle right now help (tryStart): waiting for a pool busy with other work
        // would stall the chart. This thread works too, so the batch finishes either way.
        const int helpers = std::min<int>(int(due.size()) - 1, QThread::idealThreadCount() - 1);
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
};

TLodGraph::TLodGraph(QCPAxis *keyAxis, QCPAxis *valueAxis, QObject *parent)
    : QObject(parent), FPlot(keyAxis->parentPlot())
{
    FGraph = FPlot->addGraph(keyAxis, valueAxis);
    FGraph->setAdaptiveSampling(false);
    connect(keyAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            [this] { FStale = true; });
    TLodFeeder::Of(*FPlot).Add(this);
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
    // Let go of the points the graph holds first: the buffer is then ours alone and is
    // refilled in place instead of copied.
    FGraph->data()->set(QVector<QCPGraphData>(), true);
    FBuffer.clear();
    // Two points a column is what a trace takes at most without gaps, and exactly with one
    // sample a column: the first frame grows the buffer once, not a dozen times.
    FBuffer.reserve(2 * qsizetype(std::max(columns, 0)) + 4);
    FFedRange = axis.range();
    FFedColumns = Columns(axis);
    FStale = false;
    return TJob{FSeries, FFedRange, columns, &FBuffer};
}

void TLodGraph::EndFeed()
{
    if (FGraph)
        FGraph->data()->set(FBuffer, true);
}
