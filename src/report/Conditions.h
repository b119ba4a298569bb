#pragma once
// The start, line and end decisions of the report engine as small pure functions over the
// speeds of the processed and the previous sample and the trend flags. The engine gathers the
// inputs from its ring and state; these only decide, so each can be tested on its own.
#include <cstdint>
#include <optional>
#include <utility>

struct TTestConditions;

// The speeds of one engine step, chosen speed unit.
struct TSpeedStep {
    double Current = 0.0;
    double Previous = 0.0;
    bool Rising = false;
    bool Falling = false;
};

// Equal within max(min(|a|,|b|) * 1e-12, 1e-12).
bool NearlyEqual(double a, double b);
inline bool NearlyZero(double a)
{
    return NearlyEqual(a, 0.0);
}

// The speed-trend flags. `ahead`, `back2`, `back10` and `back50` are the speeds 10 samples
// ahead and 2, 10 and 50 behind; `index` the raw ring index.
struct TTrendInput {
    double Current = 0.0;
    double Ahead = 0.0;
    double Back2 = 0.0;
    double Back10 = 0.0;
    double Back50 = 0.0;
    double Rate = 20.0;
    uint8_t Index = 0;
};
std::pair<bool, bool> SpeedTrend(const TTrendInput &in); // {rising, falling}

// A speed start at threshold s. `firstSample` is the very first sample of a run (it is its own
// predecessor); `standstill` the speed above which the vehicle moves.
bool SpeedStartCrossed(const TTestConditions &c, const TSpeedStep &step, double s,
                       bool seenAboveStart, bool firstSample, double standstill);

// A brake-trigger start at threshold s on a rising trigger edge.
bool TriggerStartAccepted(const TTestConditions &c, const TSpeedStep &step, bool risingEdge,
                          double s);

// The end speed s is reached. `count` samples since the start sample; with `store` the minimum
// counts apply (half a second for a crossing, one and a half seconds for coming to rest below
// 0.8 km/h, and for any end at rest of a test that has not moved) and `seenAbove` is updated;
// otherwise it is only read. `restSpeed` is 0.8 km/h in the chosen unit; `topSpeed` the highest
// speed since the start.
bool EndSpeedReached(const TTestConditions &c, const TSpeedStep &step, int count, bool store,
                     double s, double rate, bool &seenAbove, double restSpeed, double topSpeed);

// Time end: the run's clock `now` against the test's start `startTime` plus EndTime, with the
// end direction flags.
bool EndTimeReached(const TTestConditions &c, const TSpeedStep &step, double now, double startTime);

// End of acceleration: counts samples of steady deceleration (slow acceleration below -0.1 g);
// true when the count reaches the logger's log rate.
bool EndOfAccelerationStep(int &slowDecelCount, double slowLongAcc, double loggerRate);

// The trigger window [from, below) when either bound is set; true when the speed lies in it or
// no window is set.
bool InTriggerWindow(double speed, double from, double below);

// Mean fully developed deceleration, m/s², from two reference speeds (km/h) and the distances
// (m) at which they were crossed; a speed not crossed yet, or both crossed at one place, gives
// no value.
bool ComputeMFDD(double speed1Kmh, double speed2Kmh, std::optional<double> distance1,
                 std::optional<double> distance2, double &mfdd);

// Reference speeds (km/h) from the definition for a start speed given in km/h, the lower one
// raised to the standstill speed. `speedToKmh` converts a definition speed.
std::pair<double, double> MFDDReferenceSpeeds(const TTestConditions &c, double startKmh,
                                              double fixedStartKmh, double fixedEndKmh);

// Speed-step lines from a start: {next up, next down}.
std::pair<double, double> SpeedLinesFromSpeedStart(const TTestConditions &c);
std::pair<double, double> SpeedLinesFromSample(const TTestConditions &c, double speed);

// Rounds to the nearest multiple of 10, halves to the even multiple.
double RoundToTen(double speed);

// The brake trigger is bit 0x40 of the status (satellites byte plus trigger).
bool TriggerBit(double status);
// The satellite count of the status: the byte without the trigger (0x40) and top (0x80) bits.
double SatelliteCount(double status);
