// The line graph window: the window's channel and any added channels as scrolling traces.
#include "core/model/GlobalVariables.h"
#include "link/LiveValues.h"
#include "live/LiveChannels.h"
#include "live/LiveRegistryLogic.h"
#include "live/ui/DAXODataMenu.h"
#include "live/ui/LiveChartEditor.h"
#include "live/ui/LiveColours.h"
#include "live/ui/LiveWindowTexts.h"
#include "live/ui/LiveWindowTypes.h"
#include "platform/NumberFormat.h"
#include "platform/widgets/AccessKeys.h"
#include "seams/Services.h"

#include <QInputDialog>
#include <QMenu>

#include <qcustomplot.h>

TLiveLineGraph::TLiveLineGraph(TDAXODataMenu &registry, QWidget *owner)
    : TLiveWindow(registry, DisplayLineGraph, owner), Chart1(new QCustomPlot(this))
{
    Chart1->setBackground(Qt::white);
    Chart1->setInteractions(QCP::Interactions());
    Chart1->legend->setVisible(false);
    Chart1->xAxis->setTickLabels(false);
    Chart1->xAxis->setRange(0, 100);
    // A live chart redraws at the log rate: plain lines draw several times faster.
    Chart1->setNotAntialiasedElements(QCP::aeAll);
    resize(300, 250);
    BuildMenus();

    // "Add Channel" sits after "Data" in both menus; its groups are built when it opens.
    QMenu *add = new QMenu(LiveText("IDS_ADDCHANNEL"), this);
    SetTextId(add->menuAction(), "IDS_ADDCHANNEL");
    connect(add, &QMenu::aboutToShow, this, [this, add] {
        add->clear();
        auto group = [&](const char *textId, std::vector<TChannelItem> items) {
            QMenu *m = add->addMenu(LiveText(textId));
            for (const TChannelItem &item : items) {
                QAction *a = m->addAction(AccessKeys::Plain(item.Caption));
                const int code = item.Code;
                const QString caption = item.Caption;
                connect(a, &QAction::triggered, this,
                        [this, code, caption] { AddChannel(code, caption); });
            }
        };
        auto fixed = [](const std::vector<TFixedChannel> &list) {
            std::vector<TChannelItem> items;
            for (const TFixedChannel &f : list)
                items.push_back({f.Code, LiveText(f.TextId)});
            return items;
        };
        auto text = [](const char *id) { return LiveText(id); };
        const uint32_t mask = Comms ? Comms->ChannelMask : 0;
        const int family = GlobalVariables ? GlobalVariables->DAXOType.LoggerFamily : 0;
        std::vector<TChannelItem> standard = fixed(StandardChannelItems());
        for (const TChannelItem &i : StandardChannelExtras(mask, family, text))
            standard.push_back(i);
        group("IDS_STANDARDCHANNELS", standard);
        const QVector<TAvailableCAN> none;
        group("IDS_CANCHANNELS",
              CANChannelItems(Comms ? Comms->AvailableCAN : none,
                              GlobalVariables && GlobalVariables->RealTimeMode,
                              [](int j) -> const TCANChannelData * {
                                  return GlobalVariables ? GlobalVariables->CANChannel(300 + j)
                                                         : nullptr;
                              }));
        std::vector<TChannelItem> calculated = fixed(CalculatedChannelItems());
        for (const TChannelItem &i : MathsChannelItems(text))
            calculated.push_back(i);
        group("IDS_CALCCHANNELS", calculated);
        group("IDS_LAPTIMING", fixed(LapTimingChannelItems()));
        group("IDS_MEMORYSTORES", MemoryStoreItems([this](int n) {
                  return MemoryStoreName(n, GlobalVariables, FRegistry.Services().Report.RepGen);
              }));
        group("IDS_SERIALSTATUS", fixed(SerialStatusItems(false)));
    });
    const QList<QAction *> popup = Popup_Menu->actions();
    Popup_Menu->insertMenu(popup.size() > 1 ? popup[1] : nullptr, add);
    const QList<QAction *> nav = Navigator_Menu->actions();
    Navigator_Menu->insertMenu(nav.size() > 2 ? nav[2] : nullptr, add);
    QAction *resetAxis = new QAction(LiveText("IDS_RESETAXIS"), this);
    SetTextId(resetAxis, "IDS_RESETAXIS");
    connect(resetAxis, &QAction::triggered, this, &TLiveLineGraph::ResetAxis);
    const QList<QAction *> navNow = Navigator_Menu->actions();
    Navigator_Menu->insertAction(navNow.size() >= 2 ? navNow[navNow.size() - 1] : nullptr,
                                 resetAxis);
    RebuildGraphs();
}

void TLiveLineGraph::AddSetupItems(QMenu *setup)
{
    QAction *chart = setup->addAction(LiveText("IDS_CHART"));
    SetTextId(chart, "IDS_CHART");
    connect(chart, &QAction::triggered, this, [this] { RunChartEditor(); });
    AutoRange_Item = setup->addAction(LiveText("IDS_AUTOSCALE"));
    SetTextId(AutoRange_Item, "IDS_AUTOSCALE");
    AutoRange_Item->setCheckable(true);
    AutoRange_Item->setChecked(true);
    connect(AutoRange_Item, &QAction::triggered, this, [this](bool on) { SetAutoRange(on); });
    QAction *max = setup->addAction(LiveText("IDS_MAXSAMPLES"));
    SetTextId(max, "IDS_MAXSAMPLES");
    connect(max, &QAction::triggered, this, [this] {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, LiveText("IDS_MAXSAMPLES"), LiveText("IDS_MAXSAMPLES"),
                                  QLineEdit::Normal, QString::number(FTraces.MaxSamples), &ok);
        if (ok)
            SetMaxSamplesText(text);
    });
}

void TLiveLineGraph::RebuildGraphs()
{
    Chart1->clearGraphs();
    for (int i = 0; i < FTraces.Count(); ++i) {
        QCPGraph *g = Chart1->addGraph();
        g->setPen(QPen(ToQColor(TraceColour(i))));
        g->setName(FTraces.Traces[size_t(i)].Title);
        g->setAdaptiveSampling(false);
    }
    Chart1->legend->setVisible(FTraces.Count() > 1);
    SyncChart();
}

void TLiveLineGraph::SyncChart()
{
    for (int i = 0; i < FTraces.Count() && i < Chart1->graphCount(); ++i) {
        QCPGraph *g = Chart1->graph(i);
        g->setName(FTraces.Traces[size_t(i)].Title);
        g->data()->removeBefore(FTraces.XMin - 1);
    }
    Chart1->xAxis->setRange(FTraces.XMin, FTraces.XMax);
    Chart1->yAxis->setRange(FTraces.YMin, FTraces.YMax);
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TLiveLineGraph::ClearTraces()
{
    FTraces.ClearAll();
    for (int i = 0; i < Chart1->graphCount(); ++i)
        Chart1->graph(i)->data()->clear();
    SyncChart();
}

void TLiveLineGraph::ApplyRecord(const TDAXOLiveData &record, bool fromStored)
{
    TLiveWindow::ApplyRecord(record, fromStored);
    FTraces.MaxSamples = record.ElementCount > 0 ? record.ElementCount : 250;
    FTraces.SmoothLevel = record.SmoothLevel;
    FTraces.AutoRange = record.AutoRange != 0;
    if (AutoRange_Item)
        AutoRange_Item->setChecked(FTraces.AutoRange);
    FTraces.RemoveAdded();
    FTraces.SetOwn(Tag(), Caption());
    FTraces.Traces[0].Lost = ChannelLost();
    // Without automatic scaling the record holds the range the user fixed, whether the window
    // comes back from a desktop or from another display type.
    if (!FTraces.AutoRange) {
        FTraces.YMin = record.RangeMin;
        FTraces.YMax = record.RangeMax;
    }
    if (!fromStored) {
        // A window switched to a graph starts with its own channel alone, whatever traces an
        // earlier graph of the same record had.
        if (TDAXOLiveData *own = Record())
            own->ExtraTraces.clear();
    } else {
        for (const TExtraData &t : record.ExtraTraces)
            FTraces.Add(t.Channel, t.Name);
    }
    FTraces.ClearAll();
    RebuildGraphs();
}

void TLiveLineGraph::showEvent(QShowEvent *event)
{
    FTraces.SetOwn(Tag(), Caption());
    // Only the program showing the graph starts it again. Restoring it from minimised (or the
    // window manager mapping it again) comes as a spontaneous show while the samples kept
    // coming in: wiping the traces then would throw away what the user minimised it to keep.
    if (event->spontaneous()) {
        TLiveWindow::showEvent(event);
        return;
    }
    // Every trace starts again, not only the window's own: an added trace carrying on from
    // before the hiding would draw other moments beside it, or nothing in view at all.
    FTraces.ClearAll();
    for (int i = 0; i < Chart1->graphCount(); ++i)
        Chart1->graph(i)->data()->clear();
    // A range the user fixed (automatic scaling off) is kept. Automatic scaling starts again
    // from the first value, and so does a fixed range with no span (a record whose range was
    // never set), which would otherwise leave every value off the chart.
    if (FTraces.AutoRange || !(FTraces.YMin < FTraces.YMax)) {
        FTraces.YMin = FTraces.YMax = 0;
        FTraces.FirstValue = true;
    } else
        FTraces.FirstValue = false;
    SyncChart();
    TLiveWindow::showEvent(event);
}

void TLiveLineGraph::PlotTraces(bool reportValues)
{
    if (GateClosed())
        return;
    const TRepGenService *repGen = FRegistry.Services().Report.RepGen;
    const double rate = GlobalVariables ? GlobalVariables->DAXOType.LogRate : 20.0;
    TAlertOutput &out = FRegistry.AlertOverride ? *FRegistry.AlertOverride : *AlertOutput;
    bool alert = false;
    std::optional<double> step; // opened by the first value this message brings
    for (int i = 0; i < FTraces.Count(); ++i) {
        const int code = FTraces.Traces[size_t(i)].Channel;
        if (FTraces.Traces[size_t(i)].Lost || IsResultColumnCode(code) != reportValues)
            continue;
        std::optional<double> x;
        if (reportValues) {
            if (repGen)
                x = repGen->ResultColumnValue(code - 200);
        } else if (Comms && GlobalVariables)
            x = LiveChannelValue(code, *Comms, *GlobalVariables, repGen);
        if (!x)
            continue;
        if (!step)
            step =
                FTraces.BeginStep(reportValues ? TLiveTraces::FeedReport : TLiveTraces::FeedLive);
        // A sample without a value still took its step, so the time axis keeps pace with the
        // samples; nothing is drawn or alerted on it.
        const std::optional<double> v = FTraces.Plot(i, *x);
        if (!v)
            continue;
        if (i < Chart1->graphCount())
            Chart1->graph(i)->addData(*step, *v);
        alert = alert || Behaviour.AlertTest(*v);
        Behaviour.BeepAndFlash(alert, rate, out);
    }
    if (step)
        SyncChart();
}

void TLiveLineGraph::NewSample()
{
    PlotTraces(false);
}

void TLiveLineGraph::RepGenValues()
{
    PlotTraces(true);
}

double TLiveLineGraph::ShowValue(double y, double)
{
    return y;
}

void TLiveLineGraph::ClearDisplay()
{
    ClearTraces();
}

void TLiveLineGraph::NoComms()
{
    ClearTraces();
}

void TLiveLineGraph::ChannelsChanged(int wParam)
{
    FRegistry.ResolveCANChannel(this);
    FTraces.SetOwn(Tag(), Caption());
    FTraces.Traces[0].Lost = ChannelLost();
    if (wParam == 1) {
        FTraces.RemoveAdded();
        if (TDAXOLiveData *r = Record())
            r->ExtraTraces.clear();
        FTraces.YMin = FTraces.YMax = 0;
        FTraces.FirstValue = true;
        RebuildGraphs();
    } else
        ResolveAddedTraces();
    // The traces that stay start again together, with the steps they share.
    FTraces.ClearAll();
    for (int i = 0; i < Chart1->graphCount(); ++i)
        Chart1->graph(i)->data()->clear();
    UpdateCaptionItem();
    SyncChart();
}

void TLiveLineGraph::RepColumnMoved(qintptr wParam, qintptr lParam)
{
    const int from = int(wParam) + 200;
    if (Tag() == from && lParam == -1) {
        close();
        return;
    }
    TLiveWindow::RepColumnMoved(wParam, lParam);
    FTraces.SetOwn(Tag(), Caption());
    // Added traces of report columns follow their columns as the window's own does; one whose
    // column is gone leaves the graph and the record, so no desktop brings back the column
    // that took its place. Record entry i - 1 is trace i.
    TDAXOLiveData *r = Record();
    bool removed = false;
    for (int i = FTraces.Count() - 1; i >= 1; --i) {
        TLiveTraces::TTrace &t = FTraces.Traces[size_t(i)];
        if (t.Lost || !IsResultColumnCode(t.Channel) || t.Channel != from)
            continue;
        const bool stored = r && i - 1 < r->ExtraTraces.size();
        if (lParam == -1) {
            FTraces.Traces.erase(FTraces.Traces.begin() + i);
            if (stored)
                r->ExtraTraces.removeAt(i - 1);
            removed = true;
        } else {
            t.Channel = int(lParam) + 200;
            if (stored && r->ExtraTraces[i - 1].Channel == from)
                r->ExtraTraces[i - 1].Channel = t.Channel;
        }
    }
    if (removed) {
        // The traces that stay start again together, as after any change of the trace list.
        FTraces.ClearAll();
        RebuildGraphs();
    }
}

void TLiveLineGraph::ResolveAddedTraces()
{
    TDAXOLiveData *r = Record();
    for (int i = 1; i < FTraces.Count(); ++i) {
        TLiveTraces::TTrace &t = FTraces.Traces[size_t(i)];
        if (t.Lost)
            continue;
        const TChannelBinding now = FRegistry.ResolveCANBinding({t.Channel, t.Title});
        // As for the window's own channel: found under its caption at a new code, the record
        // follows, so a desktop saved now names the channel drawn; a channel that went away
        // leaves the record naming what the user chose.
        TExtraData *stored = r && i - 1 < r->ExtraTraces.size() ? &r->ExtraTraces[i - 1] : nullptr;
        if (stored && now.Tag != t.Channel && now.Caption == t.Title && stored->Name == now.Caption)
            stored->Channel = now.Tag;
        // The lost code is also the CRC error count: a lost trace draws nothing rather than
        // that under the user's channel.
        t.Lost = now.Tag == ChannelLostCode && now.Caption.isEmpty();
        t.Channel = now.Tag;
        t.Title = now.Caption;
    }
}

void TLiveLineGraph::AddChannel(int code, const QString &caption)
{
    FTraces.Add(code, caption);
    if (TDAXOLiveData *r = Record())
        r->ExtraTraces.append({caption, code});
    FTraces.ClearAll();
    RebuildGraphs();
}

bool TLiveLineGraph::SetSmoothLevelText(const QString &text)
{
    if (!TLiveWindow::SetSmoothLevelText(text))
        return false;
    FTraces.SetSmoothLevel(Behaviour.SmoothLevel);
    ClearTraces();
    return true;
}

bool TLiveLineGraph::SetMaxSamplesText(const QString &text)
{
    const std::optional<int> v = ParseInt(QStringView(text));
    if (!v)
        return false;
    FTraces.SetMaxSamples(*v);
    if (TDAXOLiveData *r = Record())
        r->ElementCount = FTraces.MaxSamples;
    ClearTraces();
    return true;
}

void TLiveLineGraph::UnitsChanged(const TUnitsOfMeasurement &from, const TUnitsOfMeasurement &to)
{
    // The traces so far are in the old unit: they start again under the fixed range taken over.
    if (const TDAXOLiveData *r = Record(); r && !FTraces.AutoRange) {
        FTraces.YMin = r->RangeMin;
        FTraces.YMax = r->RangeMax;
    }
    ClearTraces();
    TLiveWindow::UnitsChanged(from, to);
}

void TLiveLineGraph::SetAutoRange(bool on)
{
    FTraces.AutoRange = on;
    if (AutoRange_Item)
        AutoRange_Item->setChecked(on);
    if (TDAXOLiveData *r = Record()) {
        r->AutoRange = on ? 1 : 0;
        if (!on) {
            r->RangeMin = FTraces.YMin;
            r->RangeMax = FTraces.YMax;
        }
    }
}

void TLiveLineGraph::RunChartEditor(const std::function<int(TLiveChartEditor &)> &exec)
{
    // On the heap: a desktop load while the editor is open closes this window, which takes its
    // editor with it, and then there is nothing left to set.
    const QPointer<TLiveChartEditor> editor = new TLiveChartEditor(*Chart1, this);
    const QPointer<TLiveLineGraph> self = this;
    if (exec)
        exec(*editor);
    else
        editor->exec();
    if (!self)
        return;
    delete editor.data();
    // Whatever the user did, the traces start again under the axis as it now stands.
    FTraces.YMin = Chart1->yAxis->range().lower;
    FTraces.YMax = Chart1->yAxis->range().upper;
    FTraces.FirstValue = false;
    if (!FTraces.AutoRange)
        if (TDAXOLiveData *r = Record()) {
            r->RangeMin = FTraces.YMin;
            r->RangeMax = FTraces.YMax;
        }
    ClearTraces();
}

void TLiveLineGraph::ResetAxis()
{
    FTraces.YMin = FTraces.YMax = 0;
    FTraces.FirstValue = true;
    SyncChart();
}

void TLiveLineGraph::resizeEvent(QResizeEvent *event)
{
    Chart1->setGeometry(rect());
    TLiveWindow::resizeEvent(event);
}
