// The Kalman filter window's two long commands on an hour of 100 Hz data (360,000 samples in
// slot 0 with every derived channel), each beside an anchor measured in the same run:
//
//   BM_Smoother        "Run Filter": the end headings, both passes, the rebuild and the copy
//                      into the main run
//   BM_MatrixAnchor    a bare loop of as many dense 9x9 matrix products as a textbook 9x9
//                      filter needs (five per step: the four of the covariance update and
//                      the inversion's worth); the smoother skips the zero blocks
//   BM_RepairScan      the dropout count the statistics show (no change to the run)
//   BM_ScanAnchor      a bare pass summing the six channels the scan reads
//   BM_Repair          "Repair": scan, 20 one-second gaps filled, derived channels, slot copy
//
// Targets: the smoother at most 0.5 s on one core, the scan at most 50 ms. Each benchmark runs
// once per repetition on a fresh copy of the run, so the first repetition is what a user waits
// for.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <random>

#include "core/files/FileRoutines.h"
#include "core/files/KvoReader.h"
#include "core/model/GlobalVariables.h"
#include "graph/analysis/DropoutRepair.h"
#include "graph/analysis/KalmanSmoother.h"
#include "platform/Progress.h"

namespace
{

constexpr int Samples = 360000;
constexpr double Rate = 100.0;

struct TFixture {
    QTemporaryDir Dir;
    std::unique_ptr<TGlobalVariables> Model;
    kvo::TRunData Run;
    kvo::TVar_To_Load Columns;

    TFixture()
    {
        qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toLocal8Bit());
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        Model = std::make_unique<TGlobalVariables>(setup);
        Generate();
    }

    // Laps of a 1 km circle at about 90 km/h with metre noise and 20 one-second gaps.
    void Generate()
    {
        using namespace kvo;
        std::mt19937 random(1);
        std::normal_distribution<double> noise(0.0, 1.0);
        for (int id : {ChSatellites,    ChTime,
                       ChLatitude,      ChLongitude,
                       ChSpeed,         ChHeading,
                       ChHeight,        ChVerticalVelocity,
                       ChTriggerFlag,   ChBit7Flag,
                       ChBit5Flag,      ChSoundNote,
                       ChRunTime,       ChLongAcc,
                       ChLatAcc,        ChLongAccFromSpeed,
                       ChDistance,      ChAbsoluteHeading,
                       ChRadiusOfTurn,  ChCentreLineDeviation,
                       ChRelativeHeight})
            Run.Resize(id, Samples + 5);
        for (int id : {ChSatellites, ChTime, ChLatitude, ChLongitude, ChSpeed, ChHeading, ChHeight,
                       ChVerticalVelocity})
            Columns.Column[static_cast<size_t>(id)] = id;
        const double radius = 1000.0 / (2 * M_PI);
        double seconds = 9 * 3600;
        for (int i = 0; i < Samples; ++i) {
            if (i % 18000 == 9000)
                seconds += 1.0; // a second lost
            const double angle = seconds * 25.0 / radius;
            const size_t k = static_cast<size_t>(i);
            Run.B[ChSatellites][k] = 9;
            const int h = static_cast<int>(seconds / 3600), m = static_cast<int>(seconds / 60) % 60;
            Run.D[ChTime][k] =
                std::round((h * 10000 + m * 100 + (seconds - h * 3600 - m * 60)) * 100) / 100;
            Run.D[ChLatitude][k] = 3000.0 + (radius * std::sin(angle) + noise(random)) / 1853.3404;
            Run.D[ChLongitude][k] = 60.0 + (radius * std::cos(angle) + noise(random)) / 1191.0;
            Run.D[ChSpeed][k] = 90.0 + noise(random);
            Run.D[ChHeading][k] = std::fmod(angle * 180 / M_PI + 360.0, 360.0);
            Run.D[ChHeight][k] = 100.0 + noise(random);
            Run.F[ChVerticalVelocity][k] = static_cast<float>(noise(random) * 0.1);
            seconds += 1.0 / Rate;
        }
        Run.SampleCount = Samples;
        Run.LogRate = Rate;
        kvo::TDerivedSettings settings;
        kvo::RecalculateRun(Run, Columns, settings);
    }

    void Reset()
    {
        kvo::TRunData copy = Run;
        PutRun(*Model, 0, std::move(copy));
        kvo::TRunData main = Run;
        PutRun(*Model, 1, std::move(main));
        for (int slot : {0, 1}) {
            Model->FileData.SetSampleCount(slot, Samples);
            Model->FileData.SetLogRate(slot, Rate);
        }
    }
};

TFixture &Fixture()
{
    static TFixture fixture;
    return fixture;
}

void BM_Smoother(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.Reset();
        state.ResumeTiming();
        // What the window's command does around the smoother: it keeps the run to put back
        // should the filter not complete, and has the standing ends' headings filled.
        TGlobalVariables &model = *f.Model;
        kvo::TRunData before = TakeRun(model, 0);
        {
            kvo::TRunData working = before;
            PutRun(model, 0, std::move(working));
        }
        TKalmanSmoother smoother(model);
        TNullProgress progress;
        if (smoother.Run({5, 5, true, true, true}, progress) != TKalmanOutcome::Done)
            state.SkipWithError("the smoother did not complete");
    }
    state.counters["steps/s"] =
        benchmark::Counter(2.0 * Samples, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MatrixAnchor(benchmark::State &state)
{
    // Dense products in a plain loop, no zero to skip: what 9x9 filter steps would cost done
    // the obvious way.
    double a[9][9], b[9][9], c[9][9];
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) {
            a[i][j] = 1.0 / (1 + i + j);
            b[i][j] = (i == j) ? 0.9 : 0.01;
        }
    for (auto _ : state) {
        for (int n = 0; n < 2 * Samples * 5; ++n) {
            for (int i = 0; i < 9; ++i)
                for (int j = 0; j < 9; ++j) {
                    double sum = 0;
                    for (int k = 0; k < 9; ++k)
                        sum += a[i][k] * b[k][j];
                    c[i][j] = sum;
                }
            a[n % 9][0] = c[0][n % 9] * 0.5 + 0.5; // keeps each product live
        }
        benchmark::DoNotOptimize(c);
    }
}

void BM_RepairScan(benchmark::State &state)
{
    TFixture &f = Fixture();
    f.Reset();
    for (auto _ : state) {
        TNullProgress progress;
        benchmark::DoNotOptimize(TDropoutRepair(*f.Model).Count(progress));
    }
}

void BM_ScanAnchor(benchmark::State &state)
{
    TFixture &f = Fixture();
    f.Reset();
    for (auto _ : state) {
        double sum = 0;
        const TStandardChannel &ch = f.Model->StandardChannel;
        for (size_t i = 0; i < static_cast<size_t>(Samples); ++i)
            sum += ch.Speed.Values[0][i] + ch.Time.Values[0][i] + ch.Latitude.Values[0][i] +
                   ch.Longitude.Values[0][i] + ch.Heading.Values[0][i] + ch.Height.Values[0][i];
        benchmark::DoNotOptimize(sum);
    }
}

void BM_Repair(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.Reset();
        state.ResumeTiming();
        TNullProgress progress;
        benchmark::DoNotOptimize(TDropoutRepair(*f.Model).Repair(f.Columns, progress));
    }
}

} // namespace

BENCHMARK(BM_Smoother)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_MatrixAnchor)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_RepairScan)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_ScanAnchor)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_Repair)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
