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
constexpr int Samples = 360000;
constexpr double Rate = 100.0;

QApplication &App()
{
    static QTemporaryDir home;
    static bool set = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
        return true;
    }();
    Q_UNUSED(set);
    static int argc = 1;
    static char name[] = "bench_graph_module";
    static char *argv[] = {name, nullptr};
    // Left alive on purpose: destroying it during static teardown, after the
    // windows' pointing devices are gone, crashes the process on exit.
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

// Channels the runs carry besides speed, distance, time and position.
const int DoubleChannels[] = {ChLatAcc, ChLongAcc, ChHeading, ChHeight, ChSlipAngle};
const int SingleChannels[] = {ChRelativeHeight, ChVerticalVelocity, ChYawRate};

void PutRun(TGlobalVariables &m, int slot, double phase)
{
    auto doubles = [&](TStandardChannelInfo_Double &c, auto f) {
        std::vector<double> v(Samples);
        for (int i = 0; i < Samples; ++i)
            v[static_cast<size_t>(i)] = f(i);
        c.Values[static_cast<size_t>(slot)] = std::move(v);
    };
    auto singles = [&](TStandardChannelInfo_Single &c, auto f) {
        std::vector<float> v(Samples);
        for (int i = 0; i < Samples; ++i)
            v[static_cast<size_t>(i)] = static_cast<float>(f(i));
        c.Values[static_cast<size_t>(slot)] = std::move(v);
    };
    TStandardChannel &s = m.StandardChannel;
    doubles(s.RunTime, [](int i) { return i / Rate; });
    doubles(s.Speed, [&](int i) { return 90 + 40 * std::sin(i / 900.0 + phase) + (i % 7) * 0.3; });
    doubles(s.Distance, [](int i) { return i * 0.25; });
    const double radius = 1000.0 / (2 * M_PI) / 1853.0;
    doubles(s.Latitude, [&](int i) { return 3000 + radius * std::cos(i / 1440.0 + phase); });
    doubles(s.Longitude, [&](int i) { return 60 + radius * std::sin(i / 1440.0 + phase) / 0.64; });
    int k = 0;
    for (int id : DoubleChannels) {
        ++k;
        doubles(*s.DoubleChannel(id),
                [&](int i) { return k * std::sin(i / (200.0 + k) + phase) + (i % 13) * 0.01; });
        s.DoubleChannel(id)->SetVisible(1);
    }
    for (int id : SingleChannels) {
        ++k;
        singles(*s.SingleChannel(id), [&](int i) { return k * std::cos(i / (300.0 + k) + phase); });
        s.SingleChannel(id)->SetVisible(1);
    }
    m.FileData.SetSampleCount(slot, Samples);
    m.FileData.SetLogRate(slot, Rate);
    m.FileData.SetFileName(slot, QStringLiteral("hour%1.kvo").arg(slot));
    m.FileData.SetFilePath(slot, QStringLiteral("/nonexistent/hour%1.kvo").arg(slot));
}

struct TBench {
    TServices Services;
    TCoreServices Core{Services};
    std::unique_ptr<TMain> Main;

    explicit TBench(int runs)
    {
        App();
        SettingsStore::SetApplicationTitle(QStringLiteral("DAXO Tools"));
        Main = std::make_unique<TMain>(Services, QStringLiteral("DAXO Tools"), QStringList());
        InstallFileRoutines(Services, *Main);
        InstallGraphModule(Services, *Main);
        Main->show();
        QCoreApplication::processEvents();
        TGlobalVariables &m = *GlobalVariables;
        m.SplitInfo.RefLatitude = 3000;
        m.SplitInfo.RefLongitude = 60;
        m.SplitInfo.LongitudeScale = 0.64;
        m.SplitInfo.ReferenceSet = 1;
        for (int slot = 1; slot <= runs; ++slot)
            PutRun(m, slot, slot * 0.7);
    }
    ~TBench()
    {
        if (Services.Graph.Menu)
            Services.Graph.Menu->Close();
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main.reset();
    }
    TGraphMenu &Menu() { return *static_cast<TGraphMenu *>(Services.Graph.Menu); }
    void Open()
    {
        Services.Graph.CreateMenu(nullptr);
        Services.Graph.Menu->ShowGraph();
        QCoreApplication::processEvents();
    }
};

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
