#pragma once
// Loggers that several parts of the program treat alike, by the unit type they report.
#include <cstdint>

// The SX/SL unit types: one group for the set-up, the GPS-engine commands and the report
// generator.
bool IsSXSLUnitType(int32_t unitType);
