/*
 * Turns the speeds of one engine step, the trend flags and the test definition into yes-or-no
 * start, line and end decisions, plus the few figures those decisions need (MFDD, reference
 * speeds, line speeds, status bits). Nothing is kept between calls except through reference
 * parameters: EndSpeedReached writes `seenAbove` only when `store` is set, and
 * EndOfAccelerationStep carries its counter in `slowDecelCount`, so the caller must hand back the
 * same variable on each sample. NearlyEqual and NearlyZero settle every comparison against a zero
 * threshold or an end time.
 */
#include "report/Conditions.h"

#include "report/TestConditions.h"

#include <algorithm>
#include <cmath>

namespace
{
// The floor for the lower MFDD reference speed: a percentage of a slow start never asks for a
// crossing below this.
constexpr double kConditionStandstillKmh = 0.27 * 1.852; // 0.50004 km/h
}

bool NearlyEqual(double a, double b)
{
    // Relative tolerance with an absolute floor: for 1000 and 1000+1e-10 the tolerance is 1e-9, so
    // they count as equal; against 0 the tolerance is 1e-12, so NearlyZero(1e-13) is true.
    const double tolerance = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= tolerance;
}

std::pair<bool, bool> SpeedTrend(const TTrendInput &in)
{
    bool rising = false;
    bool falling = false;
    const double v = in.Current;
    // At 20 Hz or slower the look-back uses fewer samples, as each sample covers more time.
    const bool slowRate = in.Rate <= 20.0;
    if (v < 5.0) {
        const double back = slowRate ? in.Back2 : in.Back10;
        falling = v - back <= -0.36;
        // Below 5 the rise is judged from the sample ten ahead, not from the past.
        rising = in.Ahead - v >= 0.25;
    } else {
        const double back = slowRate ? in.Back10 : in.Back50;
        falling = v - back <= -0.5;
        rising = v - back >= 0.25;
        // In the first ten ring positions, a speed flat against the past counts as falling when
        // the speed ten samples ahead is at least 0.36 lower.
        if (in.Index < 10 && !rising && !falling)
            falling = v - in.Ahead >= 0.36;
    }
    return {rising, falling};
}

bool SpeedStartCrossed(const TTestConditions &c, const TSpeedStep &step, double s,
                       bool seenAboveStart, bool firstSample, double standstill)
{
    const double v = step.Current;
    const double p = step.Previous;
    // With neither direction ticked, any crossing starts the test, but only on the side facing the
    // end speed: upward when the start speed is at or below it, downward when above it.
    const bool either = !c.StartIncreasing && !c.StartDecreasing;
    if (!NearlyZero(s)) {
        if (v > s && p <= s && step.Rising && c.StartIncreasing)
            return true;
        if (v < s && step.Falling && c.StartDecreasing && seenAboveStart)
            return true;
        if (v > s && p <= s && either && (s <= c.EndSpeed || !c.EndSpeedOn))
            return true;
        if (v < s && p >= s && either && (s > c.EndSpeed || !c.EndSpeedOn))
            return true;
        return false;
    }
    // A threshold that is nearly zero but not exactly 0 never starts a test.
    if (s != 0.0)
        return false;
    // An exact 0 start fires on leaving standstill, or on a first sample that is already moving.
    if (v >= standstill && p < standstill)
        return true;
    return v >= standstill && firstSample;
}

bool InTriggerWindow(double speed, double from, double below)
{
    // Both bounds at 0 mean no window is set.
    if (below == 0.0 && from == 0.0)
        return true;
    return from <= speed && speed < below;
}

bool TriggerStartAccepted(const TTestConditions &c, const TSpeedStep &step, bool risingEdge,
                          double s)
{
    if (!risingEdge)
        return false;
    if (c.StartSpeedOn && step.Current < s)
        return false;
    const bool accepted = (step.Rising && c.StartIncreasing) ||
                          (step.Falling && c.StartDecreasing) ||
                          (!c.StartIncreasing && !c.StartDecreasing) || !c.StartSpeedOn;
    return accepted &&
           InTriggerWindow(step.Current, c.StartTriggerSpeedFrom, c.StartTriggerSpeedBelow);
}

bool EndSpeedReached(const TTestConditions &c, const TSpeedStep &step, int count, bool store,
                     double s, double rate, bool &seenAbove, double restSpeed, double topSpeed)
{
    const double v = step.Current;
    const double p = step.Previous;
    bool result = false;
    bool above = seenAbove;
    bool reachedFromAbove = false;
    // `above` records that the end speed was reached or passed; an end from above is only accepted
    // once that has happened.
    if (v >= s) {
        above = true;
        result = step.Rising && c.EndIncreasing;
    }
    if (v <= s && above && ((step.Falling && c.EndDecreasing) || NearlyZero(s))) {
        result = true;
        reachedFromAbove = true;
    }
    // At 20 Hz m1 is 10: an upward crossing needs more than 10 samples, a downward one at least
    // 10.
    const int m1 = store ? static_cast<int>(std::trunc(0.5 * rate)) : 0;
    if (!c.EndIncreasing && !c.EndDecreasing) {
        if ((p < s && s <= v && count > m1) || (v <= s && s < p && count >= m1))
            result = true;
    }
    const int m2 = store ? static_cast<int>(std::trunc(1.5 * rate)) : 0;
    // A 0 end also ends on dropping through the rest speed, after 1.5 s (30 samples at 20 Hz).
    if (s == 0.0 && v <= restSpeed && restSpeed < p && count > m2)
        result = true;
    // A test that has not moved since its start (a trigger pressed at standstill) is not at rest
    // at once: it waits as long as the crossing of 0.8 km/h does. A stop that did move ends on
    // its first sample at 0, however short; a wait would write the wait's time as the stop's
    // and add any roll inside it. The memory of having been above stays for a later sample.
    if (result && NearlyZero(s) && count <= m2 && topSpeed <= restSpeed) {
        if (store)
            seenAbove = above;
        return false;
    }
    // An end reached from above clears the memory, so a later end must first go above again.
    if (reachedFromAbove && result)
        above = false;
    if (store)
        seenAbove = above;
    return result;
}

bool EndTimeReached(const TTestConditions &c, const TSpeedStep &step, double now, double startTime)
{
    // The clock readings are compared, not their difference: hours into a run the difference
    // of two readings carries a rounding error far above the tolerance for a time of seconds,
    // and a whole number of samples could end a sample late.
    const double end = startTime + c.EndTime;
    if (!(now > end || NearlyEqual(now, end)))
        return false;
    return (step.Rising && c.EndIncreasing) || (step.Falling && c.EndDecreasing) ||
           (!c.EndIncreasing && !c.EndDecreasing);
}

bool EndOfAccelerationStep(int &slowDecelCount, double slowLongAcc, double loggerRate)
{
    if (slowLongAcc < -0.1)
        ++slowDecelCount;
    else
        slowDecelCount = 0;
    // The `> 0` check stops a rate below 1, which truncates to 0, from ending with no decelerating
    // sample.
    return slowDecelCount >= static_cast<int>(loggerRate) && slowDecelCount > 0;
}

bool ComputeMFDD(double speed1Kmh, double speed2Kmh, std::optional<double> distance1,
                 std::optional<double> distance2, double &mfdd)
{
    // Equal distances would divide by zero.
    if (!distance1 || !distance2 || *distance2 == *distance1)
        return false;
    // 25.92 is 2 × 3.6², turning km²/h² into m²/s² and halving: 80 to 10 km/h over 25 m gives 6300
    // / 648 = 9.72 m/s².
    mfdd = (speed1Kmh * speed1Kmh - speed2Kmh * speed2Kmh) / (25.92 * (*distance2 - *distance1));
    return true;
}

std::pair<double, double> MFDDReferenceSpeeds(const TTestConditions &c, double startKmh,
                                              double fixedStartKmh, double fixedEndKmh)
{
    double first = 0.0;
    double second = 0.0;
    // A fixed start speed of 0 selects percentages of the actual start: 100 km/h at 80% and 10%
    // gives 80 and 10.
    if (c.MFDDStartSpeed == 0.0) {
        first = startKmh * c.MFDDStartPercent / 100.0;
        second = startKmh * c.MFDDEndPercent / 100.0;
    } else {
        first = fixedStartKmh;
        second = fixedEndKmh;
    }
    if (second < kConditionStandstillKmh)
        second = kConditionStandstillKmh;
    return {first, second};
}

std::pair<double, double> SpeedLinesFromSpeedStart(const TTestConditions &c)
{
    if (c.LineSpeedStep == 0.0)
        return {0.0, 0.0};
    const double up = c.StartSpeed + c.LineSpeedStep + c.LineSpeedOffset;
    const double down = std::max(0.0, c.StartSpeed - c.LineSpeedStep + c.LineSpeedOffset);
    return {up, down};
}

std::pair<double, double> SpeedLinesFromSample(const TTestConditions &c, double speed)
{
    if (c.LineSpeedStep == 0.0)
        return {0.0, 0.0};
    // Speed 47, step 10, offset 0 gives up 50 and down 40; exactly 50 gives 60 and 50.
    const double up =
        std::trunc(speed / c.LineSpeedStep) * c.LineSpeedStep + c.LineSpeedStep + c.LineSpeedOffset;
    return {up, up - c.LineSpeedStep};
}

double RoundToTen(double speed)
{
    return std::nearbyint(speed / 10.0) * 10.0; // default rounding mode: halves to even
}

bool TriggerBit(double status)
{
    return (static_cast<long long>(std::trunc(status)) & 0x40) != 0;
}

double SatelliteCount(double status)
{
    // Status 0x47 (71) gives 7 satellites.
    return static_cast<double>(static_cast<long long>(std::trunc(status)) & ~0xC0LL);
}
