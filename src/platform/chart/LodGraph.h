#pragma once
// Adapter between a TLodSeries and one QCPGraph: the graph only ever holds the level-of-detail
// points of the visible key range at the key axis's current pixel width. The graph belongs to
// the plot (styling, legend, selection stay on Graph()); this object feeds it.
//
// The points are recomputed once per replot, right after the plot's layout step, whenever the
// key range, the axis's pixel length or the series changed since the last feed, so a drag
// that moves the range many times between two frames costs one envelope.

#include "platform/chart/LodSeries.h"

#include <QObject>
#include <QPointer>

#include <memory>

class TLodGraph : public QObject
{
    Q_OBJECT
public:
    // Adds the graph to the axes' plot; the graph's adaptive sampling is off (the series is
    // already decimated, and that sampling would bridge gaps).
    TLodGraph(QCPAxis *keyAxis, QCPAxis *valueAxis, QObject *parent = nullptr);
    // Removes the graph from the plot if both still exist.
    ~TLodGraph() override;

    QCPGraph *Graph() const { return FGraph.data(); }

    void SetSeries(std::shared_ptr<const TLodSeries> series);
    const std::shared_ptr<const TLodSeries> &Series() const { return FSeries; }

    // Feeds the graph now, for callers that read its data before the next replot (for
    // instance to rescale the value axis on the visible points).
    void Refeed();

private:
    void MarkStale() { FStale = true; }
    void FeedIfStale();

    QPointer<QCPGraph> FGraph;
    QPointer<QCustomPlot> FPlot;
    std::shared_ptr<const TLodSeries> FSeries;
    bool FStale = true;
    QCPRange FFedRange;
    int FFedColumns = -1;
    QVector<QCPGraphData> FBuffer;
};
