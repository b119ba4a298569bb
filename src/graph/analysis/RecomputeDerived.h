#pragma once
// The channels the loader derives from speed, heading and vertical velocity, worked out again
// after a tool has replaced those (the dropout repair, the smoother), so that they agree with
// the run the tool leaves.
#include <cstddef>

class TGlobalVariables;
namespace kvo
{
struct TRunData;
struct TVar_To_Load;
} // namespace kvo

// Over the first `count` samples of `run`, at the run's own rate and in the model's units:
// acceleration from speed, distance, Long G and Lat G from each sample, then the whole-run
// passes (radius of turn, relative height, centre-line deviation) that `columns`, the column map
// of the run's file, says the loader computed rather than read. The speeds stay as they are.
void RecomputeDerivedChannels(const TGlobalVariables &model, kvo::TRunData &run, size_t count,
                              const kvo::TVar_To_Load &columns);
