#include "graph/ui/GraphChart.h"

#include "graph/model/ChartNavigation.h"
#include "graph/model/GateCommands.h"
#include "graph/model/GraphModel.h"
#include "graph/ui/ChartAxisPlacement.h"
#include "graph/ui/ChartDecorations.h"
#include "graph/ui/ChartEditor.h"
#include "graph/ui/GraphCircuit.h"
#include "graph/ui/GraphCommands.h"
#include "graph/ui/GraphMenu.h"
#include "graph/ui/GraphWindows.h"
#include "platform/MediaModule.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/PoolWork.h"
#include "platform/chart/CursorLayer.h"
#include "platform/chart/LodGraph.h"
#include "platform/chart/LodSeries.h"
#include "platform/widgets/Shell.h"
#include <QMenu>

#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QUrl>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <utility>

namespace
{
// An x array the level-of-detail series can take: never decreasing, no NaN. A distance that
// goes back (a repaired file) is held at its furthest point for drawing.
TLodSeries::TSharedX MonotonicX(const TTraceValues &x)
{
    if (!x)
        return TLodSeries::ShareX({});
    bool ok = true;
    for (size_t i = 0; i < x->size() && ok; ++i)
        ok = !std::isnan((*x)[i]) && (i == 0 || (*x)[i] >= (*x)[i - 1]);
    if (ok)
        return x;
    std::vector<double> m(x->begin(), x->end());
    double last = 0.0;
    for (double &v : m) {
        if (std::isnan(v) || v < last)
            v = last;
        last = v;
    }
    return TLodSeries::ShareX(std::move(m));
}

const QColor ChartCursorColour(0x80, 0, 0); // maroon

// The sector keys are the digit row's 1 to 6 wherever they are pressed, not the characters the
// layout prints on them: a German keyboard sends Shift+2 as '"' and Shift+3 as '§', a French one
// its unshifted 1 as '&'. X11 and Wayland number the digit row's keys 10 to 15 on every layout.
int DigitRowKey(const QKeyEvent &event)
{
    const quint32 code = event.nativeScanCode();
    return code >= 10 && code <= 15 ? Qt::Key_1 + int(code - 10) : 0;
}
} // namespace

TGraphChart::TGraphChart(TGraphMenu &menu, QWidget *parent) : QWidget(parent, Qt::Tool), FMenu(menu)
{
    setObjectName(QStringLiteral("GraphChart"));
    setWindowTitle(GraphText("IDS_GRAPHCAPTION"));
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
    // Dense traces drawn with antialiasing cost several times the plain lines and gain
    // nothing a test engineer reads off the chart.
    Chart1->setNotAntialiasedElements(QCP::aePlottables);
    Chart1->setNoAntialiasingOnDrag(true);
    Chart1->setInteractions(QCP::iSelectPlottables);
    Chart1->setSelectionRectMode(QCP::srmZoom);
    Chart1->axisRect()->setRangeZoom(Qt::Horizontal);
    Chart1->axisRect()->setRangeDrag(Qt::Horizontal);
    Chart1->selectionRect()->setPen(QPen(Qt::blue));
    Chart1->xAxis2->setVisible(false);
    Chart1->yAxis2->setVisible(false);
    Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Chart1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { FMenu.PopupMenu()->popup(Chart1->mapToGlobal(at)); });
    Chart1->installEventFilter(this);
    Chart1->setFocusPolicy(Qt::StrongFocus);
    // Zoom rectangle and panning by their mouse buttons: horizontal, animated in 5 steps,
    // until the graph's settings say otherwise.
    TChartMouse::Install(*Chart1);

    // Under the traces, across the plot's height.
    RepGenRun_Tool = new QCPItemRect(Chart1);
    RepGenRun_Tool->setLayer(QStringLiteral("grid"));
    RepGenRun_Tool->setPen(Qt::NoPen);
    RepGenRun_Tool->setBrush(QColor(0xA4, 0xFF, 0xA4, 128));
    RepGenRun_Tool->setSelectable(false);
    RepGenRun_Tool->setVisible(false);
    for (QCPItemPosition *p : {RepGenRun_Tool->topLeft, RepGenRun_Tool->bottomRight}) {
        p->setTypeX(QCPItemPosition::ptPlotCoords);
        p->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }

    // Zooms, resizes and new traces redraw the chart whole far more often than the cursor
    // moves alone, each time clearing and blending a plot-sized buffer for one dashed line.
    FCursorLayer = std::make_unique<TCursorLayer>(*Chart1, QStringLiteral("cursor"),
                                                  TCursorLayer::TBuffer::WhileStepping);
    CursorTool = new QCPItemStraightLine(Chart1);
    QPen pen(ChartCursorColour);
    pen.setStyle(Qt::DashDotLine);
    CursorTool->setPen(pen);
    CursorTool->setSelectable(false);
    FCursorLayer->Adopt(*CursorTool);
    PlaceCursorLine();

    connect(Chart1, &QCustomPlot::plottableClick, this,
            [this](QCPAbstractPlottable *p, int index, QMouseEvent *) {
                if (auto *g = qobject_cast<QCPGraph *>(p))
                    NoteClicked(g, index);
            });
    // A zoom by the mouse never goes below 0 and keeps the cursor in view.
    connect(Chart1->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange &r) {
                if (r.lower < 0)
                    Chart1->xAxis->setRange(0, r.size());
            });

    // Custom axes stand where their stored positions put them, whatever order they were made in.
    connect(Chart1, &QCustomPlot::beforeReplot, this,
            [this] { PlaceCustomAxes(*Chart1, FAxes, FMenu.Graph()); });

    AskText = [this](const QString &caption, const QString &prompt) -> std::optional<QString> {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return text;
    };
    PlaceGraphWindow(*this, FMenu, TGraphMenu::ChartPlacement, ChartDefaultGeometry);
    ApplyMargins();
}

TGraphChart::~TGraphChart()
{
    if (FSoundPlayer)
        FSoundPlayer->Stop();
}

void TGraphChart::PlaceCursorLine()
{
    CursorTool->point1->setCoords(FCursorX, 0);
    CursorTool->point2->setCoords(FCursorX, 1);
}

QCPAxis *TGraphChart::CustomAxis(int axisIndex)
{
    if (axisIndex < 0 || axisIndex >= GraphChannelCount)
        return Chart1->yAxis;
    QCPAxis *&axis = FAxes[static_cast<size_t>(axisIndex)];
    if (!axis) {
        const TGraphChannelInfo &ci = FMenu.Graph().ChannelInfos[static_cast<size_t>(axisIndex)];
        axis = Chart1->axisRect()->addAxis(ci.AxisOtherSide ? QCPAxis::atRight : QCPAxis::atLeft);
        axis->grid()->setVisible(false);
        axis->setVisible(false);
    }
    return axis;
}

void TGraphChart::ResetCustomAxes()
{
    for (int r = 1; r <= GraphRunCount; ++r)
        RemoveRun(r);
    for (QCPAxis *&axis : FAxes) {
        if (axis)
            Chart1->axisRect()->removeAxis(axis);
        axis = nullptr;
    }
}

void TGraphChart::ApplyAxes()
{
    TGraphModel &g = FMenu.Graph();
    for (int i = 0; i < GraphChannelCount; ++i) {
        const TGraphChannelInfo &ci = g.ChannelInfos[static_cast<size_t>(i)];
        bool used = false;
        for (int r = 1; r <= GraphRunCount && !used; ++r)
            for (int j = 0; j < GraphChannelCount && !used; ++j)
                used = FRuns[static_cast<size_t>(r)].Channels[static_cast<size_t>(j)] &&
                       g.ChannelInfos[static_cast<size_t>(j)].AxisIndex == i;
        if (!used && !FAxes[static_cast<size_t>(i)])
            continue;
        QCPAxis *axis = CustomAxis(i);
        axis->setVisible(used && ci.AxisVisible);
        axis->setLabel(ci.AxisTitle);
        double lo = ci.AxisMinimum, hi = ci.AxisMaximum;
        if (!(hi > lo))
            hi = lo + 1.0;
        axis->setRange(lo, hi);
        const QColor colour = ColourOf(ci.GetRunColour(1));
        axis->setBasePen(QPen(colour));
        axis->setTickPen(QPen(colour));
        axis->setSubTickPen(QPen(colour));
        axis->setLabelColor(colour);
        axis->setTickLabelColor(colour);
    }
}

void TGraphChart::ApplyMargins()
{
    // The stored margins are percentages of the chart's width (left, right) and height (top,
    // bottom), kept free around the axes and their labels; a margin of 0 is taken as 3.
    TGraphModuleData &s = FMenu.Graph().Settings;
    for (int32_t *m :
         {&s.ChartMarginLeft, &s.ChartMarginRight, &s.ChartMarginTop, &s.ChartMarginBottom})
        if (*m == 0)
            *m = 3;
    auto part = [](int size, int32_t percent) {
        return int(std::lround(size * std::clamp(percent, 0, MaxChartMarginPercent) / 100.0));
    };
    const QMargins margins(
        part(Chart1->width(), s.ChartMarginLeft), part(Chart1->height(), s.ChartMarginTop),
        part(Chart1->width(), s.ChartMarginRight), part(Chart1->height(), s.ChartMarginBottom));
    QCPLayoutGrid *layout = Chart1->plotLayout();
    if (layout->margins() != margins) {
        layout->setAutoMargins(QCP::msNone);
        layout->setMargins(margins);
    }
}

void TGraphChart::RemoveRun(int slot)
{
    if (slot < 1 || slot > GraphRunCount)
        return;
    TRunGraphs &rg = FRuns[static_cast<size_t>(slot)];
    delete rg.Speed;
    for (TLodGraph *&c : rg.Channels) {
        delete c;
        c = nullptr;
    }
    if (rg.NotesFound)
        Chart1->removeGraph(rg.NotesFound);
    if (rg.NotesMissing)
        Chart1->removeGraph(rg.NotesMissing);
    rg = TRunGraphs{};
}

TGraphChart::TCachedSeries::TCachedSeries(std::shared_ptr<const void> y,
                                          std::shared_ptr<const TLodSeries> series)
    : Y(std::move(y)), Series(std::move(series)),
      SeriesHoldsY(Series && !Series->SamplesOwner().owner_before(Y) &&
                   !Y.owner_before(Series->SamplesOwner()))
{
}

std::shared_ptr<const TLodSeries> TGraphChart::SeriesOf(const TLodSeries::TSharedX &x,
                                                        const TChannels::TPlotView &y)
{
    // A trace rebuilt on the same samples (a restyle, another channel changed, shown again)
    // keeps its pyramid: only new samples cost a build.
    const TSeriesKey key = KeyOf(x, y.First());
    DropUnusedSeries();
    auto it = FSeriesCache.find(key);
    if (it != FSeriesCache.end())
        return it->second.Series;
    auto series = std::make_shared<const TLodSeries>(x, y.Owner, y.Samples);
    FSeriesCache.insert_or_assign(key, TCachedSeries(y.Owner, series));
    return series;
}

TLodSeries::TSharedX TGraphChart::DrawableX(const TTraceValues &x)
{
    // The same samples: x never change while they are held, and the entry holds them.
    auto same = [](const TTraceValues &a, const TTraceValues &b) {
        return a.Owner() == b.Owner() && a->data() == b->data() && a->size() == b->size();
    };
    // Only the x of the runs shown now are kept: a run's memory is not held past its going.
    const TGraphModel &g = FMenu.Graph();
    std::erase_if(FDrawableX, [&](const auto &e) {
        for (int r = 1; r <= GraphRunCount; ++r)
            if (const TRunData *run = g.Run(r); run && same(run->TraceX, e.first))
                return false;
        return true;
    });
    for (const auto &[source, drawable] : FDrawableX)
        if (same(source, x))
            return drawable;
    TLodSeries::TSharedX drawable = MonotonicX(x);
    FDrawableX.emplace_back(x, drawable);
    return drawable;
}

void TGraphChart::PrepareSeries()
{
    // Every trace the runs will show whose series is not built yet, built side by side: the
    // series are independent and each build reads only its own samples.
    TGraphModel &g = FMenu.Graph();
    struct TJob {
        TLodSeries::TSharedX X;
        const TChannels *Channel;
        TChannels::TPlotView Y;
        std::shared_ptr<const TLodSeries> Series;
    };
    std::vector<TJob> jobs;
    DropUnusedSeries();
    for (int r = 1; r <= GraphRunCount; ++r) {
        const TRunData *run = g.Run(r);
        if (!run)
            continue;
        const TLodSeries::TSharedX x = DrawableX(run->TraceX);
        for (int i = 0; i < GraphChannelCount; ++i) {
            if (!g.WantsSeries(i, r))
                continue;
            // A channel whose samples are made already is found in the cache or built here;
            // one not made yet is made in its job (each job touches its own channel only).
            const TChannels &ch = run->Channels[static_cast<size_t>(i)];
            const void *made = ch.PlotViewMade();
            if (!made || !FSeriesCache.contains(KeyOf(x, made)))
                jobs.push_back({x, &ch, {}, nullptr});
        }
    }
    pool_work::Share(jobs.size(), [&](std::size_t j) {
        jobs[j].Y = jobs[j].Channel->PlotView();
        jobs[j].Series =
            std::make_shared<const TLodSeries>(jobs[j].X, jobs[j].Y.Owner, jobs[j].Y.Samples);
    });
    for (TJob &j : jobs)
        FSeriesCache.try_emplace(KeyOf(j.X, j.Y.First()), j.Y.Owner, std::move(j.Series));
}

void TGraphChart::DropUnusedSeries()
{
    // A series stays while its run still holds the samples it was built from, so a channel
    // hidden and shown again, or restyled, costs no second build. The entry holds them, and so
    // does its series when it reads them where they lie: only a holder beyond those keeps it.
    std::erase_if(FSeriesCache, [](const auto &e) {
        return e.second.Y.use_count() <= (e.second.SeriesHoldsY ? 2 : 1);
    });
}

void TGraphChart::RebuildRun(int slot)
{
    RemoveRun(slot);
    TGraphModel &g = FMenu.Graph();
    const TRunData *run = g.Run(slot);
    if (!run)
        return;
    const TLodSeries::TSharedX x = DrawableX(run->TraceX);
    // The speed trace's pyramid and the shown channels' ones built side by side first (each
    // reads only its own samples); the traces below then find them built instead of building
    // them one by one.
    auto speed = pool_work::Beside([&x, y = run->TraceY] {
        // Read where they lie: the trace's samples never change while it is held.
        return std::make_shared<const TLodSeries>(x, y.Owner(), TLodSeries::TSamples(*y));
    });
    PrepareSeries();
    TRunGraphs &rg = FRuns[static_cast<size_t>(slot)];
    rg.Speed = new TLodGraph(Chart1->xAxis, Chart1->yAxis, this);
    rg.Speed->SetSeries(speed.get());
    rg.Speed->Graph()->setPen(QPen(ColourOf(g.SpeedColours[static_cast<size_t>(slot)])));
    rg.Speed->Graph()->setVisible(g.SpeedVisible);
    rg.Speed->Graph()->setSelectable(QCP::stNone);

    // Sound notes: green when the recording is there, red when not.
    for (bool found : {true, false}) {
        QCPGraph *notes = Chart1->addGraph(Chart1->xAxis, Chart1->yAxis);
        notes->setLineStyle(QCPGraph::lsNone);
        notes->setScatterStyle(QCPScatterStyle(
            QCPScatterStyle::ssCircle, found ? QColor(0, 0xFF, 0) : QColor(0xFF, 0, 0),
            found ? QColor(0, 0xFF, 0) : QColor(0xFF, 0, 0), 10));
        notes->setSelectable(QCP::stSingleData);
        notes->setProperty("slot", slot);
        notes->setProperty("found", found);
        QVector<double> nx, ny;
        for (const TSoundNote &n : run->SoundNotes)
            if (n.Exists == found) {
                nx << n.X;
                ny << n.Y;
            }
        notes->setData(nx, ny, true);
        notes->setVisible(g.SpeedVisible);
        (found ? rg.NotesFound : rg.NotesMissing) = notes;
    }
    for (int i = 0; i < GraphChannelCount; ++i)
        if (g.WantsSeries(i, slot)) {
            const TGraphChannelInfo &ci = g.ChannelInfos[static_cast<size_t>(i)];
            auto *lod = new TLodGraph(Chart1->xAxis, CustomAxis(ci.AxisIndex), this);
            lod->SetSeries(SeriesOf(x, run->Channels[static_cast<size_t>(i)].PlotView()));
            lod->Graph()->setPen(QPen(ColourOf(ci.GetRunColour(slot))));
            lod->Graph()->setSelectable(QCP::stNone);
            rg.Channels[static_cast<size_t>(i)] = lod;
            if (ci.AxisIndex >= 0)
                g.ChannelInfos[static_cast<size_t>(ci.AxisIndex)].AxisVisible = true;
        }
    ApplyAxes();
}

void TGraphChart::RefreshChannel(int channel)
{
    TGraphModel &g = FMenu.Graph();
    for (int r = 1; r <= GraphRunCount; ++r) {
        const TRunData *run = g.Run(r);
        TLodGraph *&lod = FRuns[static_cast<size_t>(r)].Channels[static_cast<size_t>(channel)];
        delete lod;
        lod = nullptr;
        if (!run || !g.WantsSeries(channel, r))
            continue;
        const TGraphChannelInfo &ci = g.ChannelInfos[static_cast<size_t>(channel)];
        lod = new TLodGraph(Chart1->xAxis, CustomAxis(ci.AxisIndex), this);
        const TChannels::TPlotView &y = run->Channels[static_cast<size_t>(channel)].PlotView();
        lod->SetSeries(
            std::make_shared<const TLodSeries>(DrawableX(run->TraceX), y.Owner, y.Samples));
        lod->Graph()->setPen(QPen(ColourOf(ci.GetRunColour(r))));
        lod->Graph()->setSelectable(QCP::stNone);
    }
    ApplyAxes();
    Chart1->replot();
}

void TGraphChart::RefreshSpeed()
{
    const bool on = FMenu.Graph().SpeedVisible;
    for (TRunGraphs &rg : FRuns) {
        if (rg.Speed)
            rg.Speed->Graph()->setVisible(on);
        if (rg.NotesFound)
            rg.NotesFound->setVisible(on);
        if (rg.NotesMissing)
            rg.NotesMissing->setVisible(on);
    }
    Chart1->replot();
}

void TGraphChart::SetAxisTitles()
{
    const TGraphModel &g = FMenu.Graph();
    // The speed axis in the main run's speed colour.
    const QColor colour = ColourOf(g.SpeedColours[1]);
    QCPAxis *left = Chart1->yAxis;
    left->setBasePen(QPen(colour));
    left->setTickPen(QPen(colour));
    left->setSubTickPen(QPen(colour));
    left->setLabelColor(colour);
    left->setTickLabelColor(colour);
    const QString distance = g.Model.DistanceUnitName();
    const QString speed = g.Model.SpeedUnitName();
    Chart1->yAxis->setLabel(g.GraphType == 2 ? distance : speed);
    Chart1->xAxis->setLabel(g.GraphType == 1 ? distance : GraphText("IDS_SECONDS"));
}

void TGraphChart::Replot()
{
    FitAxes();
    Chart1->replot();
}

void TGraphChart::FitAxes()
{
    TGraphModel &g = FMenu.Graph();
    double maxX = 0.0;
    for (int r = 1; r <= GraphRunCount; ++r)
        if (const TRunData *run = g.Run(r))
            maxX = std::max(maxX, run->MaxTraceX());
    SetBottomRange(0.0, maxX);
    FitLeftAxis();
    ApplyAxes();
}

void TGraphChart::FitLeftAxis()
{
    TGraphModel &g = FMenu.Graph();
    if (g.SpeedAxis.Automatic) {
        const TRange axis = g.AutomaticSpeedAxisRange();
        g.SpeedAxis.Minimum = axis.Min;
        g.SpeedAxis.Maximum = axis.Max;
    }
    Chart1->yAxis->setRange(g.SpeedAxis.Minimum, g.SpeedAxis.Maximum);
}

void TGraphChart::SetBottomRange(double lo, double hi)
{
    Chart1->xAxis->setRange(lo, hi);
    KeepCursorInside();
}

void TGraphChart::KeepCursorInside()
{
    const QCPRange r = Chart1->xAxis->range();
    const double x = ChartNavigation::Clamp(FCursorX, {r.lower, r.upper});
    if (x != FCursorX) {
        FCursorX = x;
        PlaceCursorLine();
    }
}

void TGraphChart::UndoZoom(std::optional<double> cursorAt)
{
    TGraphModel &g = FMenu.Graph();
    double maxX = 0.0;
    for (int r = 1; r <= GraphRunCount; ++r)
        if (const TRunData *run = g.Run(r))
            maxX = std::max(maxX, run->MaxTraceX());
    Chart1->xAxis->setRange(0.0, maxX);
    Chart1->yAxis->setRange(g.SpeedAxis.Minimum, g.SpeedAxis.Maximum);
    if (cursorAt) {
        // Drawn with the traces: moved after them, the cursor's layer would take a buffer of
        // its own and the traces' buffer be drawn a second time.
        const QCPRange r = Chart1->xAxis->range();
        FCursorX = ChartNavigation::Clamp(*cursorAt, {r.lower, r.upper});
        PlaceCursorLine();
    } else {
        KeepCursorInside();
    }
    Chart1->replot();
    if (TGraphCircuit *map = GraphCircuitOf(FMenu))
        map->DrawTracks();
    if (cursorAt)
        FMenu.ShowCursorValues();
}

void TGraphChart::MoveCursor(double x)
{
    const QCPRange r = Chart1->xAxis->range();
    FCursorX = ChartNavigation::Clamp(x, {r.lower, r.upper});
    PlaceCursorLine();
    FCursorLayer->Replot();
    FMenu.ShowCursorValues();
}

double TGraphChart::PixelToX(double px) const
{
    return Chart1->xAxis->pixelToCoord(px);
}

void TGraphChart::Zoom(bool in, bool shift)
{
    const QCPRange r = Chart1->xAxis->range();
    const TRange range{r.lower, r.upper};
    if (in) {
        const TRange z = ChartNavigation::ZoomIn(range, shift);
        Chart1->xAxis->setRange(z.Min, z.Max);
        FCursorX = (z.Min + z.Max) / 2;
        PlaceCursorLine();
        Chart1->replot();
        FMenu.ShowCursorValues();
        return;
    }
    if (const std::optional<TRange> z = ChartNavigation::ZoomOut(range, shift)) {
        Chart1->xAxis->setRange(z->Min, z->Max);
        KeepCursorInside();
        Chart1->replot();
    } else {
        UndoZoom();
    }
    FMenu.ShowCursorValues();
}

bool TGraphChart::HandleKey(int key, Qt::KeyboardModifiers modifiers, int digitRowKey)
{
    TGraphModel &g = FMenu.Graph();
    const TGraphData &k = g.Data;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    if (key == Qt::Key_F4 && (ctrl || alt)) {
        QMetaObject::invokeMethod(
            &FMenu, [m = &FMenu] { m->Close(); }, Qt::QueuedConnection);
        return true;
    }
    const QCPRange r = Chart1->xAxis->range();
    if (key == k.CursorStartKey) {
        MoveCursor(r.lower);
    } else if (key == k.CursorEndKey) {
        MoveCursor(r.upper);
    } else if ((key == k.CursorLeftKey || key == k.CursorRightKey) && ctrl) {
        const TRange s =
            ChartNavigation::Scroll({r.lower, r.upper}, key == k.CursorLeftKey ? -1 : 1, shift);
        Chart1->xAxis->setRange(s.Min, s.Max);
        KeepCursorInside();
        Chart1->replot();
        FMenu.ShowCursorValues();
    } else if ((key == k.CursorLeftKey || key == k.CursorRightKey) && alt) {
        const TRunData *run = g.Run(1);
        if (!run || run->SampleCount <= 0)
            return true;
        int b = g.SampleIndexAt(1, FCursorX);
        // The lookup counts a cursor on the run's last x as past the run (on a distance graph,
        // or on a standstill that ends the file); stepping back is from that sample all the same.
        if (b >= run->SampleCount && g.TraceXAt(1, run->SampleCount - 1) == FCursorX)
            b = run->SampleCount - 1;
        int next;
        if (key == k.CursorRightKey)
            next = ChartNavigation::StepSample(b, 1, shift, run->SampleCount);
        else {
            // Between two samples the previous one is the lower of them.
            const bool onSample = b >= 0 && b < run->SampleCount && g.TraceXAt(1, b) == FCursorX;
            // Against distance a standstill's samples share one x and the lookup gives the last
            // of them: stepping from there would land on the same x again.
            int from = b;
            while (onSample && from > 0 && g.TraceXAt(1, from - 1) == FCursorX)
                --from;
            next = onSample ? ChartNavigation::StepSample(from, -1, shift, run->SampleCount)
                            : ChartNavigation::StepSample(b + 1, -1, shift, run->SampleCount);
        }
        MoveCursor(g.TraceXAt(1, next));
    } else if (key == k.CursorLeftKey || key == k.CursorRightKey) {
        const double px = Chart1->xAxis->coordToPixel(FCursorX) +
                          (key == k.CursorLeftKey ? -1 : 1) * (shift ? 10 : 1);
        MoveCursor(PixelToX(px));
    } else if (key == k.ZoomInKey) {
        Zoom(true, shift);
    } else if (key == k.ZoomOutKey) {
        Zoom(false, shift);
    } else if (key == k.ZoomResetKey && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        UndoZoom();
        FMenu.ShowCursorValues();
    } else if (FMenu.Commands() && FMenu.Commands()->ChartKey(key, modifiers)) {
        return true;
    } else {
        // Every other key had its chance as the character it gives first.
        return HandleGateKey(digitRowKey ? digitRowKey : key, modifiers);
    }
    return true;
}

void TGraphChart::ToggleStraightLineMeasure()
{
    FStraightLineMode = !FStraightLineMode;
    if (QAction *item = FMenu.Item("StraightLineMeasure_Item"))
        item->setChecked(FStraightLineMode);
    if (FStraightLineMode) {
        Notifier().ShowInfo(GraphText("IDS_SETSTART"));
        return;
    }
    FStraightLineStartSet = false;
    if (TGraphCircuit *map = GraphCircuitOf(FMenu)) {
        map->setWindowTitle(GraphText("IDS_CIRCUITCAPTION"));
        map->ShowStraightLineStart(QPointF(qQNaN(), qQNaN()));
    }
}

void TGraphChart::UpdateStraightLineDistance()
{
    TGraphCircuit *map = GraphCircuitOf(FMenu);
    if (!FStraightLineMode || !FStraightLineStartSet || !map)
        return;
    const QPointF at = map->CrossHairTrackPoint();
    const double d = std::hypot(at.x() - FStraightLineStart.x(), at.y() - FStraightLineStart.y());
    const QString unit = FMenu.Graph().Model.DistanceUnitName();
    map->setWindowTitle(GraphText("IDS_CIRCUITCAPTION") + QStringLiteral(" - ") +
                        FormatFixed(d, 3) + QLatin1Char(' ') + unit);
}

void TGraphChart::StraightLineStartProjected(double scale, QPointF offsetBefore,
                                             QPointF offsetAfter)
{
    if (!FStraightLineStartSet)
        return;
    FStraightLineStart = (FStraightLineStart - offsetBefore) * scale + offsetAfter;
    if (TGraphCircuit *map = GraphCircuitOf(FMenu))
        map->ShowStraightLineStart(FStraightLineStart);
}

void TGraphChart::GatesChanged()
{
    // The map's markers, these crossing lines and lap timing's displays all follow.
    FMenu.Shell().RefreshSplitDisplays();
    if (GraphCircuitOf(FMenu) && (FMenu.Graph().Edition == 1 || FMenu.Graph().Edition == 2))
        GraphCircuitOf(FMenu)->DrawSectors();
}

bool TGraphChart::HandleGateKey(int key, Qt::KeyboardModifiers modifiers)
{
    using namespace GateCommands;
    TGraphModel &g = FMenu.Graph();
    const TRunData *main = g.Run(1);
    if (!main || (modifiers & Qt::AltModifier))
        return false;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    TGlobalVariables &m = g.Model;
    TSplitInfo &s = m.SplitInfo;
    const int splits = m.Constants.NumberOfSplits;
    const bool tarvik = g.Edition == 1 || g.Edition == 2;
    const int cursorSample = g.SampleIndexAt(1, FCursorX);
    auto said = [](const QString &a, int n, const QString &b) {
        return a + QLatin1Char(' ') + QString::number(n) + QLatin1Char(' ') + b;
    };
    if (key == Qt::Key_I && !ctrl) {
        if (FCursorX >= 0)
            Notifier().ShowInfo(GraphText("IDS_INDEX") + QStringLiteral(" = ") +
                                QString::number(std::min(cursorSample, main->SampleCount)));
        return true;
    }
    // Sector lines, shifted digits included as a US keyboard sends them.
    static const int shiftedDigits[] = {Qt::Key_Exclam, Qt::Key_At,      Qt::Key_NumberSign,
                                        Qt::Key_Dollar, Qt::Key_Percent, Qt::Key_AsciiCircum};
    int sector = 0;
    bool sectorEnd = shift;
    if (key >= Qt::Key_1 && key <= Qt::Key_6)
        sector = key - Qt::Key_0;
    for (int d = 0; d < 6; ++d)
        if (key == shiftedDigits[d]) {
            sector = d + 1;
            sectorEnd = true;
        }
    const bool gateKey = key == Qt::Key_Space || key == Qt::Key_S || key == Qt::Key_M ||
                         key == Qt::Key_D || key == Qt::Key_C || sector != 0;
    if (!gateKey || ctrl)
        return false;
    // The space bar belongs to a measure under way, Shift or not: a slipped Shift must not
    // overwrite the finish line the user set.
    if (key == Qt::Key_Space && FStraightLineMode) {
        if (TGraphCircuit *map = GraphCircuitOf(FMenu)) {
            FStraightLineStart = map->CrossHairTrackPoint();
            FStraightLineStartSet = true;
            map->ShowStraightLineStart(FStraightLineStart);
            UpdateStraightLineDistance();
        }
        return true;
    }
    // Lines need the reference point the positions are measured from.
    if (!s.ReferenceSet)
        return true;
    // Beyond the main run there is no position to set a line from: the keys that set one
    // leave the lines as they are.
    const std::optional<TSplitRecord> at = LineAt(m, cursorSample);
    if (!at && key != Qt::Key_D && key != Qt::Key_C)
        return true;
    const TSplitRecord line = at.value_or(TSplitRecord{});
    if (sector != 0) {
        if (!tarvik)
            return true;
        TSector &target = m.SectorTable[static_cast<size_t>(sector - 1)];
        TSectorGate &gate = sectorEnd ? target.EndGate : target.StartGate;
        gate = {line.Long1, line.Lat1, line.Long2, line.Lat2};
        GatesChanged();
        Notifier().ShowInfo(said(GraphText("IDS_SECTOR"), sector,
                                 GraphText(sectorEnd ? "IDS_FINISH" : "IDS_START")) +
                            QLatin1Char(' ') + GraphText("IDS_SET"));
        return true;
    }
    const QString splitWord = GraphText(tarvik ? "IDS_TK_SPLIT" : "IDS_SPLIT");
    switch (key) {
    case Qt::Key_Space:
        SetLine(shift ? s.Finish : s.StartFinish, line);
        GatesChanged();
        Notifier().ShowInfo(GraphText(shift ? "IDS_FINISHSET" : "IDS_STARTSET"));
        return true;
    case Qt::Key_S: {
        // While cut points are being marked, S drops no split.
        if (shift || g.Data.CutArmed)
            return true;
        const int free = FirstFreeSplit(m);
        if (free == 0) {
            Notifier().ShowInfo(GraphText("IDS_NOSPLITSLEFT"));
            return true;
        }
        SetLine(s.Splits[static_cast<size_t>(free)], line);
        GatesChanged();
        Notifier().ShowInfo(said(splitWord, free, GraphText("IDS_SET")));
        return true;
    }
    case Qt::Key_M: {
        const std::optional<QString> answer =
            AskText ? AskText(GraphText("IDS_MOVESPLIT"),
                              GraphText("IDS_SELECTSPLIT") + QStringLiteral("\n\n1-") +
                                  QString::number(splits) + QStringLiteral(" - ") +
                                  GraphText("IDS_NUM4SPLIT"))
                    : std::nullopt;
        if (!answer || answer->trimmed().isEmpty())
            return true;
        bool number = false;
        const int n = answer->trimmed().toInt(&number);
        if (!number)
            return true;
        if (n < 1 || n > splits || static_cast<size_t>(n) >= s.Splits.size()) {
            Notifier().ShowInfo(GraphText("IDS_INVALIDSPLITNUMBER"));
            return true;
        }
        SetLine(s.Splits[static_cast<size_t>(n)], line);
        GatesChanged();
        Notifier().ShowInfo(said(GraphText("IDS_SPLIT"), n, GraphText("IDS_SET")));
        return true;
    }
    case Qt::Key_D: {
        const std::optional<QString> answer =
            AskText
                ? AskText(GraphText("IDS_DELETESPLIT"),
                          GraphText("IDS_SELECTSPLITDELETE") + QStringLiteral("\n\n") +
                              GraphText("IDS_NUMSF") + QLatin1Char('\n') + GraphText("IDS_NUMF") +
                              QStringLiteral("\n1-") + QString::number(splits) +
                              QStringLiteral(" - ") + GraphText("IDS_NUM4SPLIT"))
                : std::nullopt;
        if (!answer)
            return true;
        const TDeleteTarget target = ParseDelete(*answer, splits);
        switch (target.Kind) {
        case TDeleteTarget::Nothing:
            return true;
        case TDeleteTarget::Split:
            if (static_cast<size_t>(target.SplitNumber) >= s.Splits.size())
                return true;
            ClearLine(s.Splits[static_cast<size_t>(target.SplitNumber)]);
            GatesChanged();
            Notifier().ShowInfo(
                said(GraphText("IDS_SPLIT"), target.SplitNumber, GraphText("IDS_CLEARED")));
            return true;
        case TDeleteTarget::StartFinish:
            ClearLine(s.StartFinish);
            GatesChanged();
            Notifier().ShowInfo(GraphText("IDS_STARTFINISHCLEARED"));
            return true;
        case TDeleteTarget::Finish:
            ClearLine(s.Finish);
            GatesChanged();
            Notifier().ShowInfo(GraphText("IDS_FINISHCLEARED"));
            return true;
        }
        return true;
    }
    case Qt::Key_C: {
        if (g.Data.CutArmed)
            return true;
        // Shift+C clears the drift sectors, a command of the drift tools.
        if (shift) {
            if (TGraphMenuExtension *drift = FMenu.Extension())
                drift->ClearSectors();
            return true;
        }
        if (Notifier().Ask(GraphText(tarvik ? "IDS_TK_CLEARSPLITS" : "IDS_CLEARSPLITS"),
                           TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
            return true;
        ClearLine(s.StartFinish);
        ClearLine(s.Finish);
        for (TSplitRecord &split : s.Splits)
            ClearLine(split);
        GatesChanged();
        Notifier().ShowInfo(GraphText(tarvik ? "IDS_TK_SPLITCLEARED" : "IDS_SPLITCLEARED"));
        return true;
    }
    default:
        return false;
    }
}

void TGraphChart::keyPressEvent(QKeyEvent *event)
{
    if (!HandleKey(event->key(), event->modifiers(), DigitRowKey(*event)))
        QWidget::keyPressEvent(event);
}

bool TGraphChart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Chart1) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *e = static_cast<QKeyEvent *>(event);
            if (HandleKey(e->key(), e->modifiers(), DigitRowKey(*e)))
                return true;
            break;
        }
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            FPressAt = e->position().toPoint();
            FPressSeen = true;
            FMenu.Graph().Data.MouseDownX = e->position().x();
            FMenu.Graph().Data.MouseDownY = e->position().y();
            // Shift on the cursor line starts a measure rather than a zoom rectangle.
            const bool onCursor =
                std::abs(e->position().x() - Chart1->xAxis->coordToPixel(FCursorX)) <= 3;
            // A press beside a cursor on the axis's end lies outside the axis, where no run has
            // a sample: the band starts inside it, as a release ends it.
            const QCPRange r = Chart1->xAxis->range();
            if (e->button() == Qt::LeftButton && FMenu.Commands() &&
                FMenu.Commands()->ChartMousePress(
                    ChartNavigation::Clamp(PixelToX(e->position().x()), {r.lower, r.upper}),
                    e->modifiers() & Qt::ShiftModifier, onCursor))
                return true;
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto *e = static_cast<QMouseEvent *>(event);
            const QPoint at = e->position().toPoint();
            const bool pressed = std::exchange(FPressSeen, false);
            if (e->button() == Qt::LeftButton && FMenu.Commands() &&
                FMenu.Commands()->ChartMouseRelease(
                    ChartNavigation::Clamp(PixelToX(at.x()), {Chart1->xAxis->range().lower,
                                                              Chart1->xAxis->range().upper})))
                break;
            // A click, not a zoom drag, moves the cursor.
            if (e->button() == Qt::LeftButton &&
                (!pressed ||
                 (std::abs(at.x() - FPressAt.x()) <= 24 && std::abs(at.y() - FPressAt.y()) <= 24)))
                MoveCursor(PixelToX(at.x()));
            break;
        }
        case QEvent::Resize:
            ApplyMargins();
            break;
        case QEvent::Wheel: {
            auto *e = static_cast<QWheelEvent *>(event);
            Zoom(e->angleDelta().y() > 0, e->modifiers() & Qt::ShiftModifier);
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TGraphChart::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FMenu.WindowActivated(this);
    QWidget::changeEvent(event);
}

void TGraphChart::closeEvent(QCloseEvent *event)
{
    // The window goes with the module only.
    event->ignore();
}

void TGraphChart::SetRunBand(double fromX, double toX)
{
    const bool show = !std::isnan(fromX) && !std::isnan(toX);
    RepGenRun_Tool->setVisible(show);
    if (show) {
        RepGenRun_Tool->topLeft->setCoords(std::min(fromX, toX), 0.0);
        RepGenRun_Tool->bottomRight->setCoords(std::max(fromX, toX), 1.0);
    }
    Chart1->replot();
}

bool TGraphChart::RunBandVisible() const
{
    return RepGenRun_Tool->visible();
}

std::pair<double, double> TGraphChart::RunBandSpan() const
{
    return {RepGenRun_Tool->topLeft->coords().x(), RepGenRun_Tool->bottomRight->coords().x()};
}

void TGraphChart::DrawGateLines(const std::vector<TGateCrossing> &crossings)
{
    const TGraphModel &g = FMenu.Graph();
    const TRunData *run = g.Run(1);
    double lo = 0.0, hi = 0.0;
    if (run && run->TraceY && !run->TraceY->empty()) {
        const auto [a, b] = std::minmax_element(run->TraceY->begin(), run->TraceY->end());
        lo = *a;
        hi = *b;
    }
    const QColor colours[] = {QColor(0, 0xFF, 0), QColor(0xFF, 0, 0), QColor(0, 0, 0xFF)};
    for (int kind = 0; kind < 3; ++kind) {
        QCPGraph *&lines = FGateLines[static_cast<size_t>(kind)];
        if (!lines) {
            lines = Chart1->addGraph(Chart1->xAxis, Chart1->yAxis);
            lines->setPen(QPen(colours[kind]));
            lines->setSelectable(QCP::stNone);
        }
        // One graph per kind: each crossing a vertical stroke, strokes apart by a gap.
        QVector<QCPGraphData> points;
        for (const TGateCrossing &c : crossings)
            if (static_cast<int>(c.Kind) == kind) {
                points << QCPGraphData(c.X, hi) << QCPGraphData(c.X, lo)
                       << QCPGraphData(c.X, qQNaN());
            }
        lines->data()->set(points, true);
        lines->setVisible(g.Settings.ShowSplitInfo);
    }
    Chart1->replot();
}

void TGraphChart::NoteClicked(QCPGraph *graph, int dataIndex)
{
    const int slot = graph->property("slot").toInt();
    if (slot < 1 || graph->property("found").isNull())
        return;
    const bool found = graph->property("found").toBool();
    const TRunData *run = FMenu.Graph().Run(slot);
    if (!run)
        return;
    int seen = -1;
    for (int i = 0; i < static_cast<int>(run->SoundNotes.size()); ++i)
        if (run->SoundNotes[static_cast<size_t>(i)].Exists == found && ++seen == dataIndex) {
            PlaySoundNote(slot, i);
            return;
        }
}

void TGraphChart::PlaySoundNote(int slot, int noteIndex)
{
    const TRunData *run = FMenu.Graph().Run(slot);
    if (!run || noteIndex < 0 || noteIndex >= static_cast<int>(run->SoundNotes.size()))
        return;
    if (FSoundPlayer && SoundPlaying) {
        FSoundPlayer->Stop();
        SoundPlaying = false;
    }
    const QString name = run->SoundNotes[static_cast<size_t>(noteIndex)].FileName;
    if (!QFileInfo::exists(name)) {
        Notifier().ShowError(GraphText("IDS_CANNOTFINDFILE") + name);
        return;
    }
    if (!FSoundPlayer) {
        TMediaModule &module = ProgramMediaModule();
        FSoundPlayer = module.CreateSoundPlayer();
        if (!FSoundPlayer) {
            Notifier().ShowError(module.ErrorText());
            return;
        }
        FSoundPlayer->OnError([this](const QString &text) {
            SoundPlaying = false;
            Notifier().ShowError(GraphText("IDS_SOUNDNOTEFAILED") + text);
        });
    }
    if (!FSoundPlayer->OutputAvailable()) {
        Notifier().ShowError(GraphText("IDS_NOAUDIODEVICE"));
        return;
    }
    SoundPlaying = true;
    FSoundPlayer->Play(name);
}
