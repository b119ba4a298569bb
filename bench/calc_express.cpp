// A parsed five-term formula evaluated over 1,000,000 samples, the way a maths channel is
// computed over a long run: for each sample the caller copies the channel values into the
// argument array and evaluates. Reports the time per sample (copy included).
#include <benchmark/benchmark.h>

#include "core/numeric/CalcExpress.h"

#include <array>
#include <vector>

static void BM_CalcExpressFiveTerms(benchmark::State &state)
{
    TCalcExpress calc;
    calc.SetVariables({"a", "b", "c", "d", "e"});
    calc.SetFormula("a*1.5 + b/c - sin(d) + e^2 - abs(a-b)");

    constexpr int kSamples = 1000000;
    std::array<std::vector<double>, 5> channels;
    for (auto &channel : channels)
        channel.resize(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        channels[0][i] = i * 0.01;
        channels[1][i] = 50 + (i % 100);
        channels[2][i] = 1 + (i % 7);
        channels[3][i] = (i % 360);
        channels[4][i] = (i % 1000) * 0.001;
    }

    std::array<long double, 5> args{};
    for (auto _ : state) {
        long double sum = 0;
        for (int i = 0; i < kSamples; ++i) {
            for (std::size_t v = 0; v < args.size(); ++v)
                args[v] = channels[v][i];
            sum += calc.Calc(args);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_eval"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSamples,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CalcExpressFiveTerms)->Unit(benchmark::kMillisecond)->UseRealTime();
