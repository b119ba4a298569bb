#pragma once
// Adapter between a TLodSeries and one QCPGraph: the graph only ever holds the level-of-detail
// points of the visible key range at the key axis's current pixel width. The graph belongs to
// the plot (styling, legend, selection stay on Graph()); this object feeds it, and what is set
// on the graph's data by anyone else is replaced at the next feed.
//
// The points are recomputed once per replot, right after the plot's layout step, whenever the
// key range, the axis's pixel length or the series changed since the last feed, so a drag
// that moves the range many times between two frames costs one envelope; a hidden graph is
// fed when it is shown again. All the graphs of a
// plot that are due are fed together, their envelopes computed side by side on the idle
// threads of the global thread pool (the series are immutable; each graph has its own buffer).

#include "platform/chart/LodSeries.h"

#include <QObject>
#include <QPointer>

#include <memory>

class TLodFeeder;

class TLodGraph : public QObject
{
    Q_OBJECT
public:
    // Adds the graph to the axes' plot; the graph's adaptive sampling is off (the series is
    // already decimated: sampling it again costs a pass and changes nothing).
    TLodGraph(QCPAxis *keyAxis, QCPAxis *valueAxis, QObject *parent = nullptr);
    // Removes the graph from the plot if both still exist.
    ~TLodGraph() override;

    QCPGraph *Graph() const { return FGraph.data(); }

    void SetSeries(std::shared_ptr<const TLodSeries> series);
    const std::shared_ptr<const TLodSeries> &Series() const { return FSeries; }

    // Feeds the graph now, for callers that read its data before the next replot (for
    // instance to rescale the value axis on the visible points).
    void Refeed();

    // A plot's traces are drawn into a canvas filled in vertical strips side by side, and
    // written straight into the pixels where the plot paints into a raster image (its own
    // buffers, an image export). Plain, the canvas is filled in one pass and laid over the
    // plot as an image of its own, as on any other device. The pixels are the same either way:
    // the switch is there to compare the two.
    static void SetPlainCanvas(bool plain);

private:
    friend class TLodFeeder;

    // What one feed computes; Envelope() may run on another thread.
    struct TJob {
        std::shared_ptr<const TLodSeries> series;
        QCPRange range;
        int columns = 0;
        QVector<QCPGraphData> *out = nullptr;
        void Envelope() const;
    };

    bool Due() const;
    // On the UI thread, around the envelope: take the buffer back from the graph, then hand
    // it the new points.
    TJob BeginFeed();
    void EndFeed();

    // What a set of points was worked out for; the series is only compared (SetSeries
    // forgets every key).
    struct TFeedKey {
        const TLodSeries *Series = nullptr;
        QCPRange Range;
        int Columns = -1;
        bool operator==(const TFeedKey &o) const
        {
            return Series && Series == o.Series && Range == o.Range && Columns == o.Columns;
        }
    };

    QPointer<QCPGraph> FGraph;
    QPointer<QCustomPlot> FPlot;
    std::shared_ptr<const TLodSeries> FSeries;
    bool FStale = true;
    QCPRange FFedRange;
    int FFedColumns = -1;
    QVector<QCPGraphData> FBuffer;
    TFeedKey FBufferKey;
    // Names the points of FBuffer (and of FSpare) for the canvas, which keeps how it placed
    // them: 0 until points are worked out.
    quint64 FBufferStamp = 0, FSpareStamp = 0;
    // The points of the view shown before this one: a zoom reset or a zoom back returns to
    // a view just left, and takes its points back instead of working them out again.
    QVector<QCPGraphData> FSpare;
    TFeedKey FSpareKey;
};
