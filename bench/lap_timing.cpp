// Real-time lap timing on a circuit with the start / finish line and 20 splits set: the timing
// step every live sample pays, and the quick scan of an hour of 100 Hz data (360,000 samples in
// slots 0 and 1 of the data model) as the user waits for it after "Replay File", without the
// windows drawing.
//
//   BM_TimingStep         one sample: history, running lap time, 22 gate tests and the table;
//                         target under 2 us per sample
//   BM_QuickScanFirstRun  the first quick scan of the process, as the user gets it
//   BM_QuickScan          the same, repeated; target under 1 s for the hour
//   BM_BareLoop           anchor: one pass reading the channels the replay reads
#include <benchmark/benchmark.h>

#include "CircleTrack.h"

#include <QCoreApplication>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "core/model/ChannelCatalogue.h"
#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "live/LapTimingSession.h"

namespace
{

constexpr int Samples = 360000;
constexpr double Rate = 100.0;
constexpr int Splits = 20;
constexpr double RefLat = 3090.0;
constexpr double RefLong = 60.0;
constexpr double Radius = 200.0; // metres
constexpr double Speed = 40.0;   // metres per second: a lap of 31.4 s

using circle_track::Hms;
using circle_track::TPosition;

TPosition CircleAt(double seconds, double scale)
{
    return circle_track::CircleAt(seconds, RefLat, RefLong, Radius, Speed, scale);
}

struct TSetup {
    std::unique_ptr<TGlobalVariables> Model;
    std::unique_ptr<TMathsFunctions> Maths;
};

// The circuit with its gates: start / finish at the top, 20 splits spread around the lap.
TSetup &Circuit()
{
    static int argc = 1;
    static char name[] = "bench_lap_timing";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static TSetup setup = [] {
        TSetup s;
        TGlobalVariablesSetup g;
        g.CPUMeasureMilliseconds = 0;
        s.Model = std::make_unique<TGlobalVariables>(g);
        s.Maths = std::make_unique<TMathsFunctions>(*s.Model);
        TGlobalVariables &m = *s.Model;
        m.SetNumberOfSplits(QString::number(Splits));
        s.Maths->SetLatLongReference(RefLat, RefLong);
        const double scale = m.SplitInfo.LongitudeScale;
        const double lap = 2 * std::numbers::pi * Radius / Speed;
        auto gate = [&](TSplitRecord &r, double at) {
            const TPosition p1 = CircleAt(at, scale);
            const TPosition p2 = CircleAt(at - 10 / Rate, scale);
            r.Lat1 = p1.Latitude;
            r.Long1 = p1.Longitude;
            r.Lat2 = p2.Latitude;
            r.Long2 = p2.Longitude;
        };
        gate(m.SplitInfo.StartFinish, 0.5 * lap);
        for (int i = 1; i <= Splits; ++i)
            gate(m.SplitInfo.Splits[size_t(i)], (0.5 + i / double(Splits + 1)) * lap);
        for (int slot : {0, 1}) {
            for (int id : {ChSatellites, ChTime, ChLatitude, ChLongitude, ChSpeed, ChHeading})
                m.SetChannelSampleCount(id, slot, Samples);
            for (int i = 0; i < Samples; ++i) {
                const TPosition p = CircleAt(i / Rate, scale);
                m.SetChannelValue(ChSatellites, slot, i, 9);
                m.SetChannelValue(ChTime, slot, i, Hms(36000 + i / Rate));
                m.SetChannelValue(ChLatitude, slot, i, p.Latitude);
                m.SetChannelValue(ChLongitude, slot, i, p.Longitude);
                m.SetChannelValue(ChSpeed, slot, i, Speed * 3.6);
                m.SetChannelValue(ChHeading, slot, i, 90);
            }
            m.FileData.SetFileName(slot, QStringLiteral("hour.kvo"));
            m.FileData.SetSampleCount(slot, Samples);
            m.FileData.SetLogRate(slot, Rate);
        }
        return s;
    }();
    return setup;
}

void BM_TimingStep(benchmark::State &state)
{
    TSetup &c = Circuit();
    std::vector<TLapSample> samples(Samples);
    for (int i = 0; i < Samples; ++i)
        samples[size_t(i)] = FileSample(*c.Model, i);
    TLapTimer timer;
    TLapTimesTable table;
    table.Reset(Splits);
    const QDateTime now = QDateTime::currentDateTime();
    size_t i = 0;
    for (auto _ : state) {
        timer.PushSample(samples[i]);
        timer.UpdateTimes(*c.Model, *c.Maths, table, Rate, now);
        if (++i == samples.size()) {
            i = 0;
            timer = TLapTimer();
            table.Reset(Splits);
        }
    }
    state.counters["laps"] = timer.LapCount;
}
BENCHMARK(BM_TimingStep)->Unit(benchmark::kNanosecond)->UseRealTime();

void BM_QuickScan(benchmark::State &state)
{
    TSetup &c = Circuit();
    int laps = 0;
    for (auto _ : state) {
        TLapTimingSession session(*c.Model, *c.Maths);
        session.ReplaySpeed = 0;
        session.StartReplay();
        laps = session.Table.ColumnCount() - 1;
    }
    state.counters["samples/s"] =
        benchmark::Counter(double(Samples) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["laps"] = laps;
}
BENCHMARK(BM_QuickScan)->Name("BM_QuickScanFirstRun")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuickScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareLoop(benchmark::State &state)
{
    TSetup &c = Circuit();
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < Samples; ++i) {
            for (int id : {ChSatellites, ChTime, ChLatitude, ChLongitude, ChHeading})
                sum += c.Model->GetChannelValue(id, 0, i);
            sum += c.Model->GetChannelValue(ChTime, 1, i) + c.Model->GetChannelValue(ChSpeed, 1, i);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
