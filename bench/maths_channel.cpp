// Generating one maths channel over an hour at 100 Hz (360,000 samples) with a ten-term
// formula, the whole command path after the user's OK: the new extra channel made, every sample
// evaluated in the chunks the window runs between event-loop turns, the main run given the
// samples. The anchor is the same formula written out in C++ over the same arrays: the bare
// limit of the arithmetic and memory traffic.
#include <benchmark/benchmark.h>

#include "core/model/GlobalVariables.h"
#include "core/numeric/CalcExpress.h"
#include "graph/analysis/MathsChannel.h"

#include <cmath>
#include <memory>

namespace
{
constexpr int kSamples = 360000;
// The letters map to the anchor's arrays: C speed, D heading, E height, F vertical velocity, I/J/K
// channels 102/103/104, M channel 106, L channel 107 and YA the CAN channel 301.
const QString kFormula = QStringLiteral("C*2 + D/3 - E + F*F + I - J*4 + K/2 + L + M*0.5 - YA");

// Fills standard channels in slots 0 and 1, channels 102 to 107 in slot 0 and CAN channel 301,
// then leaves one extra channel declared for the generator to follow.
std::unique_ptr<TGlobalVariables> HourRun()
{
    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    auto model = std::make_unique<TGlobalVariables>(setup);
    TStandardChannel &s = model->StandardChannel;
    std::vector<double> speed(kSamples), heading(kSamples), height(kSamples);
    std::vector<float> vz(kSamples), lon(kSamples), lat(kSamples), ya(kSamples);
    std::vector<double> relHeight(kSamples), time(kSamples), distance(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        speed[i] = 50 + std::sin(i * 0.001) * 30;
        heading[i] = i % 360;
        height[i] = 100 + (i % 50);
        vz[i] = float((i % 7) * 0.1);
        relHeight[i] = (i % 50) * 0.5;
        lon[i] = float(std::sin(i * 0.01) * 0.5);
        lat[i] = float(std::cos(i * 0.01) * 0.5);
        time[i] = i * 0.01;
        distance[i] = i * 0.14;
        ya[i] = float(i % 100);
    }
    for (int slot : {0, 1}) {
        s.Speed.Values[size_t(slot)] = speed;
        s.Heading.Values[size_t(slot)] = heading;
        s.Height.Values[size_t(slot)] = height;
        s.VerticalVelocity.Values[size_t(slot)] = vz;
        model->SetChannelSampleCount(102, slot, kSamples);
        model->SetChannelSampleCount(103, slot, kSamples);
        model->SetChannelSampleCount(104, slot, kSamples);
        model->SetChannelSampleCount(106, slot, kSamples);
        model->SetChannelSampleCount(107, slot, kSamples);
        model->FileData.SetSampleCount(slot, kSamples);
        model->FileData.SetLogRate(slot, 100.0);
    }
    for (int i = 0; i < kSamples; ++i) {
        model->SetChannelValue(102, 0, i, relHeight[i]);
        model->SetChannelValue(103, 0, i, lon[i]);
        model->SetChannelValue(104, 0, i, lat[i]);
        model->SetChannelValue(106, 0, i, distance[i]);
        model->SetChannelValue(107, 0, i, time[i]);
    }
    model->FileData.SetExtraChannelCount(1);
    model->CANChannel(301)->Values[0] = ya;
    return model;
}
} // namespace

static void BM_GenerateMathsChannelHour(benchmark::State &state)
{
    const std::unique_ptr<TGlobalVariables> model = HourRun();
    TCalcExpress evaluator;
    for (auto _ : state) {
        // The formula is parsed inside the timed loop, so parsing counts towards each hour.
        TMathsChannelGenerator generator(*model, ParseMathsFormula(kFormula, evaluator, '.'), false,
                                         evaluator);
        // A refusal would make every later iteration meaningless, so the run stops at the first
        // one.
        if (generator.Begin() != TMathsGenerationError::None) {
            state.SkipWithError("generation refused");
            return;
        }
        // The window's chunk between two turns of the event loop.
        while (!generator.Step(65536)) {
        }
        generator.Finish(QStringLiteral("bench"), QString());
        // Reading the last generated sample keeps the whole generation observable to the
        // optimiser.
        benchmark::DoNotOptimize(model->CANChannel(302)->GetValue(0, kSamples - 1));
        // The channel's removal and the count reset are untimed; they return the model to
        // HourRun's state so each iteration creates channel 302 afresh.
        state.PauseTiming();
        generator.Remove();
        model->CANChannel(302)->SetSampleCount(1, 0);
        model->FileData.SetExtraChannelCount(1);
        state.ResumeTiming();
    }
    // kIsRate divides iterations × 360,000 by the elapsed time, giving samples per second.
    state.counters["samples_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kSamples, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GenerateMathsChannelHour)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SameFormulaInCpp(benchmark::State &state)
{
    const std::unique_ptr<TGlobalVariables> model = HourRun();
    const TStandardChannel &s = model->StandardChannel;
    const auto &c = s.Speed.Values[0].Vector();
    const auto &d = s.Heading.Values[0].Vector();
    const auto &e = s.Height.Values[0].Vector();
    const auto &f = s.VerticalVelocity.Values[0].Vector();
    // Five values per sample, interleaved, gathered once outside the timing loop so the anchor
    // times only the arithmetic.
    std::vector<double> ij(kSamples * 5);
    for (int i = 0; i < kSamples; ++i)
        for (int k = 0; k < 5; ++k)
            ij[size_t(i) * 5 + size_t(k)] = model->GetChannelValue(102 + (k == 3   ? 4
                                                                          : k == 4 ? 5
                                                                                   : k),
                                                                   0, i);
    const auto &ya = model->CANChannel(301)->Values[0].Vector();
    std::vector<float> out(kSamples);
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i) {
            // v[0..4] hold channels 102, 103, 104, 106 and 107 of sample i.
            const double *v = &ij[size_t(i) * 5];
            // The same ten terms in the formula's order; v[4] is L and v[3] is M. Each result
            // narrows to float.
            out[size_t(i)] = float(c[i] * 2 + d[i] / 3 - e[i] + f[i] * f[i] + v[0] - v[1] * 4 +
                                   v[2] / 2 + v[4] + v[3] * 0.5 - ya[i]);
        }
        // Keeps the output buffer live so the loop is not dropped.
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["samples_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kSamples, benchmark::Counter::kIsRate);
}
// Real time matches the generator's benchmark, so the two rates compare directly.
BENCHMARK(BM_SameFormulaInCpp)->Unit(benchmark::kMillisecond)->UseRealTime();
