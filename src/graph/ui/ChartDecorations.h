#pragma once
// What the "[Advanced Graph]" section makes of a chart beyond its data: the zoom rectangle and
// how the mouse zooms and pans (which buttons, the smallest rectangle that counts, the zoom
// animated over a few steps), the four chart texts with their frames, bevels, shadows, fills,
// font outlines and, when the file places one itself, its own position over the chart, and the
// panel's border and bevels. The graph's settings keeper applies a section
// through ApplyAdvancedGraphToChart; the chart and the map install the mouse handling when
// they are made (the map keeps its own fixed settings).
//
// Everything here draws in layers and layout elements of its own, so the chart's traces and
// their level-of-detail feeding are not touched.
#include "graph/settings/GraphSections.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <functional>
#include <vector>

class QCPAxis;
class QCustomPlot;

struct TChartMouseSettings {
    bool ZoomAllowed = true;
    bool Animated = true;
    int AnimationSteps = 5;
    // A drag shorter than this (in the zoomed directions) is a click, not a zoom.
    int MinimumPixels = 16;
    Qt::Orientations ZoomDirections = Qt::Horizontal;
    Qt::MouseButton ZoomButton = Qt::LeftButton;
    Qt::Orientations Panning = Qt::Horizontal;
    Qt::MouseButton ScrollButton = Qt::RightButton;
};

// The mouse on one plot: a rectangle drawn with the zoom button zooms to it (animated when
// asked), a drag with the scroll button pans. It takes the plot's selection rectangle and its
// range dragging over; the owner's own press and release handling (cursor clicks, measuring)
// sees every event as before.
class TChartMouse : public QObject
{
public:
    // The plot's one handler, made on first use.
    static TChartMouse &Install(QCustomPlot &plot);
    static TChartMouse *Of(const QCustomPlot &plot);

    void SetSettings(const TChartMouseSettings &settings);
    const TChartMouseSettings &Settings() const { return FSettings; }

    // Zooms the plot to `rect` (pixels) as a finished zoom drag would.
    void ZoomTo(const QRect &rect);
    bool Animating() const { return FTimer.isActive(); }
    // Called once a zoom step or a drag has set every axis it moves, before the redraw: a
    // plot whose axes depend on each other fixes them up there (not on each axis's change,
    // when the other still has its old range).
    std::function<void()> ViewMoved;
    // Pixel interval of the animation steps.
    static constexpr int StepMilliseconds = 16;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TChartMouse(QCustomPlot &plot);
    struct TAxisMove {
        QCPAxis *Axis;
        double FromLower, FromUpper, ToLower, ToUpper;
        double SetLower, SetUpper; // what the last step left, after the plot's own reactions
    };
    void Step();
    std::vector<QCPAxis *> AxesOf(Qt::Orientations orientations) const;

    QCustomPlot &FPlot;
    TChartMouseSettings FSettings;
    QTimer FTimer;
    std::vector<TAxisMove> FMoves;
    int FStep = 0;
    int FSteps = 0;
    // Panning.
    bool FPanning = false;
    bool FPanMoved = false;
    QPoint FPanFrom;
    std::vector<std::pair<QCPAxis *, std::pair<double, double>>> FPanStart;
};

// The mouse settings a section gives; an ordinal outside our tables keeps the default.
TChartMouseSettings ChartMouseSettingsOf(const TAdvancedGraph &graph);

// Applies the chart's part of the section: zoom rectangle pen and brush, mouse, panel colour
// or gradient, panel border and bevels, and the four texts.
void ApplyAdvancedGraphToChart(QCustomPlot &plot, const TAdvancedGraph &graph);
