/*
 * Keyboard zoom, scroll and sample stepping as plain arithmetic on axis ranges. Nothing here keeps
 * state: the caller passes the current range or index and applies the one returned.
 */
#include "graph/model/ChartNavigation.h"

#include <algorithm>

namespace ChartNavigation
{
double ZoomStep(const TRange &range, bool shift)
{
    return range.Span() / (shift ? 20.0 : 100.0);
}

TRange ZoomIn(const TRange &range, bool shift)
{
    const double d = ZoomStep(range, shift);
    return {range.Min + d, range.Max - d};
}

std::optional<TRange> ZoomOut(const TRange &range, bool shift)
{
    const double d = ZoomStep(range, shift);
    // With Shift on 1.5..101.5 the span is 100 and the step is 5. Min 1.5 is below 5, so no range
    // is returned rather than one that starts below zero.
    if (range.Min < d)
        return std::nullopt;
    return TRange{range.Min - d, range.Max + d};
}

TRange KeepAboveZero(const TRange &range)
{
    if (range.Min >= 0)
        return range;
    return {0.0, range.Span()};
}

TRange Scroll(const TRange &range, int direction, bool shift)
{
    const double d = range.Span() * (shift ? 0.1 : 0.01) * (direction < 0 ? -1.0 : 1.0);
    // With Shift, 5..105 scrolled left moves by -10 to -5..95, which KeepAboveZero turns into
    // 0..100, keeping the span of 100.
    return KeepAboveZero({range.Min + d, range.Max + d});
}

double Clamp(double x, const TRange &range)
{
    // The ends are ordered first, so a range whose Min is above its Max still clamps.
    return std::clamp(x, std::min(range.Min, range.Max), std::max(range.Min, range.Max));
}

int StepSample(int current, int direction, bool shift, int count)
{
    if (count <= 0)
        return 0;
    const int step = (shift ? 10 : 1) * (direction < 0 ? -1 : 1);
    return std::clamp(current + step, 0, count - 1);
}

TRange ZoomAround(double centre, const TRange &range, bool shift)
{
    const double h = range.Span() / 2 - ZoomStep(range, shift);
    return {centre - h, centre + h};
}
} // namespace ChartNavigation
