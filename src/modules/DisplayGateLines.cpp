/*
 * Builds the display module's gate-line callbacks over a TSplitInfo held by reference, so it must
 * outlive the returned feedback; reading packs each record's two points as longitude, latitude
 * pairs, and writing unpacks them back.
 */
#include "modules/DisplayGateLines.h"

#include "core/model/GlobalVariables.h"

namespace
{
TSplitPositions Positions(const TSplitRecord &r)
{
    return {{r.Long1, r.Lat1, r.Long2, r.Lat2}};
}

void SetRecord(TSplitRecord &r, const TSplitPositions &p)
{
    r.Long1 = p.Coords[0];
    r.Lat1 = p.Coords[1];
    r.Long2 = p.Coords[2];
    r.Lat2 = p.Coords[3];
}
} // namespace

TDisplayModule::TFeedback GateLineFeedback(TSplitInfo &info, std::function<void()> changed)
{
    TDisplayModule::TFeedback feedback;
    feedback.GateLines = [&info] {
        std::array<TSplitPositions, 7> lines{};
        lines[0] = Positions(info.StartFinish);
        // Splits index 0 is skipped; lines with no matching split stay all zero.
        for (size_t k = 1; k < 7 && k < info.Splits.size(); ++k)
            lines[k] = Positions(info.Splits[k]);
        return lines;
    };
    feedback.SetGateLines = [&info, changed](const std::array<TSplitPositions, 7> &lines) {
        SetRecord(info.StartFinish, lines[0]);
        for (size_t k = 1; k < info.Splits.size(); ++k)
            SetRecord(info.Splits[k], k < 7 ? lines[k] : TSplitPositions{});
        if (changed)
            changed();
    };
    return feedback;
}
