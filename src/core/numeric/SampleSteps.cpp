#include "core/numeric/SampleSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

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
