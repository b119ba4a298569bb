#pragma once
// TGraphChart ("Graph"): every run's speed trace and visible channels on stacked axes, fed
// through the level-of-detail layer, and the module's cursor, a vertical line on its own
// buffered layer so a cursor step repaints only that layer. Keys and the mouse zoom, scroll and
// step the cursor; the controller hears of every cursor move. Sound-note markers play their
// recordings.
#include "platform/SharedSamples.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

class QCPAxis;
class QCPGraph;
class QCPItemRect;
class QCPItemStraightLine;
class QCustomPlot;
class TCursorLayer;
class TGraphMenu;
class TLodGraph;
class TLodSeries;
class TSoundPlayer;
struct TGateCrossing;

class TGraphChart : public QWidget
{
    Q_OBJECT
public:
    TGraphChart(TGraphMenu &menu, QWidget *parent = nullptr);
    ~TGraphChart() override;

    QCustomPlot *Plot() const { return Chart1; }
    double CursorX() const { return FCursorX; }
    // Moves the cursor (kept inside the bottom axis) and refreshes grid and map.
    void MoveCursor(double x);
    void Replot();
    // What Replot() sets (bottom range over the runs, the speed axis, the custom axes)
    // without drawing, for a caller that draws right after.
    void FitAxes();
    // The left axis from SpeedAxis; an automatic one runs from 0 to the largest speed (at
    // least 30) and takes in the channels put on it.
    void FitLeftAxis();
    void SetAxisTitles();
    // The whole of every run shown. With `cursorAt` the cursor moves there (kept inside) in
    // the same redraw and the grid and map follow it, as MoveCursor() after it would, without
    // a second redraw of the chart.
    void UndoZoom(std::optional<double> cursorAt = std::nullopt);
    // Builds the level-of-detail series of every trace the runs show that has none yet, side
    // by side, for the RebuildRun calls that follow.
    void PrepareSeries();
    // Builds or rebuilds everything the run shows; removes it when the run is gone.
    void RebuildRun(int slot);
    void RemoveRun(int slot);
    // Builds, refreshes or removes the channel's series on every run.
    void RefreshChannel(int channel);
    void RefreshSpeed();
    // Plays a run's sound note; a missing file or no audio output is reported.
    void PlaySoundNote(int slot, int noteIndex);
    // The custom axis of a graph channel, made on first use; null for -1.
    QCPAxis *CustomAxis(int axisIndex);
    // Keeps the stored chart margins (percent of the chart's size) around the plot.
    void ApplyMargins();
    // Applies the settings of the custom axes (visible, range, title) to the plot.
    void ApplyAxes();
    // Takes every run's traces off and drops the custom axes, which are made again on their
    // channels' sides as the runs are rebuilt (an axis cannot change sides).
    void ResetCustomAxes();
    // The vertical lines where the main run crosses the start/finish, finish and split lines,
    // shown while split information is on.
    void DrawGateLines(const std::vector<TGateCrossing> &crossings);
    // The straight-line distance on the map between a start set with Space and the map's
    // cross-hair, shown in the map's caption.
    void ToggleStraightLineMeasure();
    void UpdateStraightLineDistance();
    // The map's tracks were projected again with `scale` times the map units (another distance
    // unit) and the main run's alignment offset moved from `offsetBefore` to `offsetAfter`:
    // the straight-line start, a point of the main run's track, moves with it.
    void StraightLineStartProjected(double scale, QPointF offsetBefore, QPointF offsetAfter);
    bool StraightLineMode() const { return FStraightLineMode; }
    // The report generator's current test as a band between two x values; hidden with NaN.
    void SetRunBand(double fromX, double toX);
    bool RunBandVisible() const;
    // Where the band lies (low x, high x) while it is visible.
    std::pair<double, double> RunBandSpan() const;
    // Asks for a text (caption, prompt); nullopt when cancelled. An input box unless replaced.
    std::function<std::optional<QString>(const QString &, const QString &)> AskText;
    // Keys as the window handles them (also for the plot). `digitRowKey`: Qt::Key_1.. when the key
    // pressed is that key of the digit row, whatever character the layout gives it; 0 otherwise.
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers, int digitRowKey = 0);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TRunGraphs {
        TLodGraph *Speed = nullptr;
        QCPGraph *NotesFound = nullptr;
        QCPGraph *NotesMissing = nullptr;
        std::array<TLodGraph *, 56> Channels{};
    };
    void SetBottomRange(double lo, double hi);
    void KeepCursorInside();
    void PlaceCursorLine();
    void Zoom(bool in, bool shift);
    void NoteClicked(QCPGraph *graph, int dataIndex);
    // The gate keys; false when the key is none of them.
    bool HandleGateKey(int key, Qt::KeyboardModifiers modifiers);
    void GatesChanged();
    double PixelToX(double px) const;

    // The level-of-detail series of a channel's samples, shared while any trace shows it.
    std::shared_ptr<const TLodSeries> SeriesOf(const TSharedSamples<double> &x,
                                               const TChannels::TPlotView &y);
    void DropUnusedSeries();
    struct TCachedSeries {
        std::shared_ptr<const void> Y; // the samples' owner: keeps the key's address taken
        std::shared_ptr<const TLodSeries> Series;
        bool SeriesHoldsY = false; // the series reads the samples where they lie
        TCachedSeries(std::shared_ptr<const void> y, std::shared_ptr<const TLodSeries> series);
    };
    // By the x samples (where they start and how many) and where the y samples start.
    using TSeriesKey = std::tuple<const double *, std::size_t, const void *>;
    static TSeriesKey KeyOf(const TSharedSamples<double> &x, const void *y)
    {
        return {x->data(), x->size(), y};
    }
    std::map<TSeriesKey, TCachedSeries> FSeriesCache;
    // A run's x as the series take it (see MonotonicX), worked out once for as long as a run
    // shows that x: the check reads the run's every sample, and every run's traces are looked
    // over whenever one run is added.
    TSharedSamples<double> DrawableX(const TSharedSamples<double> &x);
    std::vector<std::pair<TSharedSamples<double>, TSharedSamples<double>>> FDrawableX;

    TGraphMenu &FMenu;
    QCustomPlot *Chart1 = nullptr;
    QCPItemStraightLine *CursorTool = nullptr;
    QCPItemRect *RepGenRun_Tool = nullptr;
    std::unique_ptr<TCursorLayer> FCursorLayer;
    std::array<QCPAxis *, 56> FAxes{};
    std::array<TRunGraphs, 5> FRuns;
    std::array<QCPGraph *, 3> FGateLines{}; // start/finish, finish, split
    double FCursorX = 0.0;
    QPoint FPressAt;
    // The press of the release to come reached the chart. The click that activates the window
    // may arrive as a release alone (the window system took the press to activate it): that
    // click still moves the cursor.
    bool FPressSeen = false;
    // Made at the first sound note: it loads the sound module.
    std::unique_ptr<TSoundPlayer> FSoundPlayer;
    bool SoundPlaying = false;
    bool FStraightLineMode = false;
    bool FStraightLineStartSet = false;
    QPointF FStraightLineStart;
};
