// The graph module as the user works it: a one-hour 100 Hz file (360,000 lines, 27 columns,
// about 90 MB, written by the benchmark) loaded through the Load command, so the runs carry the
// derived channels a load computes; speed and eight channels shown; offscreen, chart 1600x900.
// Every figure comes from a fresh process (this executable started again), so the first run
// of a command is what is measured, and the first process's figure is the headline:
//
//   BM_OpenModule        the Graph command on the loaded file (controller, windows, the run's
//                        traces, grid and map, first paint): "first_ms" the first process,
//                        "median_ms" over all of them
//   BM_FullRangeRedraw   4 runs (the file as main run and as the three compare runs) x (speed
//                        + 8 channels): the view zoomed in, then the zoom-reset key (F) on the
//                        chart: chart, map and grid redrawn and painted. "first_ms" the first
//                        press of the first process, "median_ms" the median press; beside it
//                        the anchor, the same 36 traces of the same loaded values handed to
//                        QCustomPlot with every point (its adaptive sampling on, drawn without
//                        antialiasing as the chart draws, each channel on a value axis of its
//                        own as the chart places them), the same view change and redraw:
//                        "anchor_median_ms" and "anchor_ratio" = anchor / redraw
//   BM_CompareRunLoad    the three compare-run loads (Load Compare File 1 to 3 of the Load
//                        menu on the same file, graph open) against the Load command of the
//                        same process, each timed from the command with its file chosen to the
//                        run shown: "load_ms", "compare_max_ms", "ratio" = slowest compare / load
//   BM_CursorStep        one Alt+Right on the chart with four runs: cursor layer, data grid and
//                        map cursors, painted ("median_ms")
//
// Targets: opening at most 300 ms, the full-range redraw at most 30 ms and at least 15 times
// faster than every point, a compare-run load no slower than the Load command, a cursor step at
// most 5 ms.
#include <benchmark/benchmark.h>

#include "BenchApp.h"
#include "HourFile.h"

#include "core/model/GlobalVariables.h"
#include "core/shell/CoreServices.h"
#include "core/ui/FileRoutinesWindow.h"
#include "core/ui/MainWindow.h"
#include "graph/model/GraphChannels.h"
#include "graph/model/GraphModel.h"
#include "graph/ui/GraphChart.h"
#include "graph/ui/GraphMenu.h"
#include "platform/SettingsStore.h"
#include "seams/Services.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

namespace
{
constexpr int ShownChannels = 8;
constexpr int Presses = 15;

// The file every process reads: made once by the first benchmark that needs it.
const QString &HourFile()
{
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString f = dir.filePath(QStringLiteral("hour.kvo"));
        hour_file::Generate(f, 1);
        return f;
    }();
    return file;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

double Ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

void Settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- In the child: the program with the file routines and the graph module ----

struct TProgram {
    TServices Services;
    TCoreServices Core{Services};
    std::unique_ptr<TMain> Main;
    QString File = qEnvironmentVariable("DAXO_BENCH_FILE");

    TProgram()
    {
        SettingsStore::SetApplicationTitle(QStringLiteral("DAXO Tools"));
        // The benchmark runs on after a window closes: closing ends nothing here.
        Main = std::make_unique<TMain>(Services, QStringLiteral("DAXO Tools"), QStringList(),
                                       [] {});
        InstallFileRoutines(Services, *Main);
        InstallGraphModule(Services, *Main);
        Main->show();
        Settle();
    }
    ~TProgram()
    {
        if (Services.Graph.Menu)
            Services.Graph.Menu->Close();
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        Settle();
        Main.reset();
        Settle();
    }

    // The Load command (slot 1) or the graph menu's Load Compare File (slots 2 to 4) with the
    // file chosen; its time in ms, negative when it loaded nothing.
    double Load(int slot = 1)
    {
        const QFileInfo info(File);
        TFileRoutinesWindow::Ensure(*Main, Services.Graph)
            ->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName());
        QElapsedTimer t;
        t.start();
        Main->Load_ItemClick(slot);
        Settle();
        const double ms = Ms(t);
        return GlobalVariables->FileData.GetSampleCount(slot) > 0 ? ms : -1.0;
    }

    // Speed and the first eight graph channels that hold samples (run time and distance
    // aside, which are the x of the traces) shown, as a user's channel set-up has them.
    void ShowChannels()
    {
        TGlobalVariables &m = *GlobalVariables;
        // A user's own set-up, not the first start's: the built-in settings go in first, or
        // opening the graph would put them over this set-up and hide the channels.
        ApplyBuiltInGraphDefaults(m);
        m.StandardChannel.Speed.SetVisible(1);
        int shown = 0;
        for (int i = 0; i < GraphChannelCount && shown < ShownChannels; ++i) {
            const int id = GraphChannelDef(i).ChannelId;
            if (id == ChRunTime || id == ChDistance || id == ChTime ||
                m.GetChannelSampleCount(id, 1) <= 0)
                continue;
            std::visit(
                [&](auto c) {
                    if constexpr (std::is_pointer_v<decltype(c)>)
                        if (c) {
                            c->SetVisible(1);
                            ++shown;
                        }
                },
                m.StandardChannel.Find(id));
        }
    }

    double OpenGraph()
    {
        QElapsedTimer t;
        t.start();
        Main->Graph_ItemClick();
        Settle();
        return Ms(t);
    }

    TGraphMenu &Menu() { return *static_cast<TGraphMenu *>(Services.Graph.Menu); }
};

// "load_ms open_ms"
const bench::TChild OpenChild("graph-open", [] {
    TProgram p;
    const double load = p.Load();
    if (load < 0)
        return 1;
    p.ShowChannels();
    const double open = p.OpenGraph();
    if (!p.Services.Graph.Menu || !p.Menu().Graph().HasRun(1))
        return 1;
    std::printf("%.3f %.3f\n", load, open);
    return 0;
});

// "load_ms compare1 compare2 compare3 first_press median_press cursor_median"
const bench::TChild RedrawChild("graph-redraw", [] {
    TProgram p;
    const double load = p.Load();
    if (load < 0)
        return 1;
    p.ShowChannels();
    p.OpenGraph();
    double compare[3] = {};
    for (int slot = 2; slot <= 4; ++slot) {
        compare[slot - 2] = p.Load(slot);
        if (compare[slot - 2] < 0 || !p.Menu().Graph().HasRun(slot))
            return 1;
    }
    TGraphChart *chart = p.Menu().Chart();
    chart->resize(1600, 900);
    Settle();
    if (chart->Plot()->graphCount() < 4 * (1 + ShownChannels))
        return 2;
    QWidget *target = chart->Plot();
    auto press = [&](int key, Qt::KeyboardModifiers mods) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(target, &e);
        Settle();
    };
    std::vector<double> presses;
    for (int k = 0; k < Presses; ++k) {
        press(Qt::Key_Up, Qt::NoModifier); // zoom in, not timed
        QElapsedTimer t;
        t.start();
        press(Qt::Key_F, Qt::NoModifier);
        presses.push_back(Ms(t));
    }
    press(Qt::Key_Home, Qt::NoModifier);
    std::vector<double> steps;
    for (int k = 0; k < 100; ++k) {
        QElapsedTimer t;
        t.start();
        press(Qt::Key_Right, Qt::AltModifier);
        steps.push_back(Ms(t));
    }
    std::printf("%.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", load, compare[0], compare[1], compare[2],
                presses.front(), Median(presses), Median(steps));
    return 0;
});

// The anchor: "first_press median_press"
const bench::TChild EveryPointChild("graph-every-point", [] {
    std::vector<std::vector<double>> x, y;
    {
        TProgram p;
        if (p.Load() < 0)
            return 1;
        p.ShowChannels();
        const TGlobalVariables &m = *GlobalVariables;
        const int n = m.FileData.GetSampleCount(1);
        auto values = [&](int id) {
            std::vector<double> v(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k)
                v[static_cast<size_t>(k)] = m.GetChannelValue(id, 1, k);
            return v;
        };
        std::vector<int> ids{ChSpeed};
        for (int i = 0; i < GraphChannelCount && int(ids.size()) < 1 + ShownChannels; ++i) {
            const int id = GraphChannelDef(i).ChannelId;
            if (id != ChRunTime && id != ChDistance && id != ChTime &&
                m.GetChannelSampleCount(id, 1) > 0)
                ids.push_back(id);
        }
        x.push_back(values(ChRunTime));
        for (int id : ids)
            y.push_back(values(id));
    }
    QCustomPlot plot;
    plot.setNotAntialiasedElements(QCP::aePlottables);
    plot.resize(1600, 900);
    std::vector<QCPAxis *> axes{plot.yAxis};
    for (size_t c = 1; c < y.size(); ++c)
        axes.push_back(plot.axisRect()->addAxis(c % 2 ? QCPAxis::atLeft : QCPAxis::atRight));
    QVector<double> keys(x[0].begin(), x[0].end());
    // Four runs of the same file, as the compare runs are.
    for (int run = 0; run < 4; ++run)
        for (size_t c = 0; c < y.size(); ++c) {
            QCPGraph *g = plot.addGraph(plot.xAxis, axes[c]);
            g->setAdaptiveSampling(true);
            g->setData(keys, QVector<double>(y[c].begin(), y[c].end()), true);
        }
    plot.rescaleAxes();
    plot.show();
    Settle();
    const double maxX = keys.isEmpty() ? 0.0 : keys.last();
    std::vector<double> presses;
    for (int k = 0; k < Presses; ++k) {
        plot.xAxis->setRange(maxX * 0.3, maxX * 0.4);
        plot.replot(QCustomPlot::rpImmediateRefresh);
        QElapsedTimer t;
        t.start();
        plot.xAxis->setRange(0, maxX);
        plot.replot(QCustomPlot::rpImmediateRefresh);
        Settle();
        presses.push_back(Ms(t));
    }
    std::printf("%.3f %.3f\n", presses.front(), Median(presses));
    return 0;
});

QProcessEnvironment FileEnvironment()
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("DAXO_BENCH_FILE"), HourFile());
    return env;
}

// ---- The benchmarks: each figure from child processes ----

void BM_OpenModule(benchmark::State &state)
{
    std::vector<double> open, load;
    for (auto _ : state) {
        const QList<QByteArray> r = bench::RunChild("graph-open", FileEnvironment());
        if (r.size() != 2) {
            state.SkipWithError("measuring process failed");
            return;
        }
        load.push_back(r[0].toDouble());
        open.push_back(r[1].toDouble());
    }
    state.counters["first_ms"] = open.front();
    state.counters["median_ms"] = Median(open);
    state.counters["load_ms"] = Median(load);
}
BENCHMARK(BM_OpenModule)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

struct TRedrawRuns {
    std::vector<QList<QByteArray>> Program, Anchor;
    bool Ok = false;
};

// Alternating processes of the graph and of the anchor, shared by the three benchmarks below.
// Five of each: a load's parse alone swings by a third from one process to the next, and the
// compare-run figure sets the slowest of three loads against one.
const TRedrawRuns &RedrawRuns()
{
    static TRedrawRuns runs = [] {
        TRedrawRuns r;
        r.Ok = true;
        for (int k = 0; k < 5 && r.Ok; ++k) {
            r.Program.push_back(bench::RunChild("graph-redraw", FileEnvironment()));
            r.Anchor.push_back(bench::RunChild("graph-every-point", FileEnvironment()));
            r.Ok = r.Program.back().size() == 7 && r.Anchor.back().size() == 2;
        }
        return r;
    }();
    return runs;
}

std::vector<double> Column(const std::vector<QList<QByteArray>> &rows, int column)
{
    std::vector<double> v;
    for (const QList<QByteArray> &row : rows)
        v.push_back(row[column].toDouble());
    return v;
}

void BM_FullRangeRedraw(benchmark::State &state)
{
    for (auto _ : state) {
        if (!RedrawRuns().Ok) {
            state.SkipWithError("measuring process failed");
            return;
        }
    }
    const TRedrawRuns &r = RedrawRuns();
    const double median = Median(Column(r.Program, 5));
    const double anchor = Median(Column(r.Anchor, 1));
    state.counters["first_ms"] = r.Program.front()[4].toDouble();
    state.counters["median_ms"] = median;
    state.counters["anchor_first_ms"] = r.Anchor.front()[0].toDouble();
    state.counters["anchor_median_ms"] = anchor;
    state.counters["anchor_ratio"] = median > 0 ? anchor / median : 0.0;
}
BENCHMARK(BM_FullRangeRedraw)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_CompareRunLoad(benchmark::State &state)
{
    for (auto _ : state) {
        if (!RedrawRuns().Ok) {
            state.SkipWithError("measuring process failed");
            return;
        }
    }
    const TRedrawRuns &r = RedrawRuns();
    std::vector<double> ratios, slowest;
    for (const QList<QByteArray> &row : r.Program) {
        const double worst =
            std::max({row[1].toDouble(), row[2].toDouble(), row[3].toDouble()});
        slowest.push_back(worst);
        ratios.push_back(worst / row[0].toDouble());
    }
    state.counters["load_ms"] = Median(Column(r.Program, 0));
    state.counters["compare_first_ms"] = r.Program.front()[1].toDouble();
    state.counters["compare_max_ms"] = Median(slowest);
    state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_CompareRunLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_CursorStep(benchmark::State &state)
{
    for (auto _ : state) {
        if (!RedrawRuns().Ok) {
            state.SkipWithError("measuring process failed");
            return;
        }
    }
    state.counters["median_ms"] = Median(Column(RedrawRuns().Program, 6));
}
BENCHMARK(BM_CursorStep)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
} // namespace
