#include "live/ui/CircuitTrackWindow.h"

#include "core/model/GlobalVariables.h"
#include "live/CircuitTrack.h"
#include "live/LapTimingTexts.h"
#include "platform/Translations.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <cmath>

namespace
{
QCPGraph *PointSeries(QCustomPlot *chart, QCPScatterStyle::ScatterShape shape, const QColor &colour)
{
    QCPGraph *g = chart->addGraph();
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(QCPScatterStyle(shape, colour, colour, 8));
    return g;
}
} // namespace

TCircuitTrackWindow::TCircuitTrackWindow(const TTrackPlot &track, TGlobalVariables &model,
                                         QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinMaxButtonsHint),
      FTrack(track), FModel(model)
{
    setObjectName(QStringLiteral("CircuitTrack"));
    setWindowTitle(LapTimingText("IDS_CIRCUIT_CAPTION"));
    setFocusPolicy(Qt::StrongFocus);
    FChart = new QCustomPlot(this);
    FChart->setObjectName(QStringLiteral("Chart1"));
    FChart->setFocusPolicy(Qt::NoFocus);
    FChart->setBackground(Qt::white);
    FChart->installEventFilter(this);
    FTrackCurve = new QCPCurve(FChart->xAxis, FChart->yAxis);
    FTrackCurve->setPen(QPen(Qt::black));
    FMarker = PointSeries(FChart, QCPScatterStyle::ssSquare, Qt::green);
    FStartMarker = PointSeries(FChart, QCPScatterStyle::ssDiamond, QColor(0, 255, 0));
    FFinishMarker = PointSeries(FChart, QCPScatterStyle::ssDiamond, Qt::red);
    FSplitMarkers = PointSeries(FChart, QCPScatterStyle::ssDiamond, Qt::blue);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FChart);

    FPopup = new QMenu(this);
    QAction *clear = FPopup->addAction(LapTimingText("Clear_Item"));
    clear->setObjectName(QStringLiteral("PopupClear_Item"));
    connect(clear, &QAction::triggered, this, [this] {
        if (ClearTrack)
            ClearTrack();
    });
    FWhenMoving = FPopup->addAction(LapTimingText("UpdateWhenMoving_Item"));
    FWhenMoving->setObjectName(QStringLiteral("UpdateWhenMoving_Item"));
    FWhenMoving->setCheckable(true);
    connect(FWhenMoving, &QAction::toggled, this, [this](bool on) {
        if (UpdateOnlyWhenMoving)
            UpdateOnlyWhenMoving(on);
    });
    FChart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FChart, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { FPopup->popup(FChart->mapToGlobal(p)); });
    UnitsChanged();
    ClearAxes();
}

void TCircuitTrackWindow::Draw()
{
    const auto &points = FTrack.Points();
    QVector<QCPCurveData> data;
    data.reserve(int(points.size()));
    int i = 0;
    for (const QPointF &p : points)
        data.append(QCPCurveData(i++, p.x(), p.y()));
    FTrackCurve->data()->set(data, true);
    if (const auto &marker = FTrack.Marker())
        FMarker->setData({marker->x()}, {marker->y()});
    else
        FMarker->data()->clear();
    const QRectF extent = FTrack.SquaredExtent();
    if (FTrack.PointCount() > 0) {
        FChart->xAxis->setRange(extent.left(), extent.right());
        FChart->yAxis->setRange(extent.top(), extent.bottom());
    }
    FChart->replot();
}

void TCircuitTrackWindow::DrawGates()
{
    QVector<double> x[3], y[3];
    for (const TGateMarker &m : TTrackPlot::GateMarkers(FModel)) {
        const int k = int(m.Kind);
        x[k].append(m.Position.x());
        y[k].append(m.Position.y());
    }
    FStartMarker->setData(x[0], y[0]);
    FFinishMarker->setData(x[1], y[1]);
    FSplitMarkers->setData(x[2], y[2]);
    FChart->replot();
}

void TCircuitTrackWindow::ClearAxes()
{
    FChart->xAxis->setRange(0, 0);
    FChart->yAxis->setRange(0, 0);
    FChart->replot();
}

void TCircuitTrackWindow::UnitsChanged()
{
    QString unit;
    DistanceUnitName(unit);
    FChart->xAxis->setLabel(unit);
    FChart->yAxis->setLabel(unit);
}

bool TCircuitTrackWindow::HandleKey(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F4 && mods == Qt::ControlModifier) {
        if (CloseLapTiming)
            CloseLapTiming();
        return true;
    }
    int gate = -1;
    bool clearAll = false;
    if (event->key() == Qt::Key_Space && mods == Qt::NoModifier)
        gate = 0;
    else if (event->key() == Qt::Key_Space && mods == Qt::ShiftModifier)
        gate = 1;
    else if (event->key() == Qt::Key_S && (mods == Qt::NoModifier || mods == Qt::ShiftModifier))
        gate = 2;
    else if (event->key() == Qt::Key_C && (mods == Qt::NoModifier || mods == Qt::ShiftModifier))
        clearAll = true;
    else
        return false;
    // Gates are kept relative to the reference point, so none can be dropped before it exists.
    if (!FModel.SplitInfo.ReferenceSet)
        return true;
    if (clearAll) {
        if (ClearAllGates)
            ClearAllGates();
    } else if (SetGate) {
        SetGate(gate);
    }
    return true;
}

void TCircuitTrackWindow::keyPressEvent(QKeyEvent *event)
{
    if (!HandleKey(event))
        QWidget::keyPressEvent(event);
}

bool TCircuitTrackWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FChart && event->type() == QEvent::KeyPress &&
        HandleKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TCircuitTrackWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (FResizing || isMaximized())
        return;
    // The axes are squared to the track, so the window must be square for both to show the
    // same distance per pixel.
    const int side = std::min(width(), height());
    if (side != width() || side != height()) {
        FResizing = true;
        resize(side, side);
        FResizing = false;
    }
}
