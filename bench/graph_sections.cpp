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
    static char name[] = "bench_graph_sections";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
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
