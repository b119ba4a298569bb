#include "platform/chart/LodGraph.h"

namespace
{
// Pixel columns of the key axis as last laid out.
int Columns(const QCPAxis &keyAxis)
{
    const QCPAxisRect *rect = keyAxis.axisRect();
    return keyAxis.orientation() == Qt::Horizontal ? rect->width() : rect->height();
}
} // namespace

TLodGraph::TLodGraph(QCPAxis *keyAxis, QCPAxis *valueAxis, QObject *parent)
    : QObject(parent), FPlot(keyAxis->parentPlot())
{
    FGraph = FPlot->addGraph(keyAxis, valueAxis);
    FGraph->setAdaptiveSampling(false);
    connect(keyAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            &TLodGraph::MarkStale);
    // After the layout step the axis knows its pixel length for this frame, and nothing has
    // been drawn yet: the one moment a resize and a range change can both be honoured.
    connect(FPlot, &QCustomPlot::afterLayout, this, &TLodGraph::FeedIfStale);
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

void TLodGraph::FeedIfStale()
{
    if (!FGraph || !FGraph->keyAxis())
        return;
    const QCPAxis &axis = *FGraph->keyAxis();
    if (FStale || Columns(axis) != FFedColumns || axis.range() != FFedRange)
        Refeed();
}

void TLodGraph::Refeed()
{
    if (!FGraph || !FGraph->keyAxis())
        return;
    const QCPAxis &axis = *FGraph->keyAxis();
    int columns = Columns(axis);
    if (columns <= 0 && FPlot) // not laid out yet
        columns = axis.orientation() == Qt::Horizontal ? FPlot->width() : FPlot->height();
    // Let go of the points the graph holds first: the buffer is then ours alone and is
    // refilled in place instead of copied.
    FGraph->data()->set(QVector<QCPGraphData>(), true);
    FBuffer.clear();
    if (FSeries)
        FSeries->Envelope(axis.range().lower, axis.range().upper, columns, FBuffer);
    FGraph->data()->set(FBuffer, true);
    FFedRange = axis.range();
    FFedColumns = Columns(axis);
    FStale = false;
}
