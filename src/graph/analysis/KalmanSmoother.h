#pragma once
// TKalmanSmoother: replaces position, speed, heading, height and vertical velocity of the run in
// slot 0 by the output of a nine-state constant-acceleration Kalman filter run backwards and then
// forwards over the whole run, and copies the result into the main run (slot 1): all of it, or
// the section's samples when the main run is a report section of the working copy.
//
// The Kalman filter window owns one and calls Run from its "Run Filter" command. All work is
// done on arrays of its own; slot 0 and slot 1 change only when a run completes, so a cancel
// (the window closing), a singular matrix or a refused run leaves both exactly as they were.
// Nothing is allocated per sample: the matrices are fixed 9x9 values on the stack.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "graph/analysis/KalmanMaths.h"
#include "graph/analysis/SlotCopy.h"

class TGlobalVariables;
class TProgress;

struct TKalmanOptions {
    int VelocityLevel = 5; // "Speed Filter", 0..10
    int PositionLevel = 5; // "Position Filter", 0..10
    bool Forwards = true;
    bool Backwards = true;
    // Read the standing ends' headings as FillEndHeadings would leave them, without writing
    // them into the run first (the smoothed heading replaces them anyway).
    bool FillEndHeadings = false;
};

enum class TKalmanOutcome {
    Done,        // slot 0 and slot 1 hold the smoothed run
    NoDirection, // neither direction ticked: refused, nothing changed
    NoSamples,   // slot 0 holds no samples: nothing changed
    Cancelled,   // the progress was cancelled: nothing changed
    Singular,    // the innovation matrix could not be inverted: nothing changed
};

class TKalmanSmoother
{
public:
    explicit TKalmanSmoother(TGlobalVariables &model) : FModel(model) {}

    // Tells the user through Notifier() when it refuses or fails. Progress moves and the cancel
    // flag is read every 512 filter steps. `mainRunSection`, when the main run is a report
    // section of the working copy: the whole working copy is smoothed, and the main run gets
    // the section's samples of the result.
    TKalmanOutcome Run(const TKalmanOptions &options, TProgress &progress,
                       std::optional<TMainRunSection> mainRunSection = std::nullopt);

    // Facts of the last run's preparation.
    bool PositionMissing() const { return FPositionMissing; }
    double ReferenceLatitude() const { return FRefLatitude; }
    double ReferenceLongitude() const { return FRefLongitude; }
    double LongitudeScale() const { return FLongitudeScale; }

    // The level values (before scaling by the log rate) for a track-bar position; positions
    // outside 0..10 are clipped.
    static double VelocityLevelValue(int level);
    static double PositionLevelValue(int level);
    // Length of a minute of longitude against one of latitude at a position in minutes of arc
    // (longitude positive west), from two points one degree apart on a sphere; never 0.
    static double LongitudeScaleAt(double latitudeMinutes, double longitudeMinutes);
    // Heading in [0, 360) degrees clockwise from north of a velocity in the local plane.
    static double HeadingOf(double northVelocity, double eastVelocity);

private:
    // Component c of sample k at [c][k]. Only the measured components (north and east position
    // and velocity, height, vertical velocity) are kept: the accelerations are measured as 0 and
    // never read back. The input is written here and each pass overwrites it with its
    // estimates: a step reads sample k before it writes it, and no later step of the pass reads
    // k again. A completed run hands these arrays to the model as its smoothed channels, so a
    // run touches fresh memory once, for the channels it replaces.
    struct TTrack {
        std::array<std::vector<double>, 9> Value;
        void Allocate(size_t count, size_t capacity);
    };

    void Prepare(size_t count, bool fillEndHeadings);
    // The sample the state starts from: the first from `end` towards `otherEnd` that the update
    // would take, or `end` when there is none.
    long long StateStart(long long end, long long otherEnd) const;
    // Fills the samples after `start` up to `end` by prediction from `x` through `f`.
    void PredictEnd(long long start, long long end, const TKalmanMatrix &x, const TKalmanMatrix &f);
    // False when the pass stopped early (cancelled or singular; FOutcome says which).
    bool FilterPass(long long first, long long last, TKalmanMatrix &x, const TKalmanMatrix &r,
                    const TKalmanMatrix &q, const TKalmanMatrix &p0, const TKalmanMatrix &f,
                    TProgress &progress);
    void Commit(size_t count);
    TKalmanOutcome Fail();

    TGlobalVariables &FModel;
    TTrack FTrack;
    // 1 where the update takes the sample: the logged satellites byte (flag bits included) is 3
    // or more, and the sample has a position unless the whole run has none.
    std::vector<uint8_t> FMeasured;
    double FRefLatitude = 0.0;
    double FRefLongitude = 0.0;
    double FLongitudeScale = 1.0;
    bool FPositionMissing = false;
    long long FStepsDone = 0;
    long long FStepsTotal = 0;
    TKalmanOutcome FOutcome = TKalmanOutcome::Done;
};
