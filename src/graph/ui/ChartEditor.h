#pragma once
// The chart and axis editors of the graph menu's "Graph Set-up": small dialogs over what the
// program's charts use. The chart editor sets the background, the grid lines, the line width of
// every run's traces and map track, and the four margins (kept in the graph settings), and
// shows the print preview; the axis editor sets one axis' title, range, colour and visibility.
#include <QColor>
#include <QMargins>
#include <QString>

class QCPAxis;
class QCustomPlot;
class TGraphMenu;
struct TAdvancedGraph;

struct TAxisProperties {
    QString Title;
    double Minimum = 0.0;
    double Maximum = 1.0;
    QColor Colour;
    bool Visible = true;
};
TAxisProperties ReadAxis(const QCPAxis &axis);
// A range whose maximum is not above its minimum is left as it was; false then.
bool ApplyAxis(QCPAxis &axis, const TAxisProperties &p);

struct TChartProperties {
    QColor Background;
    bool Grid = true;
    int LineWidth = 1;
    QMargins Margins; // percent of the chart's width (left, right) and height (top, bottom)
};
// The chart's background is the panel of the advanced graph settings, which a file loads and
// saves: the editor offers the colour the panel holds, and a colour other than that one
// replaces it and the panel's gradient (the editor offers a plain colour only). The colour it
// offered, taken back unchanged, leaves the panel as it was, gradient and theme colour
// included; false then.
QColor ChartBackgroundOf(const TAdvancedGraph &graph);
bool SetChartBackground(TAdvancedGraph &graph, const QColor &chosen);

// The largest margin the chart applies.
inline constexpr int MaxChartMarginPercent = 45;

// Modal dialogs; OK applies to the plot and, for the chart editor, the graph settings and the
// run traces.
void RunChartEditor(TGraphMenu &menu, QCustomPlot &plot);
void RunAxisEditor(TGraphMenu &menu, QCustomPlot &plot);
