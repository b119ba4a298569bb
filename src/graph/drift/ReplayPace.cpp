#include "graph/drift/ReplayPace.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TReplayPace::Start(double logRate, int factor, int64_t nowMs, int fromSample)
{
    FRate = logRate > 0.0 && std::isfinite(logRate) ? logRate : 10.0;
    FFactor = std::max(1, factor);
    FStartMs = nowMs;
    FStartSample = std::max(0, fromSample);
}

void TReplayPace::SetFactor(int factor, int64_t nowMs)
{
    Start(FRate, factor, nowMs, SampleDue(nowMs));
}

int TReplayPace::SampleDue(int64_t nowMs) const
{
    const double elapsed = double(std::max<int64_t>(0, nowMs - FStartMs)) / 1000.0;
    // A hair over the exact product, so a tick that lands on a sample's time shows it.
    const double due = FStartSample + std::floor(elapsed * FRate * FFactor + 1e-9);
    return int(std::min(due, double(std::numeric_limits<int>::max())));
}
