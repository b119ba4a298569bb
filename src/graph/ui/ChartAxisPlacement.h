#pragma once
// Where the chart's custom axes stand: each visible one at its stored position, in percent of
// the plot's width outwards from the plot's edge (-8, -22, -36 ... on the left beside the
// speed axis, 0, -14, ... on the right), and never over the labels of the axis inside it. They
// stand in the chart's stored margins where those have room for them; the plot moves inwards
// only for what does not fit there.
#include <array>
#include <cstddef>

class QCPAxis;
class QCustomPlot;
class TGraphModel;

// Runs before every replot of the chart; `axes` are the custom axes made so far (null where
// none was), indexed like the graph channels.
void PlaceCustomAxes(QCustomPlot &plot, const std::array<QCPAxis *, 56> &axes,
                     const TGraphModel &graph);
