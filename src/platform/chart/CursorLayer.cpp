#include "platform/chart/CursorLayer.h"

TCursorLayer::TCursorLayer(QCustomPlot &plot, const QString &name) : FPlot(&plot)
{
    FLayer = plot.layer(name);
    if (!FLayer) {
        plot.addLayer(name, plot.layer(plot.layerCount() - 1), QCustomPlot::limAbove);
        FLayer = plot.layer(name);
    }
    FLayer->setMode(QCPLayer::lmBuffered);
}

void TCursorLayer::Adopt(QCPLayerable &item)
{
    if (FLayer)
        item.setLayer(FLayer);
}

void TCursorLayer::Replot()
{
    // QCPLayer::replot itself replots the whole plot when the buffers are not valid yet.
    if (FLayer)
        FLayer->replot();
}
