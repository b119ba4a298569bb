#include "graph/analysis/SlotCopy.h"

#include "core/files/FileRoutines.h"
#include "core/model/GlobalVariables.h"

void CopySlot(TGlobalVariables &model, bool toMainRun)
{
    const int from = toMainRun ? 0 : 1;
    const int to = toMainRun ? 1 : 0;
    // All channels, derived ones included: a channel skipped here would be left allocated and
    // zero in the target, and a save of the main run would write those zeros.
    CopyRun(model, from, to);
    TFileData &fd = model.FileData;
    fd.SetSampleCount(to, fd.GetSampleCount(from));
    fd.SetLogRate(to, fd.GetLogRate(from));
    fd.GetComments(to) = fd.GetComments(from);
}
