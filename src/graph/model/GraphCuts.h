#pragma once
// Cutting samples off the loaded runs, in place in the data model's arrays. Every run of the
// given slots is cut at the same sample index; the main run (slot 1) takes its working copy
// (slot 0) along while the working copy holds it, and not once another file was read into the
// working copy alone. When the main run is a report section of the working copy (`section`:
// the working copy's sample it starts at), the working copy loses exactly the samples the main
// run loses and keeps the rest of the file, so the section still starts where it did. Each
// check comes first: a cut that does not fit every run changes nothing.
// Afterwards every channel array of a cut slot that held samples has exactly the slot's new
// sample count, so no channel is left longer or shorter than its run.
//
// Distance, run time and the derived acceleration are rebased so the first kept sample reads 0
// (cut before) or the run continues without a jump across the seam (cut between); the cut
// between then recomputes acceleration and distance from speed over the whole run.
#include <optional>
#include <vector>

class TGlobalVariables;

enum class TCutOutcome { Done, OutsideRun };

// The sample e becomes sample 0 of every run.
TCutOutcome CutBefore(TGlobalVariables &model, const std::vector<int> &runSlots, int e,
                      std::optional<int> section = std::nullopt);
// Samples 0..a - 1 stay; a must be at least 1, so every run keeps a sample.
TCutOutcome CutAfter(TGlobalVariables &model, const std::vector<int> &runSlots, int a,
                     std::optional<int> section = std::nullopt);
// Samples s + 1 .. t go; s must be below t and within every run.
TCutOutcome CutBetween(TGlobalVariables &model, const std::vector<int> &runSlots, int s, int t,
                       std::optional<int> section = std::nullopt);
