// The graph menu's commands on one hour at 100 Hz (360,000 samples), main run, working copy
// and three compare runs, 8 channels each:
//
//   BM_CutBetween        "Cut data between two points" on every run and the working copy,
//                        samples moved in place and distance recomputed from speed
//   BM_MoveAnchor        the anchor: the same arrays shifted by std::copy alone
//   BM_CustomGraphBuild  "Update Graph" of the custom X-Y graph: speed against four channels,
//                        each smoothed over 25 samples
//
// The data are made afresh (outside the timing) for each cut, so every cut is a first one.
#include <benchmark/benchmark.h>

#include "core/model/GlobalVariables.h"
#include "graph/model/CustomGraph.h"
#include "graph/model/GraphCuts.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int Samples = 360000;
constexpr double Rate = 100.0;
const int Channels[] = {ChSpeed,   ChDistance, ChRunTime, ChLatAcc,
                        ChLongAcc, ChHeading,  ChHeight,  ChRelativeHeight};

TGlobalVariables &Model()
{
    static QTemporaryDir home;
    static TGlobalVariables *model = [] {
        // The user's own settings stay out of it.
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        return CreateGlobalVariables(setup);
    }();
    return *model;
}

void Fill(TGlobalVariables &m)
{
    for (int slot = 0; slot <= 4; ++slot) {
        for (int id : Channels) {
            m.SetChannelSampleCount(id, slot, 0);
            m.SetChannelSampleCount(id, slot, Samples);
            for (int i = 0; i < Samples; ++i)
                m.SetChannelValue(id, slot, i,
                                  id == ChRunTime    ? i / Rate
                                  : id == ChDistance ? i * 0.25
                                                     : 90 + 40 * std::sin(i / 900.0 + id));
        }
        m.FileData.SetSampleCount(slot, Samples);
        m.FileData.SetLogRate(slot, Rate);
    }
}

void BM_CutBetween(benchmark::State &state)
{
    TGlobalVariables &m = Model();
    for (auto _ : state) {
        state.PauseTiming();
        Fill(m);
        state.ResumeTiming();
        benchmark::DoNotOptimize(CutBetween(m, {1, 2, 3, 4}, 1000, 2000));
    }
}
BENCHMARK(BM_CutBetween)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MoveAnchor(benchmark::State &state)
{
    std::vector<std::vector<double>> arrays(5 * std::size(Channels),
                                            std::vector<double>(Samples, 1.0));
    for (auto _ : state) {
        for (std::vector<double> &a : arrays)
            std::copy(a.begin() + 2001, a.end(), a.begin() + 1001);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MoveAnchor)->Unit(benchmark::kMillisecond);

void BM_CustomGraphBuild(benchmark::State &state)
{
    TGlobalVariables &m = Model();
    Fill(m);
    TCustomGraphModel custom(m);
    const int ys[] = {ChLatAcc, ChLongAcc, ChHeading, ChHeight};
    for (int n = 1; n <= 4; ++n) {
        custom.Choose(n, ys[n - 1]);
        custom.SetSmoothing(n, QStringLiteral("25"));
    }
    custom.SetSmoothing(CustomXAxis, QStringLiteral("25"));
    for (auto _ : state)
        benchmark::DoNotOptimize(custom.Build());
}
BENCHMARK(BM_CustomGraphBuild)->Unit(benchmark::kMillisecond);
} // namespace
