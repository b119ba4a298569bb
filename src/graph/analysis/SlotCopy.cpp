#include "graph/analysis/SlotCopy.h"

#include <algorithm>
#include <utility>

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

void CopyToMainRun(TGlobalVariables &model, std::optional<TMainRunSection> section,
                   const std::vector<int32_t> *mainRunSamples)
{
    if (!section) {
        CopySlot(model, true);
        return;
    }
    TFileData &fd = model.FileData;
    const int available = std::max(fd.GetSampleCount(0), 0);
    const int first = std::clamp(section->First, 0, available);
    const auto count = static_cast<size_t>(std::clamp(section->Count, 0, available - first));
    const auto from = static_cast<size_t>(first);
    // Only a main run that is the section of the working copy already has samples of its own to
    // keep: not another file, nor (without a map of its samples) one of another length.
    int mainCount = fd.WorkingCopyHoldsMainRun ? std::max(fd.GetSampleCount(1), 0) : 0;
    if (!mainRunSamples && mainCount != static_cast<int>(count))
        mainCount = 0;
    const kvo::TRunData main = TakeRun(model, 1);
    kvo::TRunData whole = TakeRun(model, 0);
    kvo::TRunData part;
    part.SampleCount = static_cast<int>(count);
    part.LogRate = whole.LogRate;
    // Entries past the run stay past it, as many as the working copy has, and zero.
    auto cut = [&](const auto &in, auto &out) {
        if (in.empty())
            return;
        const size_t padding = in.size() > static_cast<size_t>(available)
                                   ? in.size() - static_cast<size_t>(available)
                                   : 0;
        auto &values = out.Mutable();
        values.assign(count + padding, {});
        for (size_t k = 0; k < count && from + k < in.size(); ++k)
            values[k] = in[from + k];
    };
    const kvo::TRunData &source = whole;
    for (size_t id = 0; id < part.D.size(); ++id) {
        cut(source.D[id], part.D[id]);
        cut(source.F[id], part.F[id]);
        cut(source.B[id], part.B[id]);
    }
    for (size_t e = 0; e < part.Extra.size(); ++e) {
        cut(source.Extra[e], part.Extra[e]);
        const auto &own = main.Extra[e];
        if (part.Extra[e].empty() || own.empty() || mainCount == 0)
            continue;
        auto &values = part.Extra[e].Mutable();
        for (size_t k = 0; k < count; ++k) {
            long long o = static_cast<long long>(k);
            if (mainRunSamples)
                o = k < mainRunSamples->size() ? (*mainRunSamples)[k] : -1;
            if (o >= 0 && o < mainCount && static_cast<size_t>(o) < own.size())
                values[k] = own[static_cast<size_t>(o)];
        }
    }
    StartSectionAtZero(part, count);
    PutRun(model, 0, std::move(whole));
    PutRun(model, 1, std::move(part));
    SlotTarvikLayout(1) = SlotTarvikLayout(0);
    // The section's extra channels are the working copy's, under the names the channels carry.
    fd.ForgetMainRunExtras();
    fd.SetSampleCount(1, static_cast<int>(count));
    fd.SetLogRate(1, fd.GetLogRate(0));
    fd.GetComments(1) = fd.GetComments(0);
}
