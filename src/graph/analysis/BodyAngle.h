#pragma once
// TBodyAngle: the body pitch, roll and slip angles of the run in slot 0, from the extra
// channels "X_Accel", "Y_Accel" (g) and "YawRate" (degrees per second) that an inertial module
// logs, against the GPS accelerations and heading. Pitch and roll become two new extra
// channels (or refresh the ones an earlier run made), the slip fills the slip-angle channel;
// all of them in slot 0 and the main run (not when slot 0 holds a file read into it alone).
//
// The main window's "Create Channels" command and the loader (when the option asks for it) run
// CreateChannels. Everything is computed on arrays of its own and written only at the end, so
// a cancel leaves the run as it was. What cannot be made is told through Notifier().
#include <optional>
#include <vector>

class TGlobalVariables;
class TProgress;

struct TBodyAngleResult {
    bool Pitch = false; // "PitchAngle" was added or, made before, refreshed
    bool Roll = false;  // "RollAngle" was added or, made before, refreshed
    bool Slip = false;  // the slip-angle channel was filled
    bool Cancelled = false;
};

class TBodyAngle
{
public:
    explicit TBodyAngle(TGlobalVariables &model) : FModel(model) {}

    // `mainRunStart` is the working copy's sample the main run starts at when the main run is
    // a section of it; the main run then gets its own samples of the new channels from there.
    TBodyAngleResult CreateChannels(TProgress &progress,
                                    std::optional<int> mainRunStart = std::nullopt);
    // True when the working copy holds a pitch or roll angle channel made here (by an earlier
    // run, or read back from a file saved with one), which a change of its GPS channels leaves
    // stale.
    static bool HasChannels(const TGlobalVariables &model);

    // The tilt (degrees) that makes an accelerometer read `inertial` when the GPS gives the
    // acceleration `gps` (both in g); ±90 where no tilt explains the pair, negative when
    // inertial > gps.
    static double BodyAngle(double gps, double inertial);
    // Half-width of the moving average for a window and a sample period (seconds), halves to
    // even: 0.2 s gives 0 at 5 Hz, 1 at 10 Hz, 2 at 20 Hz and 10 at 100 Hz.
    static int HalfWidth(double window, double period);
    // A centred moving average over the samples there are (shorter at the ends and in runs
    // shorter than the window), then a first-order filter forwards and backwards, averaged.
    // With a half-width of 0 the values come back unchanged.
    static std::vector<double> Smooth(const std::vector<double> &values, double window,
                                      double period);

private:
    TGlobalVariables &FModel;
};
