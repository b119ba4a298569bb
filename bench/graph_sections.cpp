// Applying the graph's "[Channel / Axis]" and "[Advanced Graph]" sections of a configuration file
// to the open graph module holding 4 runs of one hour at 100 Hz (360,000 samples each), chart
// 1600x900 offscreen: what the user waits for after Apply in the Load Configuration dialog,
// from the file read to the chart, grid and map shown again. Each iteration swaps between two
// files that differ in which channels are shown, their smoothing, axes, margins and chart
// texts, so every application changes the display. The anchor, measured in the same run: the
// graph module opened afresh on the same four runs, the way a change took effect before.
//
// Target: at most 100 ms median.
#include <benchmark/benchmark.h>

#include "GraphBench.h"

#include "config/ConfigFiles.h"
#include "config/ConfigFormat.h"
#include "core/model/GlobalVariables.h"
#include "core/shell/CoreServices.h"
#include "core/ui/FileRoutinesWindow.h"
#include "core/ui/MainWindow.h"
#include "graph/model/GraphModel.h"
#include "graph/ui/GraphChart.h"
#include "graph/ui/GraphMenu.h"
#include "graph/ui/GraphSections.h"
#include "platform/SettingsStore.h"
#include "seams/Services.h"

#include <QApplication>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace graph_bench;

// Two settings files: the channels of the runs shown or hidden, smoothed or not, on axes of
// their own or shared, with or without a title; margins apart.
QString WriteSettings(TBench &bench, int variant, bool smoothing)
{
    TGlobalVariables &m = *GlobalVariables;
    int k = 0;
    for (int id : DoubleChannels) {
        TStandardChannelInfo_Double &c = *m.StandardChannel.DoubleChannel(id);
        c.SetVisible(variant == 0 || k % 2 ? 1 : 0);
        c.SetSmoothing(variant == 0 || !smoothing ? 0 : 5 + k);
        ++k;
    }
    for (int id : SingleChannels) {
        TStandardChannelInfo_Single &c = *m.StandardChannel.SingleChannel(id);
        c.SetVisible(1);
        c.SetSmoothing(variant == 0 || !smoothing ? 0 : 3);
    }
    m.GraphModuleData.ChartMarginLeft = variant == 0 ? 3 : 6;
    TGraphSettingsKeeper &keeper = *TGraphSettingsKeeper::Of(*bench.Main);
    keeper.Advanced.Texts[0].Visible = variant == 1;
    keeper.Advanced.Texts[0].Lines = {QStringLiteral("Four runs")};
    keeper.Advanced.ZoomPenColour = variant == 0 ? 0xFF0000 : 0x0000FF;
    QStringList channelAxis, advanced;
    TSpeedAxis speed;
    WriteChannelAxisRecords(m, speed, channelAxis);
    WriteAdvancedGraphRecords(keeper.Advanced, advanced);
    static QTemporaryDir dir;
    const QString path =
        dir.filePath(QStringLiteral("settings%1%2.hcf").arg(variant).arg(smoothing));
    WriteConfigLines(path, ComposeGraphSettingsFile(channelAxis, advanced));
    return path;
}

// With `smoothing` the two files also differ in the smoothing of the eight channels, so every
// application smooths 32 channel arrays of an hour again: the costliest change a file can bring.
void BM_ApplyChannelAxisAndAdvancedGraph(benchmark::State &state, bool smoothing)
{
    TBench bench(4);
    const QString files[2] = {WriteSettings(bench, 0, smoothing),
                              WriteSettings(bench, 1, smoothing)};
    bench.Open();
    TGraphChart *chart = bench.Menu().Chart();
    chart->resize(1600, 900);
    QCoreApplication::processEvents();
    TConfigFiles config(bench.Services.Sections, [] { return false; });
    int i = 0;
    for (auto _ : state) {
        QStringList offered;
        QString message;
        config.ReadHeader(files[++i % 2], offered, message);
        const QStringList messages = config.Apply(offered);
        // The chart redraws at the next turn of the event loop.
        QCoreApplication::processEvents();
        if (!messages.isEmpty()) {
            state.SkipWithError("a section did not load");
            break;
        }
    }
    state.counters["traces"] = chart->Plot()->graphCount();
}
BENCHMARK_CAPTURE(BM_ApplyChannelAxisAndAdvancedGraph, shown_axes_texts, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_ApplyChannelAxisAndAdvancedGraph, also_smoothing, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3);

// The anchor: the module closed and opened again on the four runs.
void BM_ReopenModule(benchmark::State &state)
{
    TBench bench(4);
    bench.Open();
    for (auto _ : state) {
        bench.Services.Graph.Menu->Close();
        QCoreApplication::processEvents();
        // Closing lets the compare runs go; they are put back as a load would have.
        state.PauseTiming();
        for (int slot = 2; slot <= 4; ++slot)
            PutRun(*GlobalVariables, slot, slot * 0.7);
        state.ResumeTiming();
        bench.Open();
        bench.Menu().Chart()->resize(1600, 900);
        bench.Menu().Chart()->Plot()->replot(QCustomPlot::rpImmediateRefresh);
    }
}
BENCHMARK(BM_ReopenModule)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
} // namespace
