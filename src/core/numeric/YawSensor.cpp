/*
 * Turns raw sensor counts into yaw rate and lateral g: each count is truncated, folded into signed
 * 16-bit range, then scaled and clamped.
 */
#include "core/numeric/YawSensor.h"

#include <algorithm>
#include <cmath>

namespace
{
double SignedCount(double count)
{
    double c = std::trunc(count);
    if (c > 32767)
        c -= 65536;
    return c;
}
} // namespace

double RawYawDegrees(double count)
{
    return std::clamp(SignedCount(count) / 500.0 * 100.0, -100.0, 100.0);
}

double RawLatAccG(double count)
{
    return std::clamp(SignedCount(count) / 500.0 * -2.0, -2.0, 2.0);
}
