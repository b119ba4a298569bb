#include "platform/chart/CursorLayer.h"

TCursorLayer::TCursorLayer(QCustomPlot &plot, const QString &name, TBuffer buffer) : FPlot(&plot)
{
    FLayer = plot.layer(name);
    if (!FLayer) {
        plot.addLayer(name, plot.layer(plot.layerCount() - 1), QCustomPlot::limAbove);
        FLayer = plot.layer(name);
    }
    FLayer->setMode(QCPLayer::lmBuffered);
    if (buffer == TBuffer::WhileStepping)
        // Before the buffers are set up for the whole replot; a mode change takes effect there.
        FShare = QObject::connect(&plot, &QCustomPlot::beforeReplot, FLayer, [this] {
            if (!FKeepBuffer && FLayer && FLayer->mode() != QCPLayer::lmLogical)
                FLayer->setMode(QCPLayer::lmLogical);
        });
}

TCursorLayer::~TCursorLayer()
{
    QObject::disconnect(FShare);
}

void TCursorLayer::Adopt(QCPLayerable &item)
{
    if (FLayer)
        item.setLayer(FLayer);
}

void TCursorLayer::Replot()
{
    if (!FLayer || !FPlot)
        return;
    if (FLayer->mode() != QCPLayer::lmBuffered) {
        // The cursor is in the buffer below with the traces: moving it alone needs its own
        // buffer first, and the buffer below redrawn without it.
        FLayer->setMode(QCPLayer::lmBuffered);
        FKeepBuffer = true;
        FPlot->replot();
        FKeepBuffer = false;
        return;
    }
    // QCPLayer::replot itself replots the whole plot when the buffers are not valid yet.
    FLayer->replot();
}
