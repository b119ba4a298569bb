#pragma once

// Int() of the output blocks' arithmetic, where the product is often a whole number in exact
// arithmetic (K x scale, divisor x speed, pulses x speed) that the doubles land a few units in
// the last place below: that error must not take one off. The guard is a few last places wide,
// no more: these products also lie truly a few thousandths under a whole number (1457 /m at
// 40 MHz gives 4294945778.998), and those stay below it.
#include <cmath>

namespace SpeedOutputs
{
inline double WholePart(double value)
{
    return std::floor(value + std::fabs(value) * 1e-15);
}
} // namespace SpeedOutputs
