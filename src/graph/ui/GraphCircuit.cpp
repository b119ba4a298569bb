#include "graph/ui/GraphCircuit.h"

#include "graph/model/ChartNavigation.h"
#include "graph/model/GraphModel.h"
#include "graph/ui/ChartDecorations.h"
#include "graph/ui/GraphMenu.h"
#include "graph/ui/GraphWindows.h"
#include "platform/chart/CursorLayer.h"
#include "platform/chart/PathDecimator.h"

#include "graph/ui/GraphChart.h"
#include "platform/Notifier.h"
#include <QAction>
#include <QCloseEvent>
#include <QDataStream>
#include <QInputDialog>
#include <QMenu>

#include <QKeyEvent>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace
{
// The map cursor styles in the order of the style dialog's list.
QCPScatterStyle::ScatterShape CursorShape(int style)
{
    switch (style) {
    case 0:
        return QCPScatterStyle::ssSquare;
    case 1:
        return QCPScatterStyle::ssCircle;
    case 2:
        return QCPScatterStyle::ssTriangle;
    case 3:
        return QCPScatterStyle::ssTriangleInverted;
    case 4:
        return QCPScatterStyle::ssPlus;
    case 5:
        return QCPScatterStyle::ssCross;
    case 6:
        return QCPScatterStyle::ssStar;
    case 7:
        return QCPScatterStyle::ssDiamond;
    case 8:
        return QCPScatterStyle::ssDot;
    default:
        return QCPScatterStyle::ssNone;
    }
}

const TTrack *TrackOf(const TGraphModel &g, int slot)
{
    if (slot == CircuitOverlaySlot)
        return g.CircuitOverlay ? &*g.CircuitOverlay : nullptr;
    const TRunData *run = g.Run(slot);
    return run ? &run->MapTrack : nullptr;
}
} // namespace

TGraphCircuit::TGraphCircuit(TGraphMenu &menu, QWidget *parent)
    : QWidget(parent, Qt::Tool), FMenu(menu)
{
    setObjectName(QStringLiteral("GraphCircuit"));
    setWindowTitle(GraphText("IDS_CIRCUITCAPTION"));
    setProperty(ArrangeWhenHiddenProperty, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Chart1 = new QCustomPlot(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    layout->addWidget(Chart1);
    Chart1->setBackground(Qt::white);
    // The legend is never shown, yet every redraw lays it out: each entry's text measured
    // afresh, a run's traces several dozen of them.
    Chart1->setAutoAddPlottableToLegend(false);
    Chart1->setSelectionRectMode(QCP::srmZoom);
    Chart1->selectionRect()->setPen(QPen(Qt::blue));
    Chart1->setFocusPolicy(Qt::StrongFocus);
    Chart1->installEventFilter(this);
    Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The map zooms and pans both ways, the zoom animated in 5 steps.
    TChartMouseSettings mouse;
    mouse.ZoomDirections = mouse.Panning = Qt::Horizontal | Qt::Vertical;
    TChartMouse &chartMouse = TChartMouse::Install(*Chart1);
    chartMouse.SetSettings(mouse);
    // A zoom drag's rectangle has the shape the user drew: what it took in is shown whole at
    // one scale, once both axes have their new ranges.
    chartMouse.ViewMoved = [this] { FitRanges(false); };
    connect(Chart1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { FMenu.PopupMenu()->popup(Chart1->mapToGlobal(at)); });
    Series2 = Chart1->addGraph();
    Series2->setLineStyle(QCPGraph::lsNone);
    Series2->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssStar, Qt::green, Qt::green, 12));
    FCursorLayer = std::make_unique<TCursorLayer>(*Chart1);
    FMinimumMargins = Chart1->axisRect()->minimumMargins();
    // The tracks are thinned to the pixels of the view they are shown in.
    connect(Chart1, &QCustomPlot::beforeReplot, this, [this] {
        // A map of another size: one showing its whole tracks goes on showing them whole, one
        // zoomed or moved keeps its centre and scale (refitting what it showed would zoom out
        // a little at every resize).
        if (Chart1->viewport() != FView.Viewport) {
            if (FView.WholeTracks)
                FitRanges(true);
            else if (FView.Scale > 0)
                SetView(Chart1->xAxis->range().center(), Chart1->yAxis->range().center(),
                        [scale = FView.Scale](const QRect &) { return scale; });
            HoldCursorsInView();
        }
        SetTickCounts();
        Refeed();
    });
    // What the buffers now hold, for a redraw that would draw the same again.
    connect(Chart1, &QCustomPlot::afterReplot, this, [this] {
        FDrawnPicture = PictureKey(false);
        FDrawnCursors = PictureKey(true);
    });
    AskText = [this](const QString &caption, const QString &prompt) -> std::optional<QString> {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return text;
    };
    PlaceGraphWindow(*this, FMenu, TGraphMenu::CircuitPlacement, CircuitDefaultGeometry);
}

TGraphCircuit::~TGraphCircuit() = default;

void TGraphCircuit::Refeed()
{
    const TGraphModel &g = FMenu.Graph();
    const TPathDecimator decimator = TPathDecimator::ForAxes(*Chart1->xAxis, *Chart1->yAxis);
    for (int slot = 1; slot <= CircuitOverlaySlot; ++slot) {
        QCPCurve *curve = FTracks[static_cast<size_t>(slot)];
        const TTrack *track = TrackOf(g, slot);
        std::optional<TThinned> &thinned = FThinned[static_cast<size_t>(slot)];
        if (!curve || !track) {
            thinned.reset();
            continue;
        }
        const TThinned now{track->Revision, Chart1->xAxis->range().size(),
                           Chart1->yAxis->range().size(), Chart1->axisRect()->width(),
                           Chart1->axisRect()->height()};
        // A hand-made track (revision 0) carries no promise of being unchanged.
        if (thinned == now && now.Revision != 0)
            continue;
        QVector<QCPCurveData> points;
        decimator.Decimate(track->X, track->Y, points);
        curve->data()->set(points, true);
        thinned = now;
    }
}

void TGraphCircuit::StyleCursor(int slot)
{
    const TGraphModel &g = FMenu.Graph();
    QCPGraph *&cursor = FCursors[static_cast<size_t>(slot)];
    if (!cursor) {
        cursor = Chart1->addGraph();
        cursor->setLineStyle(QCPGraph::lsNone);
        FCursorLayer->Adopt(*cursor);
    }
    const QColor colour = ColourOf(g.CursorColours[static_cast<size_t>(slot)]);
    cursor->setScatterStyle(QCPScatterStyle(CursorShape(g.CursorStyles[static_cast<size_t>(slot)]),
                                            colour, colour, 10));
}

void TGraphCircuit::DrawTrack(int slot)
{
    if (slot < 1 || slot > CircuitOverlaySlot || !TrackOf(FMenu.Graph(), slot))
        return;
    StyleTrack(slot);
    FitAxes(true);
}

void TGraphCircuit::DrawTracks()
{
    const TGraphModel &g = FMenu.Graph();
    for (int r = 1; r <= GraphRunCount; ++r)
        if (g.HasRun(r))
            StyleTrack(r);
    FitAxes(true);
}

void TGraphCircuit::RestyleTracks()
{
    const TGraphModel &g = FMenu.Graph();
    for (int r = 1; r <= GraphRunCount; ++r)
        if (g.HasRun(r))
            StyleTrack(r);
    Chart1->replot();
}

void TGraphCircuit::StyleTrack(int slot)
{
    const TGraphModel &g = FMenu.Graph();
    QCPCurve *&curve = FTracks[static_cast<size_t>(slot)];
    if (!curve) {
        curve = new QCPCurve(Chart1->xAxis, Chart1->yAxis);
        FThinned[static_cast<size_t>(slot)].reset();
    }
    curve->setPen(QPen(slot == CircuitOverlaySlot
                           ? QColor(Qt::black)
                           : ColourOf(g.SpeedColours[static_cast<size_t>(slot)])));
    curve->setVisible(slot == CircuitOverlaySlot || g.SpeedVisible);
    if (slot != CircuitOverlaySlot)
        StyleCursor(slot);
}

void TGraphCircuit::RemoveTrack(int slot)
{
    if (slot < 1 || slot > CircuitOverlaySlot)
        return;
    if (QCPCurve *&curve = FTracks[static_cast<size_t>(slot)]) {
        Chart1->removePlottable(curve);
        curve = nullptr;
    }
    FThinned[static_cast<size_t>(slot)].reset();
    if (slot <= GraphRunCount) {
        if (QCPGraph *&cursor = FCursors[static_cast<size_t>(slot)]) {
            Chart1->removeGraph(cursor);
            cursor = nullptr;
        }
        FCursorSamples[static_cast<size_t>(slot)] = -1;
    }
    FitAxes(true);
}

void TGraphCircuit::FitAxes(bool fromTracks)
{
    if (!FitRanges(fromTracks))
        return;
    // A zoom reset on a map already showing its whole tracks changes nothing it draws.
    if (PictureKey(false) != FDrawnPicture || PictureKey(true) != FDrawnCursors ||
        FDrawnPicture.isEmpty())
        Chart1->replot();
}

bool TGraphCircuit::FitRanges(bool fromTracks)
{
    const TGraphModel &g = FMenu.Graph();
    TRange x{Chart1->xAxis->range().lower, Chart1->xAxis->range().upper};
    TRange y{Chart1->yAxis->range().lower, Chart1->yAxis->range().upper};
    if (fromTracks) {
        if (!g.HasRun(1))
            return false;
        bool any = false;
        for (int r = 1; r <= GraphRunCount; ++r) {
            const TRunData *run = g.Run(r);
            if (!run || run->MapTrack.X.empty())
                continue;
            const TTrack &t = run->MapTrack;
            if (!any) {
                x = t.XRange;
                y = t.YRange;
                any = true;
            } else {
                x = {std::min(x.Min, t.XRange.Min), std::max(x.Max, t.XRange.Max)};
                y = {std::min(y.Min, t.YRange.Min), std::max(y.Max, t.YRange.Max)};
            }
        }
        if (!any)
            return false;
    }
    ShowWhole(x, y);
    FView.WholeTracks = fromTracks;
    HoldCursorsInView();
    return true;
}

void TGraphCircuit::ShowWhole(TRange x, TRange y)
{
    // Not laid out yet: equal spans, refitted at the first redraw in its real size.
    const QRect room = LayOut();
    if (room.width() <= 0 || room.height() <= 0) {
        FitSquare(x, y);
        if (!(x.Span() > 0)) {
            x = {x.Min - 1, x.Max + 1};
            y = {y.Min - 1, y.Max + 1};
        }
        Chart1->xAxis->setRange(x.Min, x.Max);
        Chart1->yAxis->setRange(y.Min, y.Max);
        FView = {};
        return;
    }
    // The scale at which the wider of the two spans fills its side of the room; a single
    // point gets a view two units across.
    SetView((x.Min + x.Max) / 2, (y.Min + y.Max) / 2, [x, y](const QRect &room) {
        const double scale = std::max(x.Span() / room.width(), y.Span() / room.height());
        return scale > 0 ? scale : 2.0 / std::min(room.width(), room.height());
    });
}

void TGraphCircuit::SetView(double centreX, double centreY,
                            const std::function<double(const QRect &room)> &scaleIn)
{
    // One scale in both directions, whatever the window's shape, for the room the tracks get
    // beside the new ranges' labels: "-1000" is wider than "-971", and a scale made one for
    // the old room left the map a few per cent wider than high. New ranges bring new labels
    // in their turn, and two sets of labels can take turns for ever; the room is then kept
    // where the wider of them leaves it.
    QCPAxisRect *rect = Chart1->axisRect();
    rect->setMinimumMargins(FMinimumMargins);
    double scale = 0.0;
    for (int pass = 0; pass < 3; ++pass) {
        const QRect room = LayOut();
        if (room.width() <= 0 || room.height() <= 0)
            return;
        const QMargins margins = rect->margins();
        scale = scaleIn(room);
        const double halfX = scale * room.width() / 2, halfY = scale * room.height() / 2;
        Chart1->xAxis->setRange(centreX - halfX, centreX + halfX);
        Chart1->yAxis->setRange(centreY - halfY, centreY + halfY);
        if (LayOut() == room)
            break;
        const QMargins now = rect->margins();
        rect->setMinimumMargins(QMargins(
            std::max(margins.left(), now.left()), std::max(margins.top(), now.top()),
            std::max(margins.right(), now.right()), std::max(margins.bottom(), now.bottom())));
    }
    FView.Scale = scale;
    FView.Viewport = Chart1->viewport();
    FView.WholeTracks = false;
}

void TGraphCircuit::SetTickCounts()
{
    // As many labels as the map's size has room for: a narrow map ran its distances into each
    // other ("750 10001250").
    Chart1->xAxis->ticker()->setTickCount(std::max(2, Chart1->axisRect()->width() / 90));
    Chart1->yAxis->ticker()->setTickCount(std::max(2, Chart1->axisRect()->height() / 45));
}

QRect TGraphCircuit::LayOut()
{
    // What a redraw lays out before it draws, so that the axis rectangle is the one the next
    // redraw will draw in.
    SetTickCounts();
    QCPLayout *layout = Chart1->plotLayout();
    layout->update(QCPLayoutElement::upPreparation);
    layout->update(QCPLayoutElement::upMargins);
    layout->update(QCPLayoutElement::upLayout);
    return Chart1->axisRect()->rect();
}

QByteArray TGraphCircuit::PictureKey(bool cursors) const
{
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    auto id = [](const void *p) { return quint64(quintptr(p)); };
    const QCPLayer *cursorLayer = FCursorLayer->Layer();
    auto plottable = [&](const QCPAbstractPlottable &p) {
        out << id(&p) << id(p.layer()) << p.realVisibility() << p.pen() << p.brush();
        const QCPPlottableInterface1D *data = const_cast<QCPAbstractPlottable &>(p).interface1D();
        const int count = data ? data->dataCount() : -1;
        out << count;
        if (const auto *graph = qobject_cast<const QCPGraph *>(&p)) {
            const QCPScatterStyle &s = graph->scatterStyle();
            out << int(graph->lineStyle()) << int(s.shape()) << s.size() << s.pen() << s.brush();
        } else if (const auto *curve = qobject_cast<const QCPCurve *>(&p)) {
            const QCPScatterStyle &s = curve->scatterStyle();
            out << int(curve->lineStyle()) << int(s.shape()) << s.size() << s.pen() << s.brush();
        }
        // The tracks' points follow from their revisions and the view (below); the other
        // plottables (markers, cursors, the measure's start) hold a few points each.
        bool track = false;
        for (const QCPCurve *t : FTracks)
            track = track || t == &p;
        if (!track)
            for (int i = 0; i < count; ++i)
                out << data->dataMainKey(i) << data->dataMainValue(i);
    };
    if (cursors) {
        for (int i = 0; i < Chart1->plottableCount(); ++i)
            if (Chart1->plottable(i)->layer() == cursorLayer)
                plottable(*Chart1->plottable(i));
        return key;
    }
    const TGraphModel &g = FMenu.Graph();
    for (int slot = 1; slot <= CircuitOverlaySlot; ++slot) {
        const TTrack *track = TrackOf(g, slot);
        // A hand-made track (revision 0) carries no promise of being unchanged.
        if (track && track->Revision == 0)
            return {};
        out << id(track) << quint64(track ? track->Revision : 0);
    }
    out << Chart1->viewport() << Chart1->devicePixelRatioF() << Chart1->axisRect()->rect();
    for (const QCPAxis *axis : {Chart1->xAxis, Chart1->yAxis})
        out << axis->range().lower << axis->range().upper << axis->label() << axis->visible();
    out << property("backgroundFile").toString();
    for (int i = 0; i < Chart1->layerCount(); ++i) {
        const QCPLayer *layer = Chart1->layer(i);
        out << id(layer) << layer->name() << layer->visible() << int(layer->mode());
    }
    for (int i = 0; i < Chart1->plottableCount(); ++i)
        if (Chart1->plottable(i)->layer() != cursorLayer)
            plottable(*Chart1->plottable(i));
    for (int i = 0; i < Chart1->itemCount(); ++i) {
        const QCPAbstractItem *item = Chart1->item(i);
        out << id(item) << id(item->layer()) << item->realVisibility();
    }
    return key;
}

void TGraphCircuit::SetMarkers(const std::vector<std::pair<QPointF, QColor>> &markers)
{
    // Gate and sector markers share one set: whichever was drawn last is shown. QCustomPlot
    // styles a graph as a whole, so each colour gets a graph of its own.
    for (QCPGraph *g : FMarkers)
        Chart1->removeGraph(g);
    FMarkers.clear();
    for (const auto &[at, colour] : markers) {
        QCPGraph *graph = nullptr;
        for (QCPGraph *g : FMarkers)
            if (g->scatterStyle().pen().color() == colour)
                graph = g;
        if (!graph) {
            graph = Chart1->addGraph();
            graph->setLineStyle(QCPGraph::lsNone);
            graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDiamond, colour, colour, 9));
            FMarkers.push_back(graph);
        }
        graph->addData(at.x(), at.y());
    }
    Chart1->replot();
}

QList<QColor> TGraphCircuit::MarkerColours() const
{
    QList<QColor> colours;
    for (const QCPGraph *g : FMarkers)
        for (int i = 0; i < g->dataCount(); ++i)
            colours << g->scatterStyle().pen().color();
    return colours;
}

void TGraphCircuit::DrawGates()
{
    const TGraphModel &g = FMenu.Graph();
    const TSplitInfo &s = g.Model.SplitInfo;
    std::vector<std::pair<QPointF, QColor>> markers;
    if (s.ReferenceSet) {
        struct TGate {
            const TSplitRecord *Line;
            QColor Colour;
        };
        std::vector<TGate> gates{{&s.StartFinish, QColor(0, 0xFF, 0)},
                                 {&s.Finish, QColor(0xFF, 0, 0)}};
        for (size_t k = 1; k < s.Splits.size(); ++k)
            gates.push_back({&s.Splits[k], QColor(0, 0, 0xFF)});
        for (const TGate &gate : gates)
            if (gate.Line->Long1 != 0.0 && gate.Line->Lat1 != 0.0) {
                const auto [px, py] = g.Project(gate.Line->Lat1, gate.Line->Long1);
                markers.push_back({QPointF(px, py), gate.Colour});
            }
    }
    SetMarkers(markers);
    if (TGraphChart *chart = FMenu.Chart())
        chart->DrawGateLines(g.ScanGateCrossings());
}

void TGraphCircuit::DrawSectors()
{
    const TGraphModel &g = FMenu.Graph();
    std::vector<std::pair<QPointF, QColor>> markers;
    if (g.Model.SplitInfo.ReferenceSet)
        for (const TSector &sector : g.Model.SectorTable) {
            const std::pair<const TSectorGate *, uint32_t> ends[] = {
                {&sector.StartGate, sector.StartColour}, {&sector.EndGate, sector.EndColour}};
            for (const auto &[gate, colour] : ends)
                if (gate->Long1 != 0.0 && gate->Lat1 != 0.0) {
                    const auto [px, py] = g.Project(gate->Lat1, gate->Long1);
                    markers.push_back({QPointF(px, py), ColourOf(colour)});
                }
        }
    SetMarkers(markers);
}

void TGraphCircuit::ToggleAlignTracks()
{
    QAction *item = FMenu.Item("AlignCircuits_Item");
    FAlignMode = item && item->isVisible() ? !FAlignMode : false;
    if (item)
        item->setChecked(FAlignMode);
    if (!FAlignMode)
        return;
    const TAlignChoice choice = FMenu.Graph().AlignChoice();
    FAlignRun = choice.Last;
    if (choice.Ask) {
        for (;;) {
            const std::optional<QString> answer =
                AskText ? AskText(GraphText("IDS_SELECTRUNTOALIGN"),
                                  GraphText("IDS_ENTER") + QLatin1Char(' ') + choice.Text)
                        : std::nullopt;
            if (!answer) {
                ToggleAlignTracks();
                return;
            }
            if (const int run = choice.RunFor(*answer)) {
                FAlignRun = run;
                break;
            }
        }
    }
    Notifier().ShowInfo(GraphText("IDS_USEARROWKEYS") + QLatin1Char('\n') +
                        GraphText("IDS_ENTERTOFINISH"));
    Chart1->setFocus();
}

void TGraphCircuit::EndAlignMode()
{
    FAlignMode = false;
    if (QAction *item = FMenu.Item("AlignCircuits_Item"))
        item->setChecked(false);
}

void TGraphCircuit::SetRunCursor(int slot, int sample)
{
    const TGraphModel &g = FMenu.Graph();
    const TRunData *run = g.Run(slot);
    if (!run || sample < 0 || sample >= static_cast<int>(run->MapTrack.X.size()))
        return;
    if (!FCursors[static_cast<size_t>(slot)])
        StyleCursor(slot);
    const QCPRange xr = Chart1->xAxis->range(), yr = Chart1->yAxis->range();
    const QPointF point(run->MapTrack.X[static_cast<size_t>(sample)],
                        run->MapTrack.Y[static_cast<size_t>(sample)]);
    const double x = ChartNavigation::Clamp(point.x(), {xr.lower, xr.upper});
    const double y = ChartNavigation::Clamp(point.y(), {yr.lower, yr.upper});
    QCPGraph *cursor = FCursors[static_cast<size_t>(slot)];
    cursor->setData(QVector<double>{x}, QVector<double>{y}, true);
    FCursorSamples[static_cast<size_t>(slot)] = sample;
    if (slot == 1) {
        FCrossHair = QPointF(x, y);
        FCrossHairTrackPoint = point;
        FCrossHairSample = sample;
    }
}

void TGraphCircuit::HoldCursorsInView()
{
    // Each cursor is held inside the view it was placed in: a new view places it again from
    // its own sample, or it stays at the old view's edge, off its track.
    for (int r = 1; r <= GraphRunCount; ++r)
        if (FCursors[static_cast<size_t>(r)] && FCursorSamples[static_cast<size_t>(r)] >= 0)
            SetRunCursor(r, FCursorSamples[static_cast<size_t>(r)]);
}

QPointF TGraphCircuit::RunCursor(int slot) const
{
    const QCPGraph *cursor =
        slot >= 1 && slot <= GraphRunCount ? FCursors[static_cast<size_t>(slot)] : nullptr;
    if (!cursor || cursor->data()->isEmpty())
        return {qQNaN(), qQNaN()};
    const QCPGraphData &d = *cursor->data()->constBegin();
    return {d.key, d.value};
}

void TGraphCircuit::ShowStraightLineStart(const QPointF &at)
{
    Series2->data()->clear();
    if (!std::isnan(at.x()) && !std::isnan(at.y()))
        Series2->setData(QVector<double>{at.x()}, QVector<double>{at.y()});
    Chart1->replot();
}

void TGraphCircuit::RestyleCursors()
{
    for (int r = 1; r <= GraphRunCount; ++r)
        if (FCursors[static_cast<size_t>(r)])
            StyleCursor(r);
    ReplotCursors();
}

int TGraphCircuit::CursorShapeOf(int slot) const
{
    const QCPGraph *cursor =
        slot >= 1 && slot <= GraphRunCount ? FCursors[static_cast<size_t>(slot)] : nullptr;
    return cursor ? cursor->scatterStyle().shape() : QCPScatterStyle::ssNone;
}

void TGraphCircuit::ReplotCursors()
{
    FCursorLayer->Replot();
    FDrawnCursors = PictureKey(true);
}

bool TGraphCircuit::HandleKey(int key, Qt::KeyboardModifiers modifiers, bool wheel)
{
    const TGraphModel &g = FMenu.Graph();
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (key == Qt::Key_F4 && (ctrl || (modifiers & Qt::AltModifier))) {
        QMetaObject::invokeMethod(
            &FMenu, [m = &FMenu] { m->Close(); }, Qt::QueuedConnection);
        return true;
    }
    const TRunData *main = g.Run(1);
    if (!main || main->MapTrack.X.empty())
        return false;
    // Only the arrow keys move the aligned track: a wheel notch turned into one would move it,
    // and the offset saved with the run, where the user meant to zoom.
    if (FAlignMode && !wheel) {
        const QCPRange xs = Chart1->xAxis->range(), ys = Chart1->yAxis->range();
        const double part = shift ? 10.0 : 100.0;
        double dx = 0.0, dy = 0.0;
        switch (key) {
        case Qt::Key_Left:
            dx = -xs.size() / part;
            break;
        case Qt::Key_Right:
            dx = xs.size() / part;
            break;
        case Qt::Key_Up:
            dy = ys.size() / part;
            break;
        case Qt::Key_Down:
            dy = -ys.size() / part;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ToggleAlignTracks();
            return true;
        default:
            return false;
        }
        FMenu.Graph().MoveAligned(FAlignRun, dx, dy);
        // A compare run's cursor stands for its sample, which has just moved with the track.
        HoldCursorsInView();
        Chart1->replot();
        return true;
    }
    const TTrack &track = main->MapTrack;
    const int last = static_cast<int>(track.X.size()) - 1;
    const QCPRange xr = Chart1->xAxis->range(), yr = Chart1->yAxis->range();
    auto crossTo = [&](int sample) {
        FCrossHair =
            QPointF(track.X[static_cast<size_t>(sample)], track.Y[static_cast<size_t>(sample)]);
        SetRunCursor(1, sample);
        ReplotCursors();
    };
    if (key == g.Data.CursorStartKey) {
        crossTo(0);
    } else if (key == g.Data.CursorEndKey) {
        crossTo(last);
    } else if ((key == Qt::Key_Left || key == Qt::Key_Right) && ctrl) {
        // No floor at 0 here, unlike the chart's time or distance: x is negative west of the
        // reference.
        const double d = xr.size() * (shift ? 0.1 : 0.01) * (key == Qt::Key_Left ? -1 : 1);
        Chart1->xAxis->setRange(xr.lower + d, xr.upper + d);
        FView.WholeTracks = false;
        // The cursors are drawn held inside the view: placed again from their own samples, they
        // go with an edge that passes them and come back to their points when the view does.
        HoldCursorsInView();
        Chart1->replot();
    } else if ((key == Qt::Key_Up || key == Qt::Key_Down) && ctrl) {
        const double d = yr.size() * (shift ? 0.1 : 0.01) * (key == Qt::Key_Up ? 1 : -1);
        Chart1->yAxis->setRange(yr.lower + d, yr.upper + d);
        FView.WholeTracks = false;
        HoldCursorsInView();
        Chart1->replot();
    } else if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // Step on from the sample the cross-hair was put on: its drawn position may be held
        // at the view's edge, and a car standing still leaves many samples on one point.
        // Without one, the first track point at the cross-hair.
        int current = FCrossHairSample >= 0 && FCrossHairSample <= last ? FCrossHairSample : -1;
        for (int i = 0; current < 0 && i <= last; ++i)
            if (track.X[static_cast<size_t>(i)] == FCrossHair.x() &&
                track.Y[static_cast<size_t>(i)] == FCrossHair.y())
                current = i;
        if (current < 0)
            current = last + 1;
        const int step = (shift ? 100 : 10) * (key == Qt::Key_Left ? -1 : 1);
        crossTo(std::clamp(current + step, 0, last));
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const double cx = std::isnan(FCrossHair.x()) ? xr.center() : FCrossHair.x();
        const double cy = std::isnan(FCrossHair.y()) ? yr.center() : FCrossHair.y();
        const double d = xr.size() / (shift ? 20.0 : 100.0);
        if (key == Qt::Key_Up) {
            const double h = xr.size() / 2 - d;
            Chart1->xAxis->setRange(cx - h, cx + h);
            Chart1->yAxis->setRange(cy - h, cy + h);
        } else {
            Chart1->xAxis->setRange(xr.lower - d, xr.upper + d);
            Chart1->yAxis->setRange(yr.lower - d, yr.upper + d);
        }
        FitAxes(false);
    } else if (key == Qt::Key_F) {
        DrawTracks();
    } else {
        return false;
    }
    return true;
}

void TGraphCircuit::keyPressEvent(QKeyEvent *event)
{
    if (!HandleKey(event->key(), event->modifiers()))
        QWidget::keyPressEvent(event);
}

bool TGraphCircuit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Chart1 && event->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(event);
        if (HandleKey(e->key(), e->modifiers()))
            return true;
    }
    if (watched == Chart1 && event->type() == QEvent::Wheel) {
        auto *e = static_cast<QWheelEvent *>(event);
        // A sideways swipe is no turn of the wheel.
        if (e->angleDelta().y() != 0)
            HandleKey(e->angleDelta().y() > 0 ? Qt::Key_Up : Qt::Key_Down, e->modifiers(), true);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TGraphCircuit::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FMenu.WindowActivated(this);
    QWidget::changeEvent(event);
}

void TGraphCircuit::closeEvent(QCloseEvent *event)
{
    // The window goes with the module only.
    event->ignore();
}
