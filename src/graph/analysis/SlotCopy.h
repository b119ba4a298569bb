#pragma once
// Copying the working run (slot 0) into the main run (slot 1) and back, after the smoother,
// the dropout repair and resampling.
#include <cstdint>
#include <optional>
#include <vector>

class TGlobalVariables;

// Every channel array of the source slot, standard and extra, with the sample count, the log
// rate and the comment lines, replaces the target's; a channel the source does not hold is
// emptied in the target. Source slot 0 and target slot 1 when toMainRun, else the reverse.
void CopySlot(TGlobalVariables &model, bool toMainRun);

// The main run when it is a report section of the working copy: the working copy's sample it
// starts at and how many samples it holds.
struct TMainRunSection {
    int First = 0;
    int Count = 0;
};

// The main run of the tools that rework the working copy: without a section, the whole working
// copy (CopySlot); with one, only the section's samples, cut out as the section was first
// copied (distance and run time from 0), so the main run stays that section and its sample k
// stays the working copy's sample First + k. The main run's name and path stay its own.
//
// A section keeps its own extra channels: a maths channel made on it counts its sums, distance
// and time from the section's first sample, the working copy's from the file's. Its sample k
// takes the main run's sample `mainRunSamples[k]` from before the tool, or sample k itself when
// none are given (a tool that moves no sample). A sample without one (-1), or a channel the main
// run does not hold there, takes the working copy's, as every standard channel does.
void CopyToMainRun(TGlobalVariables &model, std::optional<TMainRunSection> section,
                   const std::vector<int32_t> *mainRunSamples = nullptr);
