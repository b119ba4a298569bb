#pragma once
// Copying the working run (slot 0) into the main run (slot 1) and back, after the smoother,
// the dropout repair and resampling.
class TGlobalVariables;

// Every channel array of the source slot, standard and extra, with the sample count, the log
// rate and the comment lines, replaces the target's; a channel the source does not hold is
// emptied in the target. Source slot 0 and target slot 1 when toMainRun, else the reverse.
void CopySlot(TGlobalVariables &model, bool toMainRun);
