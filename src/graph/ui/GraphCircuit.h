#pragma once
// TGraphCircuit ("Graph : Map"): each run's track in a local plane around the reference
// point (metres or feet), thinned to the view through the chart layer, one cursor point per
// run on a buffered layer, the circuit-map overlay and the gate markers. Kept at one scale in
// both directions.
#include <QWidget>

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMargins>
#include <QPointF>
#include <QRect>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <array>
#include <cstdint>
#include <memory>

class QCPCurve;
class QCPGraph;
class QCPItemTracer;
class QCustomPlot;
class TCursorLayer;
class TGraphMenu;
struct TRange;

class TGraphCircuit : public QWidget
{
    Q_OBJECT
public:
    TGraphCircuit(TGraphMenu &menu, QWidget *parent = nullptr);
    ~TGraphCircuit() override;

    QCustomPlot *Plot() const { return Chart1; }
    // Redraws a run's track (5: the overlay) and refits the view.
    void DrawTrack(int slot);
    // Every loaded run's track restyled and the view fitted to them: one redraw.
    void DrawTracks();
    // Every loaded run's track takes its speed colour and the speed trace's visibility, and its
    // cursor its style, in the view as it is.
    void RestyleTracks();
    void RemoveTrack(int slot);
    void FitAxes(bool fromTracks);
    void DrawGates();
    // The six drift sectors' start and end markers (in place of the gate markers).
    void DrawSectors();
    // The colours of the gate or sector markers shown, one per marker.
    QList<QColor> MarkerColours() const;
    // Places the run's cursor point at its track's sample (kept inside the view).
    void SetRunCursor(int slot, int sample);
    void ReplotCursors();
    // The loaded runs' cursors take the styles and colours of the graph model.
    void RestyleCursors();
    // The straight-line measure's start as a star; NaN takes it away.
    void ShowStraightLineStart(const QPointF &at);
    int CursorShapeOf(int slot) const;
    // The cursor point of a run as placed last; NaN when it has none.
    QPointF RunCursor(int slot) const;
    QPointF CrossHair() const { return FCrossHair; }
    // The main run's track point the cross-hair stands for, where the cross-hair itself is
    // kept inside the view: what distances on the map are measured from.
    QPointF CrossHairTrackPoint() const { return FCrossHairTrackPoint; }
    // The main run's sample the cross-hair was last put on; -1 before any.
    int CrossHairSample() const { return FCrossHairSample; }
    // `wheel`: the key a wheel notch stands for, which zooms (or scrolls) in align mode too.
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers, bool wheel = false);

    // Align mode: arrow keys move a compare run's track or the overlay. The handler of the
    // "Align Circuit Tracks" item, also called to end the mode.
    void ToggleAlignTracks();
    void EndAlignMode();
    bool AlignMode() const { return FAlignMode; }
    int AlignRun() const { return FAlignRun; }
    // Asks for the run to align (caption, prompt); nullopt when cancelled. An input box unless
    // replaced.
    std::function<std::optional<QString>(const QString &, const QString &)> AskText;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Refeed();
    void SetTickCounts();
    // Lays the plot out as its next redraw will; the room the tracks get.
    QRect LayOut();
    // The ranges fitted: to the loaded runs' tracks, or to the view's own ranges; false when
    // there is nothing to fit to.
    bool FitRanges(bool fromTracks);
    // x and y shown whole, at one scale both ways.
    void ShowWhole(TRange x, TRange y);
    // The view around a centre at one scale both ways, so many units a pixel as `scaleIn`
    // gives for the room the tracks get.
    void SetView(double centreX, double centreY,
                 const std::function<double(const QRect &room)> &scaleIn);
    void SetMarkers(const std::vector<std::pair<QPointF, QColor>> &markers);
    void StyleCursor(int slot);
    // Every run's cursor placed again from its sample, held inside the view as it is now.
    void HoldCursorsInView();

    TGraphMenu &FMenu;
    QCustomPlot *Chart1 = nullptr;
    QCPGraph *Series2 = nullptr; // the straight-line measure's start
    std::array<QCPCurve *, 6> FTracks{};
    // What each curve was last thinned for: its track's revision and the view's scale. A
    // thinning keeps points a pixel apart, so only a change of scale or of the points
    // thins again; a pan or any other redraw reuses it.
    struct TThinned {
        uint64_t Revision = 0;
        double XSpan = 0.0, YSpan = 0.0;
        int Width = 0, Height = 0;
        bool operator==(const TThinned &) const = default;
    };
    std::array<std::optional<TThinned>, 6> FThinned{};
    void StyleTrack(int slot);
    // Everything the map's picture is drawn from (the cursors' layer apart, or only that
    // layer): its size, view, layers, every plottable's style, visibility and points (the
    // tracks' by their revisions), its items. Empty when a track gives no revision.
    QByteArray PictureKey(bool cursors) const;
    QByteArray FDrawnPicture, FDrawnCursors; // as the buffers hold them
    std::vector<QCPGraph *> FMarkers;        // gate or sector markers, one graph per colour
    std::array<QCPGraph *, 5> FCursors{};
    std::array<int, 5> FCursorSamples{-1, -1, -1, -1, -1}; // the sample each cursor stands for
    std::unique_ptr<TCursorLayer> FCursorLayer;
    QPointF FCrossHair{qQNaN(), qQNaN()};
    QPointF FCrossHairTrackPoint{qQNaN(), qQNaN()};
    int FCrossHairSample = -1;
    QMargins FMinimumMargins; // the axis rectangle's own, which a fit may widen for a while
    // What the view was last set to: its scale (0: none yet), in which size of the plot (none
    // when it had no room yet), and whether it showed the whole tracks.
    struct TView {
        double Scale = 0.0;
        QRect Viewport;
        bool WholeTracks = false;
    } FView;
    bool FAlignMode = false;
    int FAlignRun = 0;
};
