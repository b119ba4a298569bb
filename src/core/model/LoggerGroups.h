#pragma once
// Loggers that several parts of the program treat alike, by the unit type they report.
#include <cstdint>

// The SX/SL unit types: one group for the set-up, the GPS-engine commands and the report
// generator.
bool IsSXSLUnitType(int32_t unitType);
// How many of the fastest rates (20 Hz, then 10 Hz) an SX/SL unit cannot reach: its rate lists
// start below them, and the set-up reads a rate code among them as one it cannot show.
int MissingFastRates(int32_t unitType);

// Whether a logger times its trigger event in seconds (otherwise in 1/11570 of a sample): one
// answer for the report generator, the live displays and the saved files.
bool EventTimeInSeconds(int loggerFamily, int32_t unitType);
// Seconds from a trigger edge to the sample stamped `eventTime` at `rate` Hz: the step less the
// stamp in seconds, or the share of the step the 1/11570 counts leave.
double TriggerLagSeconds(double eventTime, double rate, bool inSeconds);
