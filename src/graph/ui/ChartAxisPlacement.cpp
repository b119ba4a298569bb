#include "graph/ui/ChartAxisPlacement.h"

#include "graph/model/GraphModel.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The room an axis takes beside its line (ticks, labels, title), as the plot lays it out.
struct TAxisAccess : QCPAxis {
    static int Margin(QCPAxis &axis) { return (axis.*&TAxisAccess::calculateMargin)(); }
};

struct TPlaced {
    QCPAxis *Axis;
    double Position;
};

// Offsets from the plot's edge, innermost first; the edge of the outermost axis.
int Place(std::vector<TPlaced> &axes, int plotWidth, int inner)
{
    std::stable_sort(axes.begin(), axes.end(),
                     [](const TPlaced &a, const TPlaced &b) { return a.Position > b.Position; });
    int edge = inner;
    for (TPlaced &p : axes) {
        const int wanted = int(std::lround(-p.Position / 100.0 * plotWidth));
        const int offset = std::max(wanted, edge);
        p.Axis->setOffset(offset);
        edge = offset + TAxisAccess::Margin(*p.Axis);
    }
    return edge;
}
} // namespace

void PlaceCustomAxes(QCustomPlot &plot, const std::array<QCPAxis *, 56> &axes,
                     const TGraphModel &graph)
{
    QCPAxisRect *rect = plot.axisRect();
    std::vector<TPlaced> left, right;
    for (size_t i = 0; i < axes.size(); ++i) {
        QCPAxis *axis = axes[i];
        if (!axis || !axis->visible())
            continue;
        const double position = graph.ChannelInfos[i].AxisPositionPercent;
        (axis->axisType() == QCPAxis::atRight ? right : left).push_back({axis, position});
    }
    // The chart as it was last laid out; the first layout of a new chart guesses from its width.
    const int width = std::max(plot.width(), 1);
    const int plotWidth = rect->width() > 0 ? rect->width() : width * 3 / 4;
    rect->setAutoMargins(QCP::msTop | QCP::msBottom);
    QCPAxis *speed = plot.yAxis;
    const int speedRoom = speed->visible() ? TAxisAccess::Margin(*speed) : 0;
    const int leftEdge = Place(left, plotWidth, speedRoom);
    const int rightEdge = Place(right, plotWidth, 0);
    // The chart's stored margins lie outside the plot's own layout and are there for the stacked
    // axes (each one stacked widens them); the plot keeps beside it only what does not fit there.
    const QMargins outer = plot.plotLayout()->margins();
    const int leftMargin = std::max(speedRoom, leftEdge - outer.left());
    const int rightMargin = std::max(0, rightEdge - outer.right());
    QMargins margins = rect->margins();
    margins.setLeft(leftMargin);
    margins.setRight(rightMargin);
    rect->setMargins(margins);
}
