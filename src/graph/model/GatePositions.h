#pragma once
// The positions of a run's samples as the gate lines and the crossing scan read them. A fix
// with its longitude or latitude exactly 0 is a dropout and stands at the last good fix before
// it (the reference point before the first), where the map draws it; the file slot keeps the
// dropout, so looking at the gates never changes the loaded data.
#include "core/model/SeriesView.h"

class TGlobalVariables;

// False for a dropout: a fix with its latitude or longitude exactly 0.
inline bool IsGoodFix(double latitude, double longitude)
{
    return latitude != 0.0 && longitude != 0.0;
}

struct TGatePosition {
    double Latitude = 0.0;
    double Longitude = 0.0;
};

class TGatePositions
{
public:
    TGatePositions(const TGlobalVariables &model, int slot);

    // The sample's position, looking back over the dropouts before it.
    TGatePosition At(int sample) const;
    // The sample's position when `last` is that of the sample before it: a forward scan's step.
    TGatePosition Next(int sample, const TGatePosition &last) const;
    const TGatePosition &Reference() const { return FReference; }

private:
    TSeriesView FLatitude;
    TSeriesView FLongitude;
    TGatePosition FReference;
};
