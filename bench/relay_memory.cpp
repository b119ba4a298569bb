// The relay's sending side with a peer that accepts and then reads nothing, for an hour of a
// 100 Hz logger: what the sender holds for it (its queue and the socket's buffer) and how far
// the process's resident memory grows. The anchor is what an unbounded sender would hold by
// the end: every packet of the hour (360,000 x 19 bytes). The kernel's socket buffers fill
// first and are not the program's memory.
#include <benchmark/benchmark.h>

#include "BenchApp.h"
#include "../tests/live/StalledPeer.h"

namespace
{

void BM_StalledPeerHourAt100Hz(benchmark::State &state)
{
    bench::App();
    constexpr int Packets = 3600 * 100;
    for (auto _ : state) {
        const TStalledPeerRun run = RunStalledPeer(Packets);
        if (!run.Connected) {
            state.SkipWithError("no connection over loopback");
            return;
        }
        state.counters["held_max_bytes"] = double(run.MostQueued);
        state.counters["rss_growth_kb"] = double(run.ResidentGrowth) / 1024.0;
        state.counters["dropped"] = double(run.Dropped);
        state.counters["anchor_unbounded_kb"] = double(Packets) * RelayPacketSize / 1024.0;
    }
}

} // namespace

BENCHMARK(BM_StalledPeerHourAt100Hz)->Unit(benchmark::kMillisecond)->Iterations(1);
