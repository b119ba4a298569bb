#pragma once
// Where the replay should be in the main run by the time that has passed since it started:
// the sample due at `now` is the start sample plus the elapsed time times the log rate times
// the speed factor. A clock that stepped one sample per tick fell behind as soon as the ticks
// came faster than the event loop served them (5x ran at 4.25x); stepping to the sample due
// keeps every speed's pace whatever a tick costs. A change of speed carries on from the sample
// reached, at the new pace.
#include <cstdint>

class TReplayPace
{
public:
    // `logRate` in samples per second (a rate that is not positive counts as 10 Hz);
    // `nowMs` the clock's reading.
    void Start(double logRate, int factor, int64_t nowMs, int fromSample = 0);
    void SetFactor(int factor, int64_t nowMs);
    // The index of the sample due at `nowMs` (never before the start sample).
    int SampleDue(int64_t nowMs) const;
    int Factor() const { return FFactor; }
    double Rate() const { return FRate; }

private:
    double FRate = 10.0;
    int FFactor = 1;
    int64_t FStartMs = 0;
    int FStartSample = 0;
};
