#include "link/LogRateSteps.h"

#include <algorithm>

#include "core/model/LoggerType.h"

int32_t TLogRateSteps::Note(int32_t previousTime, int32_t time, TDAXOType &type,
                            int32_t longestRegularStep)
{
    int32_t step = time - previousTime;
    // The time of day starts again at UTC midnight: the step across it is a regular one, and
    // counted as a gap it lost that sample's distance for good.
    constexpr int32_t hundredthsPerDay = 8640000;
    if (step < 0 && step + hundredthsPerDay > 0 && step + hundredthsPerDay <= 100)
        step += hundredthsPerDay;
    if (step > 0)
        type.SetLogRate(100 / step);
    else if (step == 0)
        type.SetLogRate(20);
    else
        type.SetLogRate(0);
    if (step > 0 && step <= longestRegularStep) {
        FEqualSteps = step == FSteadyStep ? std::min(FEqualSteps + 1, kSteadySteps) : 1;
        FSteadyStep = step;
        if (FEqualSteps == kSteadySteps)
            type.SteadyLogRate = 100.0 / step;
    } else {
        FEqualSteps = 0;
        FSteadyStep = 0;
    }
    return step;
}

void TLogRateSteps::Forget(TDAXOType &type)
{
    type.SteadyLogRate = 0.0;
    FEqualSteps = 0;
    FSteadyStep = 0;
}
