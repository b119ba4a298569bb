/*
 * Keeps each trace's points in a fixed-size ring, runs every value through SmoothStep with its
 * channel's period, and widens the vertical axis as values arrive. BeginStep sets the shared x
 * once per message, before that message's Plot calls, so both feeds land on one time axis.
 * SetMaxSamples and SetSmoothLevel restart every trace, because the ring size and the running sums
 * depend on them.
 */
#include "live/LiveTraces.h"

#include "live/LiveChannels.h"
#include "live/LiveWindowBehaviour.h"

#include <algorithm>
#include <array>
#include <cmath>

uint32_t TraceColour(int i)
{
    // red, blue, lime, fuchsia, aqua, navy, medium grey, teal, olive, maroon, green, purple,
    // sky blue, black, grey, silver
    static constexpr std::array<uint32_t, 16> kColours{
        0x0000FF, 0xFF0000, 0x00FF00, 0xFF00FF, 0xFFFF00, 0x800000, 0xA4A0A0, 0x808000,
        0x008080, 0x000080, 0x008000, 0x800080, 0xF0CAA6, 0x000000, 0x808080, 0xC0C0C0};
    const int n = int(kColours.size());
    // Adding n before the second modulo keeps negative indices in range: i = -1 gives ((-1 % 16) +
    // 16) % 16 = 15, the last colour.
    return kColours[size_t(((i % n) + n) % n)];
}

void TLiveTraces::ClearTrace(int i)
{
    if (i < 0 || i >= Count())
        return;
    TTrace &t = Traces[size_t(i)];
    t.Sum = 0;
    t.Ring.clear();
    t.Head = 0;
}

void TLiveTraces::ClearAll()
{
    for (int i = 0; i < Count(); ++i)
        ClearTrace(i);
    FStep = -1;
    FFeedStep[FeedLive] = FFeedStep[FeedReport] = -1;
    XMin = 0;
    XMax = MaxSamples;
}

void TLiveTraces::SetOwn(int channel, const QString &title)
{
    Traces[0].Channel = channel;
    Traces[0].Title = title;
}

int TLiveTraces::Add(int channel, const QString &title)
{
    TTrace t;
    t.Channel = channel;
    t.Title = title;
    Traces.push_back(std::move(t));
    return Count() - 1;
}

void TLiveTraces::RemoveAdded()
{
    // The constructor creates trace 0 and this keeps it, so Count() stays at least 1.
    Traces.resize(1);
}

void TLiveTraces::SetMaxSamples(int samples)
{
    if (samples > 0)
        MaxSamples = samples;
    ClearAll();
}

void TLiveTraces::SetSmoothLevel(int level)
{
    SmoothLevel = level;
    ClearAll();
}

double TLiveTraces::BeginStep(TFeed feed)
{
    // Example: live is at step 5 and report last plotted at 3, so report joins step 5 without
    // advancing; the next live message then opens step 6.
    if (FStep < 0 || FFeedStep[feed] == FStep) {
        ++FStep;
        // Shifting both edges by one keeps the visible width at MaxSamples while the newest step
        // stays at the right edge.
        if (FStep > XMax) {
            XMin += 1;
            XMax += 1;
        }
    }
    FFeedStep[feed] = FStep;
    return double(FStep);
}

std::optional<double> TLiveTraces::Plot(int i, double v)
{
    if (i < 0 || i >= Count())
        return std::nullopt;
    TTrace &t = Traces[size_t(i)];
    const std::optional<double> smoothed =
        SmoothStep(t.Sum, SmoothLevel, v, SmoothingPeriod(t.Channel));
    if (!smoothed)
        return std::nullopt;
    v = *smoothed;
    // Clamping to 0 keeps x valid if Plot comes before any BeginStep.
    const TPoint p{double(std::max<int64_t>(FStep, 0)), v};
    // Steps XMin..XMax inclusive are MaxSamples + 1 points.
    const size_t capacity = size_t(MaxSamples) + 1;
    // MaxSamples only changes through SetMaxSamples, which empties the ring.
    if (t.Ring.size() < capacity)
        t.Ring.push_back(p);
    else {
        // This overwrites the oldest point, and Head then moves to the next-oldest.
        t.Ring[t.Head] = p;
        t.Head = (t.Head + 1) % capacity;
    }
    if (FirstValue) {
        FirstValue = false;
        // The first value opens a band of 10% either side; for v = 0 that band is empty until
        // auto-range widens it.
        YMin = v - 0.1 * std::fabs(v);
        YMax = v + 0.1 * std::fabs(v);
    }
    if (AutoRange) {
        // The bound moves 1% of the span past the value: with YMin 0 and YMax 40, v = 50 gives
        // YMax 50.5.
        if (v >= YMax)
            YMax = v + (v - YMin) / 100;
        if (v <= YMin)
            YMin = v - (YMax - v) / 100;
    }
    return v;
}

std::vector<TLiveTraces::TPoint> TLiveTraces::Points(int i) const
{
    std::vector<TPoint> out;
    if (i < 0 || i >= Count())
        return out;
    const TTrace &t = Traces[size_t(i)];
    out.reserve(t.Ring.size());
    if (t.Head == 0 || t.Ring.size() <= t.Head) {
        out = t.Ring;
        return out;
    }
    // Oldest first: the points from Head to the end, then the points before Head.
    out.insert(out.end(), t.Ring.begin() + qsizetype(t.Head), t.Ring.end());
    out.insert(out.end(), t.Ring.begin(), t.Ring.begin() + qsizetype(t.Head));
    return out;
}
