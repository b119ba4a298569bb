/*
 * Builds gate lines from the main run's positions, and reads and writes the coordinates of split
 * records. A record whose point 1 is zero counts as unset, so ClearLine frees a split and
 * FirstFreeSplit finds it again.
 */
#include "graph/model/GateCommands.h"

#include "graph/model/GatePositions.h"

#include <algorithm>

namespace GateCommands
{
std::optional<TSplitRecord> LineAt(const TGlobalVariables &model, int sample)
{
    const int i = std::max(sample, 10);
    if (i >= model.FileData.GetSampleCount(1))
        return std::nullopt;
    // A lost fix gives the line the position the map shows there, not 0.
    const TGatePositions positions(model, 1);
    // Point 1 is the cursor's sample and point 2 the one ten before it, so a sample of 3 takes its
    // two points from samples 10 and 0.
    const TGatePosition at = positions.At(i), behind = positions.At(i - 10);
    TSplitRecord line;
    line.Long1 = at.Longitude;
    line.Lat1 = at.Latitude;
    line.Long2 = behind.Longitude;
    line.Lat2 = behind.Latitude;
    return line;
}

int FirstFreeSplit(const TGlobalVariables &model)
{
    const TSplitInfo &s = model.SplitInfo;
    // Index 0 is never offered, and the loop stops at the smaller bound: with 8 splits and a
    // vector of 5 records, only 1..4 are checked.
    for (int k = 1; k <= model.Constants.NumberOfSplits && static_cast<size_t>(k) < s.Splits.size();
         ++k) {
        const TSplitRecord &line = s.Splits[static_cast<size_t>(k)];
        if (line.Long1 == 0.0 && line.Lat1 == 0.0)
            return k;
    }
    return 0;
}

TDeleteTarget ParseDelete(const QString &answer, int splits)
{
    // " s " and "F" both match, since the answer is trimmed and case is ignored; "0", a number
    // above `splits` or any other text leaves Kind as Nothing.
    const QString a = answer.trimmed();
    TDeleteTarget t;
    if (a.compare(QLatin1String("s"), Qt::CaseInsensitive) == 0)
        t.Kind = TDeleteTarget::StartFinish;
    else if (a.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0)
        t.Kind = TDeleteTarget::Finish;
    else {
        bool ok = false;
        const int n = a.toInt(&ok);
        if (ok && n >= 1 && n <= splits) {
            t.Kind = TDeleteTarget::Split;
            t.SplitNumber = n;
        }
    }
    return t;
}

void SetLine(TSplitRecord &line, const TSplitRecord &from)
{
    line.Long1 = from.Long1;
    line.Lat1 = from.Lat1;
    line.Long2 = from.Long2;
    line.Lat2 = from.Lat2;
}

void ClearLine(TSplitRecord &line)
{
    line.Long1 = line.Lat1 = line.Long2 = line.Lat2 = 0.0;
}
} // namespace GateCommands
