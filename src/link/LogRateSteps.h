#pragma once
// The log rate a logger's samples show by the steps of their time of day, for the logger's own
// stream and for samples relayed from another PC alike: the report generator and lap timing
// count their clock at this rate wherever the samples come from.

#include <cstdint>

class TDAXOType;

class TLogRateSteps
{
public:
    // The step from the previous sample's time to this one's, both in hundredths of a second
    // since midnight; a step across UTC midnight counts as the regular step it is. Sets the
    // type's log rate from it (a repeated time gives 20 Hz, a step back none) and its steady
    // rate once enough equal steps came in a row. Steps up to `longestRegularStep` hundredths
    // may settle it: a longer one is a gap in the logger's own stream, but the regular step of
    // a relay that sends only every n-th sample.
    int32_t Note(int32_t previousTime, int32_t time, TDAXOType &type,
                 int32_t longestRegularStep = 100);
    // A new stream or peer: the steady rate is told afresh, in the type too.
    void Forget(TDAXOType &type);

private:
    // The logger runs at a fixed rate, which one step does not tell: a lost packet or a
    // repeated time would give one the logger is not running at. Five equal steps in a row
    // settle it within 50 ms at 100 Hz and a quarter of a second at 20 Hz.
    static constexpr int kSteadySteps = 5;
    int32_t FSteadyStep = 0;
    int FEqualSteps = 0;
};
