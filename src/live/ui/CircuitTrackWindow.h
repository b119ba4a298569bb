#pragma once
// TCircuitTrackWindow: the map of real-time lap timing. It draws the session's track around the
// local reference point with the position marker and the gate markers, keeps the window square
// and its scale equal on both axes, and takes the keys that drop the gates while driving (Space
// start/finish, Shift+Space the separate finish line, S the next split, C clears them all; only
// once the reference point exists). The lap-timing window owns it and says when to draw.
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QColor;
class QCPCurve;
class QPointF;
class QCPGraph;
class QCPItemEllipse;
class QCPItemLine;
class QSlider;
class QCustomPlot;
class QCloseEvent;
class QKeyEvent;
class QPainter;
class QMenu;
class QAction;
class TTrackPlot;
class TGlobalVariables;

class TCircuitTrackWindow : public QWidget
{
    Q_OBJECT
public:
    TCircuitTrackWindow(const TTrackPlot &track, TGlobalVariables &model,
                        QWidget *parent = nullptr);

    // Rebuilds the track, marker and axes from the session and repaints.
    void Draw();
    // The gate markers again (a gate set, cleared or loaded).
    void DrawGates();
    // An empty view around the reference point, as when the stream went silent.
    void ClearAxes();
    // Axis titles and the overlay in the distance unit.
    void UnitsChanged();

    // The gate keys; true when the key was one of them (used or not).
    bool HandleKey(QKeyEvent *event);

    // The manual scale: the scale panel, with the view following the car while Auto Centre is
    // on and free to be dragged while it is off; without it the axes are squared to the track.
    void SetManualScale(bool on);
    bool ManualScale() const { return FManualScale; }
    void SetAutoCentre(bool on);
    void SetShowDirection(bool on);
    // Position 0..21 of the scale, as the user moves it.
    void SetScalePosition(int position);
    int ScalePosition() const;
    QWidget *ScalePanel() const { return FScalePanel; }

    // The circuit-map overlay (plot units in the distance unit of the moment, as OverlayPoints
    // gives it; redrawn in the new unit when the unit changes); empty clears it.
    void SetOverlay(const std::vector<QPointF> &points);
    int OverlayPointCount() const;
    // Where the overlay's point `index` is drawn (plot units).
    QPointF OverlayPoint(int index) const;
    int OverlayWidth() const;
    void SetOverlayWidth(int width);
    QColor OverlayColour() const;
    void SetOverlayColour(const QColor &colour);

    // The picture behind the track; false when it cannot be read.
    bool LoadBackground(const QString &path);
    void ClearBackground();
    // The chart as a picture (by the name's extension: png, jpg or bmp); empty on success,
    // else why not.
    QString ExportTrack(const QString &path);
    // Draws the chart into a painter's rectangle (printing).
    void Render(QPainter &painter, const QRect &target);

    QCustomPlot *Chart() const { return FChart; }
    QAction *UpdateWhenMovingItem() const { return FWhenMoving; }

    // What the keys and the popup ask of the lap-timing window.
    std::function<void(int gate)> SetGate; // 0 start/finish, 1 finish, 2 next split
    std::function<void()> ClearAllGates;
    std::function<void()> ClearTrack;
    std::function<void(bool)> UpdateOnlyWhenMoving;
    std::function<void()> CloseLapTiming;
    // The heading of the current sample, for the direction arrow.
    std::function<double()> Heading;
    // True while a file source has not replayed its first sample: the manual scale then
    // centres on the car (or the reference point) rather than keeping the view.
    std::function<bool()> BeforeReplay;

protected:
    // The window manager's close (the close box is off) ends lap timing as a whole.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ApplyManualScale(bool userMoved);
    // At least `view` (plot units) shows, at one scale on both axes; a view of no width or
    // height is widened around its centre.
    void SetView(const QRectF &view);
    void KeepOneScale();
    void DrawOverlay();
    void DrawDirection();
    void BackgroundMenu();

    const TTrackPlot &FTrack;
    TGlobalVariables &FModel;
    QCustomPlot *FChart;
    QCPCurve *FTrackCurve;
    QCPCurve *FOverlay;
    QCPGraph *FMarker;
    QCPGraph *FStartMarker;
    QCPGraph *FFinishMarker;
    QCPGraph *FSplitMarkers;
    QCPItemLine *FArrow;
    QCPItemEllipse *FArrowEnds[2];
    QWidget *FScalePanel;
    QSlider *FTrackBar;
    QMenu *FPopup;
    QAction *FWhenMoving;
    bool FResizing = false;
    bool FManualScale = false;
    bool FAutoCentre = false;
    bool FShowDirection = false;
    bool FSettingScale = false;
    // The view last asked for, before KeepOneScale widened one axis to the plot area's shape.
    std::optional<QRectF> FView;
    bool FKeepingScale = false;
    std::vector<QPointF> FOverlaySource;
    double FOverlayPerMinute = 1; // the plot's scale the overlay source was built at
};
