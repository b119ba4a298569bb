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
    const auto at = [&](long long j) { return samples[std::clamp(j, 0LL, count - 1)]; };
    const double span = static_cast<double>(2 * w + 1);
    double sum = 0.0;
    for (long long j = first - w; j <= first + w; ++j)
        sum += at(j);
    for (long long i = first; i <= last; ++i) {
        out[i] = sum / span;
        sum += at(i + w + 1) - at(i - w);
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
