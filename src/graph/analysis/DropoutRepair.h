#pragma once
// TDropoutRepair: finds and mends the dropouts of the run in slot 0 (zero speeds, positions and
// headings between good neighbours, single speed spikes, lines without a time, and time gaps
// where the logger lost samples while moving), for the Kalman filter window's statistics and its
// "Repair" command.
//
// Count reads slot 0 and changes nothing. Repair works on copies of the samples it changes and
// writes slot 0 only when it has finished: the repaired samples, samples inserted into gaps
// (satellites marked with bit 5), every other channel moved with its sample, and the derived
// channels recomputed as after a load; then slot 0 is copied into the main run, or only the
// section's samples when the main run is a report section of the working copy. A cancel leaves
// both slots as they were.
//
// Speeds are compared in km/h whatever unit the run is held in.
#include <cstdint>
#include <optional>
#include <vector>

#include "graph/analysis/SlotCopy.h"

class TGlobalVariables;
class TProgress;
namespace kvo
{
struct TVar_To_Load;
}

class TDropoutRepair
{
public:
    explicit TDropoutRepair(TGlobalVariables &model) : FModel(model) {}

    // Missing samples of the time gaps plus single zero speeds or positions; nullopt when the
    // progress was cancelled.
    std::optional<int> Count(TProgress &progress) const;

    // Repairs slot 0 and copies it into slot 1. `columns` is the column map of the loaded file,
    // which says which derived channels the loader computed (and so are recomputed here).
    // `section`, when the main run is a report section of the working copy, is moved and
    // stretched with the samples inserted or dropped before and within it, and only those
    // samples become the main run; its own extra channels move with its samples.
    // Returns the missing samples of the gaps found; nullopt when cancelled (nothing changed).
    std::optional<int> Repair(const kvo::TVar_To_Load &columns, TProgress &progress,
                              TMainRunSection *section = nullptr);

    // A time of day hhmmss.ss as seconds since midnight, and back (to the hundredth, wrapping at
    // midnight). Times before 01:00 are numbers below 10000 and read right: 5959.5 is 3599.5 s.
    static double TimeToSeconds(double hhmmss);
    static double SecondsToTime(double seconds);

private:
    struct TSample {
        double Speed = 0.0; // the run's speed unit
        double Time = 0.0;  // hhmmss.ss
        double Latitude = 0.0;
        double Longitude = 0.0;
        double Heading = 0.0;
        double Height = 0.0;
        double Cumulative = 0.0; // heading summed over turns, for interpolating across 0/360
        bool Inserted = false;   // satellites bit 5: made by a repair
        int32_t Origin = -1;     // index in slot 0; -1 for an inserted sample
        int32_t HoldFrom = 0;    // slot-0 sample whose other channels an inserted one repeats
    };

    // How far `at` lies from `before` towards `after` by their times, when the two steps
    // differ by more than half a period (a gap on one side); nullopt when they are even or a
    // time is missing.
    static std::optional<double> UnevenFraction(const TSample &before, const TSample &at,
                                                const TSample &after, double rate);
    std::vector<TSample> ReadSamples() const;
    void FirstLoop(std::vector<TSample> &s) const;
    // The main loop of both modes; false when cancelled.
    bool MainLoop(std::vector<TSample> &s, bool repair, int &count, TProgress &progress) const;
    void Write(const std::vector<TSample> &s, const kvo::TVar_To_Load &columns);
    static TMainRunSection SectionAfter(const std::vector<TSample> &s, TMainRunSection before);
    double Kmh(double speed) const;

    TGlobalVariables &FModel;
};
