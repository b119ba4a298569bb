#pragma once
// TCircuitTrackWindow: the map of real-time lap timing. It draws the session's track around the
// local reference point with the position marker and the gate markers, keeps the window and its
// axes square, and takes the keys that drop the gates while driving (Space start/finish,
// Shift+Space the separate finish line, S the next split, C clears them all; only once the
// reference point exists). The lap-timing window owns it and says when to draw.
#include <QWidget>

#include <functional>

class QCPCurve;
class QCPGraph;
class QCustomPlot;
class QKeyEvent;
class QMenu;
class QAction;
class TTrackPlot;
class TGlobalVariables;

class TCircuitTrackWindow : public QWidget
{
    Q_OBJECT
public:
    TCircuitTrackWindow(const TTrackPlot &track, TGlobalVariables &model, QWidget *parent = nullptr);

    // Rebuilds the track, marker and axes from the session and repaints.
    void Draw();
    // The gate markers again (a gate set, cleared or loaded).
    void DrawGates();
    // Both axes 0 to 0, as when the stream went silent.
    void ClearAxes();
    // Axis titles in the distance unit.
    void UnitsChanged();

    // The gate keys; true when the key was one of them (used or not).
    bool HandleKey(QKeyEvent *event);

    QCustomPlot *Chart() const { return FChart; }
    QAction *UpdateWhenMovingItem() const { return FWhenMoving; }

    // What the keys and the popup ask of the lap-timing window.
    std::function<void(int gate)> SetGate; // 0 start/finish, 1 finish, 2 next split
    std::function<void()> ClearAllGates;
    std::function<void()> ClearTrack;
    std::function<void(bool)> UpdateOnlyWhenMoving;
    std::function<void()> CloseLapTiming;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const TTrackPlot &FTrack;
    TGlobalVariables &FModel;
    QCustomPlot *FChart;
    QCPCurve *FTrackCurve;
    QCPGraph *FMarker;
    QCPGraph *FStartMarker;
    QCPGraph *FFinishMarker;
    QCPGraph *FSplitMarkers;
    QMenu *FPopup;
    QAction *FWhenMoving;
    bool FResizing = false;
};
