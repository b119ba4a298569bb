#include "core/numeric/SampleSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

void SmoothSamples(const double *samples, long long count, int width, long long first,
                   long long last, double *out)
{
    if (count <= 0 || first > last)
        return;
    const long long w = std::max(0, width);
    if (w == 0) {
        // A sum that takes a sample in and out again is not always that sample.
        std::copy(samples + first, samples + last + 1, out + first);
        return;
    }
    const auto at = [&](long long j) { return samples[std::clamp(j, 0LL, count - 1)]; };
    const long long span = 2 * w + 1;
    // The window's finite samples are summed; the others are counted, so a NaN or an infinity
    // decides only the windows that hold it and never stays in the sum after it has left.
    double sum = 0.0, size = 0.0; // size: the sum of the magnitudes
    long long nans = 0, above = 0, below = 0;
    const auto take = [&](double v, int sign) {
        if (std::isnan(v)) {
            nans += sign;
        } else if (std::isinf(v)) {
            (v > 0 ? above : below) += sign;
        } else {
            sum += sign * v;
            size += sign * std::fabs(v);
        }
    };
    const auto restart = [&](long long i) {
        sum = size = 0.0;
        nans = above = below = 0;
        for (long long j = i - w; j <= i + w; ++j)
            take(at(j), 1);
    };
    // A sample far larger than the rest of its window leaves its rounding in the sum when it
    // goes (1e17 + 0.3 - 1e17 is 0): the sum then starts afresh. Samples of like size never
    // cause that, so the pass stays linear.
    constexpr double Dwarfs = 1024.0;
    restart(first);
    for (long long i = first; i <= last; ++i) {
        if (i > first) {
            take(at(i + w), 1);
            const double leaving = at(i - w - 1);
            take(leaving, -1);
            if (std::fabs(leaving) > Dwarfs * size && std::isfinite(leaving))
                restart(i);
        }
        if (nans > 0 || (above > 0 && below > 0))
            out[i] = std::numeric_limits<double>::quiet_NaN();
        else if (above > 0)
            out[i] = std::numeric_limits<double>::infinity();
        else if (below > 0)
            out[i] = -std::numeric_limits<double>::infinity();
        else
            out[i] = sum / static_cast<double>(span);
    }
}

namespace
{
// The turns of 360 degrees a heading `to` lies from `from` when the step is taken the short way
// round: -1 for 358 to 2, 1 for 2 to 358, 0 for a step of 180 or less.
double TurnsThroughNorth(double from, double to)
{
    if (to - from > 180.0)
        return -1.0;
    if (from - to > 180.0)
        return 1.0;
    return 0.0;
}

// A heading from samples carried round north, back within [0, 360). A mean that is north up to
// its rounding (360 * k less a trace) is north, not a 360 that the grid would show.
double OnTheCircle(double degrees)
{
    double h = std::fmod(degrees, 360.0);
    if (h < 0.0)
        h += 360.0;
    constexpr double Trace = 1e-9;
    return h >= 360.0 - Trace ? 0.0 : h;
}
} // namespace

void SmoothHeadings(const double *samples, long long count, int width, long long first,
                    long long last, double *out)
{
    SmoothSamples(samples, count, width, first, last, out);
    const long long w = std::max(0, width);
    if (count <= 0 || first > last || w == 0)
        return;
    // crossed[j]: the steps through north among samples 0..j; carried[j]: sample j with 360 for
    // each of them, so that a window's plain mean is its mean the short way round.
    std::vector<long long> crossed(static_cast<size_t>(count));
    std::vector<double> carried(static_cast<size_t>(count));
    long long steps = 0;
    double turns = 0.0, previous = std::numeric_limits<double>::quiet_NaN();
    for (long long j = 0; j < count; ++j) {
        const double v = samples[j];
        if (std::isfinite(v)) {
            if (std::isfinite(previous)) {
                const double t = TurnsThroughNorth(previous, v);
                turns += t;
                steps += t != 0.0 ? 1 : 0;
            }
            previous = v;
        }
        crossed[static_cast<size_t>(j)] = steps;
        carried[static_cast<size_t>(j)] = v + 360.0 * turns;
    }
    if (steps == 0)
        return;
    std::vector<double> around(static_cast<size_t>(count));
    SmoothSamples(carried.data(), count, width, first, last, around.data());
    for (long long i = first; i <= last; ++i) {
        const auto a = static_cast<size_t>(std::clamp(i - w, 0LL, count - 1));
        const auto b = static_cast<size_t>(std::clamp(i + w, 0LL, count - 1));
        // Only a window that holds a step through north changes: the others keep their mean.
        if (crossed[b] != crossed[a] && std::isfinite(around[static_cast<size_t>(i)]))
            out[i] = OnTheCircle(around[static_cast<size_t>(i)]);
    }
}

double HeadingStep(double from, double to)
{
    return std::remainder(to - from, 360.0);
}

double MeanHeading(const double *samples, long long count)
{
    double sum = 0.0, carriedSum = 0.0, turns = 0.0;
    double previous = std::numeric_limits<double>::quiet_NaN();
    long long n = 0;
    bool crossed = false;
    for (long long j = 0; j < count; ++j) {
        const double v = samples[j];
        if (std::isnan(v))
            continue;
        if (std::isfinite(v) && std::isfinite(previous)) {
            const double t = TurnsThroughNorth(previous, v);
            turns += t;
            crossed = crossed || t != 0.0;
        }
        previous = v;
        sum += v;
        carriedSum += v + 360.0 * turns;
        ++n;
    }
    if (n == 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (!crossed || !std::isfinite(carriedSum))
        return sum / static_cast<double>(n);
    return OnTheCircle(carriedSum / static_cast<double>(n));
}

double CentreLineDeviationStep(double previousMetres, double headingDegrees, double speedKmh,
                               double deviationHeading, double logRate)
{
    constexpr double radiansPerDegree = std::numbers::pi / 180.0;
    constexpr double kmhPerMps = 3.6;
    if (!(logRate > 0.0))
        return std::numeric_limits<double>::quiet_NaN();
    const double angle = (deviationHeading - headingDegrees) * radiansPerDegree;
    const double step = speedKmh / kmhPerMps / logRate; // metres in one sample period
    return previousMetres + std::sin(angle) * step;
}
