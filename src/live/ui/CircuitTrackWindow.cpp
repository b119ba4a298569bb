/*
 * Draws the live track on a QCustomPlot chart: the session's points as a black curve, the current
 * position as a green square, the gate markers as diamonds, an optional circuit overlay, and a
 * direction arrow placed in pixels. The owner calls Draw for each update. Draw fills the curve and
 * then takes its view either from the manual scale or from the track's squared extent. Every view
 * passes through SetView and KeepOneScale, which write the axis ranges. A drag writes the ranges
 * directly, and the rangeChanged handlers copy them back into FView unless FKeepingScale shows the
 * change came from KeepOneScale. Keys reach HandleKey from the window and, through the event
 * filter, from the chart; what they ask for goes out through the std::function members, each
 * called only when set.
 */
#include "live/ui/CircuitTrackWindow.h"

#include "core/model/GlobalVariables.h"
#include "live/CircuitTrack.h"
#include "live/LapTimingTexts.h"
#include "platform/FileRead.h"
#include "platform/Notifier.h"
#include "platform/SaveFile.h"
#include "platform/Translations.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <cmath>

namespace
{
// Adds a graph that draws only points, with no joining line, as 8-pixel shapes filled and outlined
// in one colour; the position marker and the three kinds of gate marker each get one.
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
    // The chart takes no focus, so keys land on the window; the event filter installed next still
    // sends any key press the chart gets to HandleKey.
    FChart = new QCustomPlot(this);
    FChart->setObjectName(QStringLiteral("Chart1"));
    FChart->setFocusPolicy(Qt::NoFocus);
    FChart->setBackground(Qt::white);
    FChart->installEventFilter(this);
    // QCustomPlot draws later plottables over earlier ones, so creating the overlay first keeps
    // the track curve on top of it.
    FOverlay = new QCPCurve(FChart->xAxis, FChart->yAxis);
    FOverlay->setPen(QPen(Qt::black));
    FTrackCurve = new QCPCurve(FChart->xAxis, FChart->yAxis);
    FTrackCurve->setPen(QPen(Qt::black));
    FMarker = PointSeries(FChart, QCPScatterStyle::ssSquare, Qt::green);
    FStartMarker = PointSeries(FChart, QCPScatterStyle::ssDiamond, QColor(0, 255, 0));
    FFinishMarker = PointSeries(FChart, QCPScatterStyle::ssDiamond, Qt::red);
    FSplitMarkers = PointSeries(FChart, QCPScatterStyle::ssDiamond, Qt::blue);
    FArrow = new QCPItemLine(FChart);
    FArrow->setPen(QPen(Qt::red));
    // Taken by reference so the loop fills FArrowEnds itself; the two small circles mark the
    // arrow's two ends.
    for (QCPItemEllipse *&end : FArrowEnds) {
        end = new QCPItemEllipse(FChart);
        end->setPen(QPen(Qt::red));
    }
    // Absolute positions are pixels, so DrawDirection can give the arrow a fixed on-screen length
    // whatever the axis ranges are.
    for (QCPItemPosition *p :
         {FArrow->start, FArrow->end, FArrowEnds[0]->topLeft, FArrowEnds[0]->bottomRight,
          FArrowEnds[1]->topLeft, FArrowEnds[1]->bottomRight})
        p->setType(QCPItemPosition::ptAbsolute);
    // All three stay hidden until DrawDirection finds both a marker and the direction option on.
    FArrow->setVisible(false);
    FArrowEnds[0]->setVisible(false);
    FArrowEnds[1]->setVisible(false);

    FScalePanel = new QWidget(this);
    FScalePanel->setObjectName(QStringLiteral("Scale_Panel"));
    auto *scaleRow = new QHBoxLayout(FScalePanel);
    scaleRow->setContentsMargins(4, 2, 4, 2);
    FTrackBar = new QSlider(Qt::Horizontal, FScalePanel);
    FTrackBar->setObjectName(QStringLiteral("TrackBar1"));
    // Each slider value is one scale position, from 0 to ManualScalePositions - 1; QSlider clamps
    // setValue to that range.
    FTrackBar->setRange(0, ManualScalePositions - 1);
    FTrackBar->setFocusPolicy(Qt::NoFocus);
    auto *plus = new QToolButton(FScalePanel);
    plus->setObjectName(QStringLiteral("SpeedButton1"));
    plus->setText(QStringLiteral("+"));
    auto *minus = new QToolButton(FScalePanel);
    minus->setObjectName(QStringLiteral("SpeedButton2"));
    minus->setText(QStringLiteral("-"));
    scaleRow->addWidget(FTrackBar, 1);
    scaleRow->addWidget(plus);
    scaleRow->addWidget(minus);
    FScalePanel->hide();
    // FSettingScale lets SetManualScale put the slider back to 0 without the change being applied
    // as a user's move.
    connect(FTrackBar, &QSlider::valueChanged, this, [this] {
        if (!FSettingScale)
            ApplyManualScale(true);
    });
    // "+" shows less ground, "-" more.
    connect(plus, &QToolButton::clicked, this, [this] { SetScalePosition(ScalePosition() - 1); });
    // QSlider emits valueChanged only when the value really changes, so "-" at the last position
    // or "+" at 0 does nothing.
    connect(minus, &QToolButton::clicked, this, [this] { SetScalePosition(ScalePosition() + 1); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FChart, 1);
    layout->addWidget(FScalePanel);

    // The popup holds the Background submenu first, then Clear and the checkable
    // Update-when-moving item.
    FPopup = new QMenu(this);
    BackgroundMenu();
    QAction *clear = FPopup->addAction(LapTimingText("Clear_Item"));
    clear->setObjectName(QStringLiteral("PopupClear_Item"));
    // Clearing the track is left to the owner; the window clears nothing itself.
    connect(clear, &QAction::triggered, this, [this] {
        if (ClearTrack)
            ClearTrack();
    });
    FWhenMoving = FPopup->addAction(LapTimingText("UpdateWhenMoving_Item"));
    FWhenMoving->setObjectName(QStringLiteral("UpdateWhenMoving_Item"));
    FWhenMoving->setCheckable(true);
    // The checked state goes straight to the owner, which decides what it means for the stream.
    connect(FWhenMoving, &QAction::toggled, this, [this](bool on) {
        if (UpdateOnlyWhenMoving)
            UpdateOnlyWhenMoving(on);
    });
    // A custom menu request gives a point in chart coordinates, which is mapped to the screen so
    // the popup opens under the cursor.
    FChart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FChart, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { FPopup->popup(FChart->mapToGlobal(p)); });
    // Every replot lays the chart out again (a resize, a maximised window, the scale panel, a
    // tick label grown wider), and only then is the plot area's shape known.
    connect(FChart, &QCustomPlot::afterLayout, this, [this] { KeepOneScale(); });
    // A drag moves the ranges themselves; the view moves with them.
    for (QCPAxis *axis : {FChart->xAxis, FChart->yAxis})
        connect(axis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, [this] {
            // Only a range change from outside KeepOneScale, such as a drag, becomes the new view;
            // otherwise the widened ranges would overwrite the view asked for and grow it on every
            // layout.
            if (!FKeepingScale)
                FView = QRectF(QPointF(FChart->xAxis->range().lower, FChart->yAxis->range().lower),
                               QPointF(FChart->xAxis->range().upper, FChart->yAxis->range().upper));
        });
    // The labels come first, then a first view of the least ground around the origin, so the chart
    // never shows its default ranges.
    UnitsChanged();
    ClearAxes();
}

void TCircuitTrackWindow::SetView(const QRectF &view)
{
    // The chart takes no range of no width: a track with no spread yet (its first point, a car
    // standing still) or the silent stream's empty view would leave the old ranges, and the car
    // off them. Such a view gets the ground of the manual scale's closest position around its
    // centre.
    const double least = 2 * ManualScaleHalfWidth(0);
    // Each side is at least twice position 0's half-width. For example, a 0×0 view at (5, 5)
    // becomes a square of that size centred on (5, 5), while a wider side is kept as it is.
    const QSizeF size(std::max(view.width(), least), std::max(view.height(), least));
    // The rectangle is rebuilt from the centre, so a side that was widened grows equally both
    // ways.
    FView = QRectF(view.center() - QPointF(size.width(), size.height()) / 2, size);
    KeepOneScale();
}

void TCircuitTrackWindow::KeepOneScale()
{
    // There is nothing to keep until SetView has run once.
    if (!FView)
        return;
    // The view asked for (the track squared, the manual scale, a drag) is the least to show:
    // the plot area's longer side gets more ground around the same centre, so a metre east is
    // as long on screen as a metre north and nothing asked for is cut off.
    const QRect area = FChart->axisRect()->rect();
    // When the plot area has no size yet, for example before the window is laid out, the view's
    // own half-size is used.
    QSizeF half = FView->size() / 2;
    if (area.width() > 0 && area.height() > 0) {
        // The larger of the two units-per-pixel figures wins. For example, a 100×50 view in a
        // 400×400 area gives max(0.25, 0.125) = 0.25, so both halves become 50 and 100×100 is
        // shown, with y getting the extra ground.
        const double perPixel =
            std::max(FView->width() / area.width(), FView->height() / area.height());
        // A zero or non-finite figure, from a view of no size or a degenerate area, keeps the
        // view's own half-size.
        if (perPixel > 0 && std::isfinite(perPixel))
            half = QSizeF(area.width(), area.height()) * (perPixel / 2);
    }
    const QPointF centre = FView->center();
    FKeepingScale = true;
    FChart->xAxis->setRange(centre.x() - half.width(), centre.x() + half.width());
    FChart->yAxis->setRange(centre.y() - half.height(), centre.y() + half.height());
    FKeepingScale = false;
}

void TCircuitTrackWindow::Draw()
{
    // Each point's index is its curve parameter, so the line joins the points in recording order;
    // the rising indices let the data be passed as already sorted.
    const auto &points = FTrack.Points();
    QVector<QCPCurveData> data;
    data.reserve(int(points.size()));
    int i = 0;
    for (const QPointF &p : points)
        data.append(QCPCurveData(i++, p.x(), p.y()));
    FTrackCurve->data()->set(data, true);
    // With no marker, the square is cleared rather than left at its last place.
    if (const auto &marker = FTrack.Marker())
        FMarker->setData({marker->x()}, {marker->y()});
    else
        FMarker->data()->clear();
    // The manual scale works out its own view; otherwise the track's squared extent is used once
    // any point exists, and with none the view left by ClearAxes stays.
    if (FManualScale) {
        ApplyManualScale(false);
    } else if (FTrack.PointCount() > 0) {
        SetView(FTrack.SquaredExtent());
    }
    // The replot comes before DrawDirection, because the arrow's pixel place comes from the axis
    // ranges just set.
    FChart->replot();
    DrawDirection();
}

void TCircuitTrackWindow::ApplyManualScale(bool userMoved)
{
    // The view follows the car while Auto Centre is on, or while a file source has not yet
    // replayed its first sample.
    const bool followCar = FAutoCentre || (BeforeReplay && BeforeReplay());
    const QRectF current(QPointF(FChart->xAxis->range().lower, FChart->yAxis->range().lower),
                         QPointF(FChart->xAxis->range().upper, FChart->yAxis->range().upper));
    // The current ranges go along with the position; when ManualScaleView returns no view, the
    // ranges are left as they are.
    if (const auto view =
            ManualScaleView(ScalePosition(), followCar, FTrack.Marker(), current, userMoved)) {
        SetView(*view);
    }
    // Draw passes false and replots itself afterwards, so only a slider move replots here.
    if (userMoved) {
        FChart->replot();
        DrawDirection();
    }
}

void TCircuitTrackWindow::DrawDirection()
{
    const auto &marker = FTrack.Marker();
    const bool show = FShowDirection && marker.has_value();
    FArrow->setVisible(show);
    FArrowEnds[0]->setVisible(show);
    FArrowEnds[1]->setVisible(show);
    if (!show)
        return;
    // The marker is mapped to pixels, and the arrow's length is a twentieth of the chart's height:
    // a 400-pixel chart gives 20 pixels. Heading counts as 0 when no provider is set.
    const QPointF from(FChart->xAxis->coordToPixel(marker->x()),
                       FChart->yAxis->coordToPixel(marker->y()));
    const QPointF to = DirectionArrowEnd(from, FChart->height() / 20.0, Heading ? Heading() : 0.0);
    FArrow->start->setCoords(from);
    FArrow->end->setCoords(to);
    // Each end gets a 4×4-pixel circle centred on it.
    const QPointF corner(2, 2);
    FArrowEnds[0]->topLeft->setCoords(from - corner);
    FArrowEnds[0]->bottomRight->setCoords(from + corner);
    FArrowEnds[1]->topLeft->setCoords(to - corner);
    FArrowEnds[1]->bottomRight->setCoords(to + corner);
    FChart->replot();
}

void TCircuitTrackWindow::SetManualScale(bool on)
{
    FManualScale = on;
    FScalePanel->setVisible(on);
    // The slider goes back to position 0 under FSettingScale, so its signal applies no scale
    // before Auto Centre has been set.
    FSettingScale = true;
    FTrackBar->setValue(0);
    FSettingScale = false;
    // SetAutoCentre(on) leaves dragging off in both cases: on means it follows the car, and off
    // means there is no manual scale. Dragging only opens with a later SetAutoCentre(false).
    SetAutoCentre(on);
    if (on)
        ApplyManualScale(false);
    // Draw then sets the view, from the manual scale or from the squared track.
    Draw();
}

void TCircuitTrackWindow::SetAutoCentre(bool on)
{
    FAutoCentre = on;
    // Dragging the view about only makes sense while it does not follow the car.
    FChart->setInteraction(QCP::iRangeDrag, FManualScale && !on);
}

void TCircuitTrackWindow::SetShowDirection(bool on)
{
    FShowDirection = on;
    DrawDirection();
    // DrawDirection replots only while the arrow shows, so turning it off needs this replot to
    // erase it.
    if (!on)
        FChart->replot();
}

void TCircuitTrackWindow::SetScalePosition(int position)
{
    // Through the slider, whose valueChanged applies the scale as a user's move.
    FTrackBar->setValue(position);
}

int TCircuitTrackWindow::ScalePosition() const
{
    return FTrackBar->value();
}

void TCircuitTrackWindow::BackgroundMenu()
{
    QMenu *background = FPopup->addMenu(LapTimingText("Background_Menu"));
    background->setObjectName(QStringLiteral("Background_Menu"));
    QAction *load = background->addAction(LapTimingText("BackgroundLoad_Item"));
    load->setObjectName(QStringLiteral("BackgroundLoad_Item"));
    connect(load, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                          LapTimingText("IDS_PICTUREFILTER"));
        // A cancelled dialog gives an empty path and nothing happens; a failed load reports the
        // path and keeps the current background.
        if (!path.isEmpty() && !LoadBackground(path))
            Notifier().ShowError(LapTimingText("IDS_NOPICTURE") + QLatin1Char(' ') + path);
    });
    QAction *clear = background->addAction(LapTimingText("BackgroundClear_Item"));
    clear->setObjectName(QStringLiteral("BackgroundClear_Item"));
    connect(clear, &QAction::triggered, this, [this] { ClearBackground(); });
}

void TCircuitTrackWindow::SetOverlay(const std::vector<QPointF> &points)
{
    FOverlaySource = points;
    // This records the plot scale at which the points were built, so DrawOverlay can rescale by a
    // ratio instead of rebuilding them.
    FOverlayPerMinute = PlotUnitsPerMinuteOfArc(FModel);
    DrawOverlay();
    FChart->replot();
}

void TCircuitTrackWindow::DrawOverlay()
{
    // The circuit file is released once the overlay is drawn, so a change of distance unit
    // rescales the points as they were first built rather than reading the file again.
    const double factor = PlotUnitsPerMinuteOfArc(FModel) / FOverlayPerMinute;
    QVector<QCPCurveData> data;
    data.reserve(int(FOverlaySource.size()));
    int i = 0;
    for (const QPointF &p : FOverlaySource)
        data.append(QCPCurveData(i++, p.x() * factor, p.y() * factor));
    FOverlay->data()->set(data, true);
}

int TCircuitTrackWindow::OverlayPointCount() const
{
    return FOverlay->data()->size();
}

QPointF TCircuitTrackWindow::OverlayPoint(int index) const
{
    // An index out of range gives (0, 0).
    if (index < 0 || index >= FOverlay->data()->size())
        return {};
    const auto point = FOverlay->data()->at(index);
    return {point->key, point->value};
}

int TCircuitTrackWindow::OverlayWidth() const
{
    return FOverlay->pen().width();
}

void TCircuitTrackWindow::SetOverlayWidth(int width)
{
    QPen pen = FOverlay->pen();
    // Negative widths are clamped to 0, which QPen draws as a one-pixel cosmetic line.
    pen.setWidth(std::max(0, width));
    FOverlay->setPen(pen);
    FChart->replot();
}

QColor TCircuitTrackWindow::OverlayColour() const
{
    return FOverlay->pen().color();
}

void TCircuitTrackWindow::SetOverlayColour(const QColor &colour)
{
    QPen pen = FOverlay->pen();
    pen.setColor(colour);
    FOverlay->setPen(pen);
    FChart->replot();
}

bool TCircuitTrackWindow::LoadBackground(const QString &path)
{
    // Through the one safe read: a FIFO named like a picture would block a plain open.
    const TFileBytes bytes = ReadFileBounded(path, MaxPictureFileBytes);
    QPixmap picture;
    // A failed bounded read or bytes that decode as no picture return false and leave the current
    // background in place.
    if (!bytes.Ok() || !picture.loadFromData(bytes.Bytes))
        return false;
    // The picture is stretched to fill the axis rect, ignoring its aspect ratio.
    FChart->axisRect()->setBackground(picture, true, Qt::IgnoreAspectRatio);
    FChart->replot();
    return true;
}

void TCircuitTrackWindow::ClearBackground()
{
    FChart->axisRect()->setBackground(QPixmap());
    FChart->replot();
}

QString TCircuitTrackWindow::ExportTrack(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The suffix is compared in lower case: "Track.JPEG" gives JPG, ".bmp" gives BMP, and any
    // other or no suffix gives PNG.
    const char *format = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "JPG"
                         : suffix == QLatin1String("bmp")                                  ? "BMP"
                                                                                           : "PNG";
    const QPixmap picture = FChart->toPixmap();
    // The picture is written through TSaveFile and committed only after a successful save; a
    // failed save cancels the write and returns the picture error text.
    TSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!picture.save(&file, format)) {
        file.cancelWriting();
        return LapTimingText("IDS_NOPICTURE");
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

void TCircuitTrackWindow::Render(QPainter &painter, const QRect &target)
{
    // The chart is rendered at the target's own pixel size rather than scaled up from the
    // screen's.
    const QPixmap picture = FChart->toPixmap(target.width(), target.height());
    painter.drawPixmap(target, picture);
}

void TCircuitTrackWindow::DrawGates()
{
    // Each marker's Kind indexes three lists, 0 start, 1 finish and 2 split, which feed the three
    // series below in that order.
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
    // SetView widens this zero-size rectangle at the origin to the least ground.
    SetView(QRectF(0, 0, 0, 0));
    FChart->replot();
}

void TCircuitTrackWindow::UnitsChanged()
{
    const QString unit = FModel.DistanceUnitName();
    FChart->xAxis->setLabel(unit);
    FChart->yAxis->setLabel(unit);
    // Only the overlay is rescaled here; the track curve is rebuilt by the next Draw.
    if (!FOverlaySource.empty())
        DrawOverlay();
}

bool TCircuitTrackWindow::HandleKey(QKeyEvent *event)
{
    // The keypad flag is dropped, so keypad keys match the same combinations as the main keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Keypad + and - move the scale only while its panel shows; "+" lowers the position and shows
    // less ground.
    if ((event->modifiers() & Qt::KeypadModifier) && FScalePanel->isVisible() &&
        (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus)) {
        SetScalePosition(ScalePosition() + (event->key() == Qt::Key_Plus ? -1 : 1));
        return true;
    }
    // Ctrl+F4 ends lap timing as a whole.
    if (event->key() == Qt::Key_F4 && mods == Qt::ControlModifier) {
        if (CloseLapTiming)
            CloseLapTiming();
        return true;
    }
    // Gate numbers match SetGate: Space gives 0, Shift+Space gives 1, and S or Shift+S gives 2;
    // any other key is not taken.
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
    // Keys that are not gate keys go on to QWidget.
    if (!HandleKey(event))
        QWidget::keyPressEvent(event);
}

bool TCircuitTrackWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses aimed at the chart are taken; everything else passes on.
    if (watched == FChart && event->type() == QEvent::KeyPress &&
        HandleKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TCircuitTrackWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // FResizing stops the resize below from re-entering, and a maximised window keeps the screen's
    // shape.
    if (FResizing || isMaximized())
        return;
    // A square window wastes the least room around a view that is square on the ground; the
    // scale itself is kept equal by KeepOneScale whatever the shape.
    const int side = std::min(width(), height());
    // For example, 600×400 becomes 400×400.
    if (side != width() || side != height()) {
        FResizing = true;
        resize(side, side);
        FResizing = false;
    }
}

void TCircuitTrackWindow::closeEvent(QCloseEvent *event)
{
    // The base handler runs first, then lap timing is closed if the owner set a callback.
    QWidget::closeEvent(event);
    if (CloseLapTiming)
        CloseLapTiming();
}
