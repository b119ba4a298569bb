// The drift edition's replay on a 100 Hz run, offscreen, with the chart, data grid, map and
// the three drift windows following the cursor: how fast the replay really runs against the
// speed asked for. Each case lets the replay run for a fixed wall time and counts the log time
// it covered.
//
//   BM_Replay/1, /2, /5   "Replay" at 1x, 2x and 5x; counter Pace = log seconds replayed per
//                         wall second, Ratio = Pace / factor (1.0 is on pace)
//   BM_StepPerTick/1..5   anchor, the same run and windows: the former clock, one sample per
//                         tick at 1 / (rate x factor), which falls behind once a tick costs
//                         more than its interval
//
// Target: every factor within 2 % of its pace.
#include <benchmark/benchmark.h>

#include "GraphBench.h"

#include "graph/drift/ui/DriftTools.h"
#include "report/ui/ReportInstall.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTimer>

namespace
{
using namespace graph_bench;

constexpr int WallMs = 3000;

struct TDriftBench {
    TServices Services;
    TCoreServices Core{Services};
    std::unique_ptr<TMain> Main;

    TDriftBench()
    {
        App();
        SettingsStore::SetApplicationTitle(QStringLiteral("Tarvik Tools"));
        // The benchmark runs on after a window closes: closing ends nothing here.
        Main = std::make_unique<TMain>(Services, QStringLiteral("Tarvik Tools"), QStringList(),
                                       [] {});
        InstallFileRoutines(Services, *Main);
        InstallGraphModule(Services, *Main);
        InstallReportGenerator(Services, *Main, *GlobalVariables);
        InstallDriftTools(Services, *Main);
        Main->show();
        QCoreApplication::processEvents();
        TGlobalVariables &m = *GlobalVariables;
        m.SplitInfo.RefLatitude = 3000;
        m.SplitInfo.RefLongitude = 60;
        m.SplitInfo.LongitudeScale = 0.64;
        m.SplitInfo.ReferenceSet = 1;
        PutRun(m, 0, 0.0);
        PutRun(m, 1, 0.0);
        Services.Graph.CreateMenu(nullptr);
        Services.Graph.Menu->ShowGraph();
        QCoreApplication::processEvents();
    }
    ~TDriftBench()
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
    TDriftTools &Tools()
    {
        return *Menu().findChild<TDriftTools *>(QString(), Qt::FindDirectChildrenOnly);
    }
};

TDriftBench &Bench()
{
    static TDriftBench *bench = new TDriftBench;
    return *bench;
}

void Report(benchmark::State &state, int samples, qint64 wallMs, int factor)
{
    const double pace = samples / Rate / (wallMs / 1000.0);
    state.counters["Pace"] = pace;
    state.counters["Ratio"] = pace / factor;
}

void BM_Replay(benchmark::State &state)
{
    const int factor = int(state.range(0));
    TDriftBench &bench = Bench();
    TDriftTools &tools = bench.Tools();
    for (auto _ : state) {
        tools.ReplaySpeedClick(factor);
        tools.ReplayClick();
        QElapsedTimer wall;
        wall.start();
        while (wall.elapsed() < WallMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const int reached = tools.ReplaySample();
        const qint64 ms = wall.elapsed();
        tools.ReplayClick();
        Report(state, reached, ms, factor);
    }
}
BENCHMARK(BM_Replay)->Arg(1)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StepPerTick(benchmark::State &state)
{
    const int factor = int(state.range(0));
    TDriftBench &bench = Bench();
    bench.Tools().ReplaySpeedClick(factor);
    bench.Tools().ReplayClick(); // the drift windows open as for a replay
    bench.Tools().ReplayClick();
    for (auto _ : state) {
        int sample = 0;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(std::max(1, int(std::lround(1000.0 / (Rate * factor)))));
        QObject::connect(&timer, &QTimer::timeout,
                         [&] { bench.Menu().MoveCursorToSample(sample++); });
        QElapsedTimer wall;
        wall.start();
        timer.start();
        while (wall.elapsed() < WallMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        timer.stop();
        Report(state, sample, wall.elapsed(), factor);
    }
}
BENCHMARK(BM_StepPerTick)->Arg(1)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
