#pragma once
// The chart's and the map's keyboard zoom, scroll and sample steps as arithmetic on axis
// ranges, so the windows only apply what these answer.
#include "graph/model/GraphModel.h"

#include <optional>

namespace ChartNavigation
{
// Step of a zoom: a hundredth of the span, a twentieth with Shift.
double ZoomStep(const TRange &range, bool shift);
// Both ends move in by one step.
TRange ZoomIn(const TRange &range, bool shift);
// Both ends move out by one step; nullopt (undo the zoom) when the minimum is below the step.
std::optional<TRange> ZoomOut(const TRange &range, bool shift);
// One percent of the span (ten with Shift) left (direction -1) or right (+1); a range that
// would start below 0 starts at 0 with the same span.
TRange Scroll(const TRange &range, int direction, bool shift);
// A range starting below 0 moved to start at 0.
TRange KeepAboveZero(const TRange &range);
double Clamp(double x, const TRange &range);
// The sample `direction` steps (10 with Shift) from `current`, kept in 0..count - 1.
int StepSample(int current, int direction, bool shift, int count);
// The range of a zoom in around a centre: centre plus and minus half the span less a step.
TRange ZoomAround(double centre, const TRange &range, bool shift);
} // namespace ChartNavigation
