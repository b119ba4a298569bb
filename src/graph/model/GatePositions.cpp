/*
 * Gives each sample of a slot a usable position: a dropout takes the last good fix before it, or
 * the split information's reference point when none comes before. At searches backward by itself,
 * while Next relies on the caller passing the previous sample's result, so a forward scan seeded
 * with Reference() gets At's answers in one pass.
 */
#include "graph/model/GatePositions.h"

#include "core/model/GlobalVariables.h"

TGatePositions::TGatePositions(const TGlobalVariables &model, int slot)
    : FLatitude(TSeriesView::Of(model, ChLatitude, slot)),
      FLongitude(TSeriesView::Of(model, ChLongitude, slot)),
      FReference(TGatePosition{model.SplitInfo.RefLatitude, model.SplitInfo.RefLongitude})
{
}

TGatePosition TGatePositions::At(int sample) const
{
    // With samples 3 to 5 dropouts, At(5) returns sample 2's fix.
    for (int k = sample; k >= 0; --k) {
        const TGatePosition raw{FLatitude[static_cast<size_t>(k)],
                                FLongitude[static_cast<size_t>(k)]};
        if (IsGoodFix(raw.Latitude, raw.Longitude))
            return raw;
    }
    return FReference;
}

TGatePosition TGatePositions::Next(int sample, const TGatePosition &last) const
{
    const TGatePosition raw{FLatitude[static_cast<size_t>(sample)],
                            FLongitude[static_cast<size_t>(sample)]};
    return IsGoodFix(raw.Latitude, raw.Longitude) ? raw : last;
}
