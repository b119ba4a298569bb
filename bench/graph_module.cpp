// The graph module on one hour at 100 Hz (360,000 samples per run), offscreen, chart 1600x900:
//
//   BM_OpenModule         the Graph command on a loaded one-hour file: controller, windows,
//                         channel descriptions, the run's traces, grid and map, first paint
//   BM_FullRangeRedraw    4 runs x (speed + 8 channels) redrawn after the view went back to
//                         the whole run (undo zoom), through the level-of-detail layer
//   BM_EveryPointRedraw   the anchor: the same 36 traces handed to QCustomPlot with every
//                         point, the same view change and redraw, drawn as the chart draws
//                         (its adaptive sampling on), with every segment drawn, and with
//                         QCustomPlot's default antialiasing
//   BM_CursorStep         one Alt+Right on the chart: cursor layer, data grid and map cursors,
//                         painted
//
// Targets: opening at most 300 ms, the full-range redraw at most 30 ms median and at least 15
// times faster than every point, a cursor step at most 5 ms. Opening runs once per repetition
// on a freshly made module, so the first repetition is what a user waits for.
#include <benchmark/benchmark.h>

#include "GraphBench.h"

#include "core/model/GlobalVariables.h"
#include "core/shell/CoreServices.h"
#include "core/ui/FileRoutinesWindow.h"
#include "core/ui/MainWindow.h"
#include "graph/model/GraphModel.h"
#include "graph/ui/GraphChart.h"
#include "graph/ui/GraphMenu.h"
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

void BM_OpenModule(benchmark::State &state)
{
    TBench bench(1);
    for (auto _ : state) {
        bench.Open();
        state.PauseTiming();
        bench.Services.Graph.Menu->Close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenModule)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void Redraw(benchmark::State &state, QCustomPlot &plot, double maxX)
{
    for (auto _ : state) {
        state.PauseTiming();
        plot.xAxis->setRange(maxX * 0.3, maxX * 0.4);
        state.ResumeTiming();
        plot.xAxis->setRange(0, maxX);
        plot.replot(QCustomPlot::rpImmediateRefresh);
    }
}

void BM_FullRangeRedraw(benchmark::State &state)
{
    TBench bench(4);
    bench.Open();
    TGraphChart *chart = bench.Menu().Chart();
    chart->resize(1600, 900);
    QCoreApplication::processEvents();
    QCustomPlot &plot = *chart->Plot();
    if (plot.graphCount() < 36) {
        state.SkipWithError("fewer traces than asked for");
        return;
    }
    Redraw(state, plot, bench.Menu().Graph().Run(1)->MaxTraceX());
}
BENCHMARK(BM_FullRangeRedraw)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

void BM_EveryPointRedraw(benchmark::State &state, bool antialiased, bool adaptive = true)
{
    App();
    QCustomPlot plot;
    if (!antialiased)
        plot.setNotAntialiasedElements(QCP::aePlottables);
    plot.resize(1600, 900);
    QVector<double> x(Samples);
    for (int i = 0; i < Samples; ++i)
        x[i] = i / Rate;
    for (int run = 1; run <= 4; ++run)
        for (int trace = 0; trace < 9; ++trace) {
            QVector<double> y(Samples);
            for (int i = 0; i < Samples; ++i)
                y[i] = trace * std::sin(i / (200.0 + trace) + run) + (i % 13) * 0.01;
            QCPGraph *g = plot.addGraph();
            g->setAdaptiveSampling(adaptive);
            g->setData(x, y, true);
        }
    // Each run's traces on axes fitted to them, as the chart scales its channel axes.
    plot.rescaleAxes();
    plot.show();
    QCoreApplication::processEvents();
    Redraw(state, plot, x.last());
}
// Drawn as the chart draws (no antialiasing on the traces), and with QCustomPlot's defaults.
BENCHMARK_CAPTURE(BM_EveryPointRedraw, as_the_chart, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);
// Every segment drawn: QCustomPlot's own thinning (adaptive sampling) off as well.
BENCHMARK_CAPTURE(BM_EveryPointRedraw, every_segment, false, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_EveryPointRedraw, antialiased, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);

void BM_CursorStep(benchmark::State &state)
{
    TBench bench(4);
    bench.Open();
    TGraphChart *chart = bench.Menu().Chart();
    chart->resize(1600, 900);
    QCoreApplication::processEvents();
    chart->HandleKey(Qt::Key_Home, Qt::NoModifier);
    for (auto _ : state) {
        chart->HandleKey(Qt::Key_Right, Qt::AltModifier);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_CursorStep)->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(3);
} // namespace
