/*
 * Sorts unit types into the SX/SL group, counts the fast rates each one lacks, and chooses how its
 * trigger event is timed. From that choice it turns an event stamp into seconds of lag.
 */
#include "core/model/LoggerGroups.h"

bool IsSXSLUnitType(int32_t unitType)
{
    switch (unitType) {
    case 36:
    case 39:
    case 41:
    case 48:
    case 50:
    case 58:
    case 62:
        return true;
    default:
        return false;
    }
}

int MissingFastRates(int32_t unitType)
{
    return unitType == 48 ? 1 : unitType == 62 ? 2 : 0;
}

bool EventTimeInSeconds(int loggerFamily, int32_t unitType)
{
    return IsSXSLUnitType(unitType) || loggerFamily == 1;
}

double TriggerLagSeconds(double eventTime, double rate, bool inSeconds)
{
    // For example, a stamp of 5785 counts at 10 Hz gives (11570 - 5785) / 11570 / 10 = 0.05 s.
    return inSeconds ? 1.0 / rate - eventTime : (11570.0 - eventTime) / 11570.0 / rate;
}
