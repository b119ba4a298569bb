// The report generator's file scan over an hour of 100 Hz data (360,000 samples in slot 0 of
// the data model): a 10-column acceleration test (standing start to 100 km/h with a line every
// 10 km/h), repeated over the whole hour, as the user waits for it after "Scan File".
//
//   BM_ScanFirstRun  the first scan of the process, as the user gets it after loading the file
//                    and opening the report window
//   BM_BareLoop      anchor: one pass over the same samples reading the speed, time, heading
//                    and position the scan reads
//   BM_Scan          the feed and the engine over every sample, repeated; counter "samples/s"
//
// Target: at least 1,000,000 samples/s (0.36 s for the hour) on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "core/model/GlobalVariables.h"
#include "report/ReportEngine.h"
#include "report/ReportFeeds.h"

namespace
{

constexpr int Samples = 360000;
constexpr double Rate = 100.0;

// Accelerations 0 -> 120 km/h and stops, over and over, with a slowly turning heading.
std::unique_ptr<TGlobalVariables> BuildModel()
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    auto model = std::make_unique<TGlobalVariables>(setup);
    TStandardChannel &ch = model->StandardChannel;
    for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 18, 24, 28, 102, 106, 110, 111})
        ch.SetSampleCount(id, 0, Samples);
    for (int k = 0; k < 8; ++k)
        model->CANChannel(FirstCANChannelId + k)->SetSampleCount(0, Samples);
    model->FileData.SetLogRate(0, Rate);
    double v = 0.0;
    double dv = 0.35;
    for (int i = 0; i < Samples; ++i) {
        if (v >= 120.0)
            dv = -0.8;
        else if (v <= 0.0 && dv < 0 && i % 500 == 0)
            dv = 0.35;
        v = std::clamp(v + dv, 0.0, 120.0);
        ch.Satellites.SetValue(0, i, 9);
        ch.Time.SetValue(0, i, 36000.0 + i / Rate);
        ch.Latitude.SetValue(0, i, 3000.0 + i * 1e-5);
        ch.Longitude.SetValue(0, i, 60.0 + i * 1e-5);
        ch.Speed.SetValue(0, i, v);
        ch.Heading.SetValue(0, i, std::fmod(i * 0.01, 360.0));
        ch.Height.SetValue(0, i, 100.0);
        ch.Distance.SetValue(0, i, i * 0.1);
        for (int k = 0; k < 8; ++k)
            model->CANChannel(FirstCANChannelId + k)->SetValue(0, i, static_cast<float>(k + i % 7));
    }
    return model;
}

TGlobalVariables &Model()
{
    static const std::unique_ptr<TGlobalVariables> model = BuildModel();
    return *model;
}

void BM_Scan(benchmark::State &state);

void BM_BareLoop(benchmark::State &state)
{
    const TStandardChannel &ch = Model().StandardChannel;
    for (auto _ : state) {
        double sum = 0.0;
        const auto &speed = ch.Speed.GetData(0);
        const auto &time = ch.Time.GetData(0);
        const auto &heading = ch.Heading.GetData(0);
        const auto &lat = ch.Latitude.GetData(0);
        const auto &lon = ch.Longitude.GetData(0);
        for (int i = 0; i < Samples; ++i)
            sum += speed[i] + time[i] + heading[i] + lat[i] + lon[i];
        benchmark::DoNotOptimize(sum);
    }
    state.counters["samples/s"] =
        benchmark::Counter(double(Samples) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Scan)->Name("BM_ScanFirstRun")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Scan(benchmark::State &state)
{
    // The report window owns its engine and result grid from the moment it opens; the Scan
    // command starts a run on them and scans the loaded file. Building and freeing the grid
    // is the window's opening and closing, not the scan's.
    TModelSampleSource source(Model());
    TTestConditions conditions;
    conditions.StartSpeedOn = true;
    conditions.StartSpeed = 0;
    conditions.StartIncreasing = true;
    conditions.EndSpeedOn = true;
    conditions.EndSpeed = 100;
    conditions.LineSpeedOn = true;
    conditions.LineSpeedStep = 10;
    conditions.ContinuousTesting = true;
    conditions.NoBlankLine = true;
    TMemoryStoreSet stores;
    TReportEngine engine(conditions, stores, 15000);
    engine.Env.LoggerLogRate = Rate;
    const int types[10] = {5, 3, 1, 4, 2, 12, 11, 6, 27, 43};
    for (int c = 0; c < 10; ++c)
        engine.Table.Columns[static_cast<size_t>(c)].ColType = types[c];
    TReportFeed feed(engine);
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The window's Reset before each scan: the run state and the grid's results cleared.
        feed.Reset();
        engine.ClearResults();
        state.ResumeTiming();
        feed.Start();
        feed.ScanFile(source);
        rows = engine.Table.Row;
    }
    state.counters["samples/s"] =
        benchmark::Counter(double(Samples) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
