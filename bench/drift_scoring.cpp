// "Drift Mode" on an hour of 100 Hz data (360,000 samples in slots 0 and 1) with all six
// sectors set round a circuit: the one scoring pass the user waits for, without the windows.
//
//   BM_DriftModeFirstRun  the first pass of the process, as the user gets it; target 100 ms
//   BM_DriftMode          the same, repeated
//   BM_BareLoop           anchor: one pass reading the six channels the scoring reads
#include <benchmark/benchmark.h>

#include "CircleTrack.h"

#include <QCoreApplication>

#include <cmath>
#include <numbers>

#include "core/model/ChannelCatalogue.h"
#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "graph/drift/DriftScoring.h"

namespace
{

constexpr int Samples = 360000;
constexpr double Rate = 100.0;
constexpr double RefLat = 3090.0;
constexpr double RefLong = 60.0;
constexpr double Radius = 60.0; // metres
constexpr double Speed = 15.0;  // metres per second: a lap of 25 s

using circle_track::Hms;
using circle_track::TPosition;

TPosition CircleAt(double seconds, double scale)
{
    return circle_track::CircleAt(seconds, RefLat, RefLong, Radius, Speed, scale);
}

// The program's data model (the crossing test reads the sectors from it) with the hour of
// drifting round the circle and six sectors, each over a sixth of the lap.
TMathsFunctions &Circuit()
{
    static int argc = 1;
    static char name[] = "bench_drift_scoring";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static TMathsFunctions *maths = [] {
        TGlobalVariablesSetup g;
        g.CPUMeasureMilliseconds = 0;
        TGlobalVariables &m = *CreateGlobalVariables(g);
        auto *f = new TMathsFunctions(m);
        f->SetLatLongReference(RefLat, RefLong);
        const double scale = m.SplitInfo.LongitudeScale;
        const double lap = 2 * std::numbers::pi * Radius / Speed;
        auto gate = [&](TSectorGate &g, double at) {
            const TPosition p1 = CircleAt(at, scale), p2 = CircleAt(at - 10 / Rate, scale);
            g = {p1.Longitude, p1.Latitude, p2.Longitude, p2.Latitude};
        };
        for (int n = 0; n < SectorCount; ++n) {
            gate(m.SectorTable[size_t(n)].StartGate, (0.5 + n / 6.0) * lap);
            gate(m.SectorTable[size_t(n)].EndGate, (0.5 + (n + 0.8) / 6.0) * lap);
        }
        for (int slot : {0, 1}) {
            for (int id : {ChTime, ChLatitude, ChLongitude, ChSpeed, ChSlipAngle, ChLatAcc})
                m.SetChannelSampleCount(id, slot, Samples);
            for (int i = 0; i < Samples; ++i) {
                const TPosition p = CircleAt(i / Rate, scale);
                m.SetChannelValue(ChTime, slot, i, Hms(36000 + i / Rate));
                m.SetChannelValue(ChLatitude, slot, i, p.Latitude);
                m.SetChannelValue(ChLongitude, slot, i, p.Longitude);
                m.SetChannelValue(ChSpeed, slot, i, Speed * 3.6);
                m.SetChannelValue(ChSlipAngle, slot, i, 30 + 10 * std::sin(i / 50.0));
                m.SetChannelValue(ChLatAcc, slot, i, Speed * Speed / Radius / 9.8065);
            }
            m.FileData.SetFileName(slot, QStringLiteral("hour.kvo"));
            m.FileData.SetSampleCount(slot, Samples);
            m.FileData.SetLogRate(slot, Rate);
        }
        return f;
    }();
    return *maths;
}

void BM_DriftMode(benchmark::State &state)
{
    TMathsFunctions &maths = Circuit();
    TDriftScoring scoring;
    int scored = 0;
    for (auto _ : state) {
        scoring.ClearResults();
        scored = 0;
        ScoreRun(scoring, *GlobalVariables, maths, [&](const TSectorEvents &events) {
            for (const TSectorEvent &e : events)
                scored += e.Ended;
        });
    }
    state.counters["sectors scored"] = scored;
    state.counters["score 1"] = scoring.Results[0].Score;
}
BENCHMARK(BM_DriftMode)->Name("BM_DriftModeFirstRun")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriftMode)->Unit(benchmark::kMillisecond);

void BM_BareLoop(benchmark::State &state)
{
    Circuit();
    const TGlobalVariables &m = *GlobalVariables;
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < Samples; ++i)
            for (int id : {ChTime, ChLatitude, ChLongitude, ChSpeed, ChSlipAngle, ChLatAcc})
                sum += m.GetChannelValue(id, 1, i);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond);

} // namespace
