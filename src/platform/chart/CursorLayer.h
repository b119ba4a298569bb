#pragma once
// The cursor's own paint buffer: items put on this layer (cursor lines, their labels) are
// redrawn by Replot() without redrawing the traces, axes and grid, which stay in the other
// layers' buffers. A cursor step then costs one transparent layer, not the whole chart.

#include <qcustomplot.h>

#include <QPointer>

class TCursorLayer
{
public:
    // Always: the layer keeps a buffer of its own. WhileStepping: a whole replot draws the layer
    // into the buffer below, with the traces, so a plot redrawn whole (a zoom, a resize) clears
    // and blends one plot-sized buffer fewer; the first cursor move after it takes one whole
    // replot to give the layer its buffer back, and the moves after that redraw this layer only.
    enum class TBuffer { Always, WhileStepping };

    // Creates the layer on top of the plot's layers (or takes the existing one of that name).
    explicit TCursorLayer(QCustomPlot &plot, const QString &name = QStringLiteral("cursor"),
                          TBuffer buffer = TBuffer::Always);
    ~TCursorLayer();
    TCursorLayer(const TCursorLayer &) = delete;
    TCursorLayer &operator=(const TCursorLayer &) = delete;

    QCPLayer *Layer() const { return FLayer.data(); }

    // Moves an item (or any layerable) onto the cursor layer.
    void Adopt(QCPLayerable &item);

    // Redraws only this layer and repaints the widget from the buffers: for a cursor move
    // alone. A change to anything else (range, traces, axes) still needs the plot's replot.
    // Falls back to a full replot when the plot's buffers are not valid yet (first draw,
    // after a resize).
    void Replot();

private:
    QPointer<QCustomPlot> FPlot;
    QPointer<QCPLayer> FLayer;
    QMetaObject::Connection FShare;
    bool FKeepBuffer = false; // the replot that gives the layer its buffer back
};
