/*
 * Converts positions in minutes of arc into plot units around the SplitInfo reference and keeps
 * the live track as a deque of points, with NaN points between segments. PlotSample calls Trim
 * before each append, so the cap that BacklogStep sets (or the replay maximum from ReplayStep)
 * bounds the deque. SquaredExtent and ManualScaleView derive views from the points and the marker.
 * OverlayPoints reads a stored run at a reduced step and does not touch the live track.
 */
#include "live/CircuitTrack.h"

#include "core/model/ChannelCatalogue.h"
#include "core/model/GlobalVariables.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TTrackGovernor::BacklogStep(int waiting, int sampleBytes)
{
    // For example, with sampleBytes 20 and waiting 70 the excess is 30, and a cap of 100 drops to
    // 70. Between one and two samples waiting, the cap is left as it is.
    if (waiting > 2 * sampleBytes) {
        const int excess = waiting - 2 * sampleBytes;
        if (excess < TrackPointCap)
            TrackPointCap -= excess;
        TrackPointCap = std::max(TrackPointCap, MinimumCap);
    } else if (waiting < sampleBytes && TrackPointCap < TrackPointMax) {
        ++TrackPointCap;
    }
}

void TTrackGovernor::SetLiveMaximum(double logRate)
{
    // Truncation makes a rate of 100.4 count as 100, while 99.9 does not.
    TrackPointMax = std::trunc(logRate) == 100 ? 15000 : 12000;
}

void TTrackGovernor::ReplayStep(double secondsSinceLastTick, int updateRate, int replaySpeed,
                                double logRate)
{
    if (replaySpeed <= 0 || updateRate <= 0 || secondsSinceLastTick < 0) {
        SetLiveMaximum(logRate);
        return;
    }
    // For example, updateRate 10 and speed 2 give a budget of 150. The elapsed time is floored, so
    // 0.9 s counts as 0 and the maximum grows by 10. It shrinks only while it is above 100.
    const double budget = 3000.0 / (double(updateRate) * double(replaySpeed));
    if (budget >= std::floor(secondsSinceLastTick))
        TrackPointMax += 10;
    else if (TrackPointMax > 100)
        TrackPointMax -= 100;
    TrackPointMax = std::min(TrackPointMax, Ceiling);
}

double ManualScaleHalfWidth(int position)
{
    static constexpr double HalfWidths[ManualScalePositions] = {
        0.1, 0.2, 0.5,  1,    2,    5,    10,   20,   50,   100,  250,
        500, 750, 1000, 1250, 1500, 2000, 2500, 3000, 3500, 4000, 5000};
    // Out-of-range positions are clamped: -3 gives 0.1 and 40 gives 5000.
    return HalfWidths[std::clamp(position, 0, ManualScalePositions - 1)];
}

std::optional<QRectF> ManualScaleView(int position, bool followCar,
                                      const std::optional<QPointF> &marker, const QRectF &current,
                                      bool userMoved)
{
    const double h = ManualScaleHalfWidth(position);
    QPointF centre;
    if (followCar)
        centre = marker.value_or(QPointF(0, 0));
    else if (userMoved)
        centre = current.center();
    else
        return std::nullopt;
    // A square box of side 2h; for example, h 50 around (10, 20) spans x from -40 to 60 and y from
    // -30 to 70.
    return QRectF(centre.x() - h, centre.y() - h, 2 * h, 2 * h);
}

QPointF DirectionArrowEnd(const QPointF &from, double length, double headingDegrees)
{
    // For example, heading 90 and length 20 give sin 1, so x moves by +20. The cosine is a tiny
    // non-zero value that truncates to 0, so y is unchanged. Truncation keeps both offsets whole
    // and rounds them toward zero.
    const double theta = headingDegrees * 3.14159265358979323846 / 180.0;
    return {from.x() + std::trunc(length * std::sin(theta)),
            from.y() - std::trunc(length * std::cos(theta))};
}

double PlotUnitsPerMinuteOfArc(const TGlobalVariables &model)
{
    // Feet when the unit is DistanceFeet, metres otherwise.
    return model.UnitsOfMeasurement.DistanceUnit == DistanceFeet ? 6079.0 : 1853.0;
}

int OverlayStep(double logRate)
{
    // A NaN rate fails the first test, and infinities fail the second; both give step 1.
    if (!(logRate > 0) || !std::isfinite(logRate))
        return 1;
    // Banker's rounding of half the rate; below 1.5 Hz that would be a step of 0, which would
    // never get past the first sample.
    return std::max(1, int(std::nearbyint(logRate / 2)));
}

std::vector<QPointF> OverlayPoints(const TGlobalVariables &model, int slot)
{
    std::vector<QPointF> points;
    const TSplitInfo &info = model.SplitInfo;
    const double k = PlotUnitsPerMinuteOfArc(model);
    const int count = model.FileData.GetSampleCount(slot);
    const int step = OverlayStep(model.FileData.GetLogRate(slot));
    for (int i = 0; i < count; i += step) {
        double latitude = model.GetChannelValue(ChLatitude, slot, i);
        double longitude = model.GetChannelValue(ChLongitude, slot, i);
        // A sample with no position lands exactly on the reference, at plot origin 0,0.
        if (latitude == 0 || longitude == 0) {
            latitude = info.RefLatitude;
            longitude = info.RefLongitude;
        }
        // The signs agree with ToPlot: x is the reference minus the longitude, and y is the
        // latitude minus the reference.
        double east = (info.RefLongitude - longitude) * info.LongitudeScale;
        double north = info.RefLatitude - latitude;
        if (std::fabs(east) > 100)
            east = 0;
        if (std::fabs(north) > 100)
            north = 0;
        points.emplace_back(east * k, -north * k);
    }
    return points;
}

QPointF TTrackPlot::ToPlot(const TGlobalVariables &model, double latitude, double longitude)
{
    const TSplitInfo &info = model.SplitInfo;
    const double k = PlotUnitsPerMinuteOfArc(model);
    return {(info.RefLongitude - longitude) * info.LongitudeScale * k,
            (latitude - info.RefLatitude) * k};
}

bool TTrackPlot::HasFix(double latitude, double longitude, std::optional<int> satellites)
{
    // A lost fix may still count satellites, and a file without their column counts none: the
    // position must tell too, or the line runs off thousands of kilometres to 0,0 and the view
    // is scaled to hold it. Either coordinate at 0 is taken as lost, as the overlay does.
    return latitude != 0 && longitude != 0 && satellites.value_or(3) >= 3;
}

bool TTrackPlot::PlotSample(const TGlobalVariables &model, double latitude, double longitude,
                            std::optional<int> satellites)
{
    // A lost fix leaves the deque as it is and only makes the next good point start a new segment.
    if (!HasFix(latitude, longitude, satellites)) {
        FNewSegment = true;
        return false;
    }
    if (!model.SplitInfo.ReferenceSet)
        return false;
    const QPointF p = ToPlot(model, latitude, longitude);
    // Trimming happens before the push, so the count can stand one above the cap afterwards.
    Trim();
    if (FNewSegment) {
        // A NaN separator goes only between segments, never at the front of an empty track.
        if (!FPoints.empty())
            FPoints.emplace_back(std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::quiet_NaN());
        FPoints.push_back(p);
        // The first point of a segment shows no marker; the marker returns with the segment's
        // second point.
        FMarker.reset();
    } else {
        FPoints.push_back(p);
        FMarker = p;
    }
    ++FCount;
    FNewSegment = false;
    return true;
}

void TTrackPlot::Trim()
{
    if (FCount <= Governor.TrackPointCap)
        return;
    // Ten at a time, so the chart is not rebuilt for every single point that falls off.
    int removed = 0;
    // Only real points count toward the ten, and separators are popped for free. For example, a
    // cap of 100 and a count of 105 leave a count of 95.
    while (removed < 10 && !FPoints.empty()) {
        if (!std::isnan(FPoints.front().x())) {
            ++removed;
            --FCount;
        }
        FPoints.pop_front();
    }
    // Leading separators are dropped so the deque never starts with a break.
    while (!FPoints.empty() && std::isnan(FPoints.front().x()))
        FPoints.pop_front();
}

void TTrackPlot::Break()
{
    FNewSegment = true;
    FMarker.reset();
}

void TTrackPlot::Clear()
{
    FPoints.clear();
    FMarker.reset();
    FCount = 0;
}

std::vector<TGateMarker> TTrackPlot::GateMarkers(const TGlobalVariables &model)
{
    std::vector<TGateMarker> markers;
    const TSplitInfo &info = model.SplitInfo;
    if (!info.ReferenceSet)
        return markers;
    auto add = [&](const TSplitRecord &r, TGateMarkerKind kind) {
        // A gate with either coordinate of its first point at 0 counts as unset and gets no
        // marker.
        if (r.Long1 != 0 && r.Lat1 != 0)
            markers.push_back({ToPlot(model, r.Lat1, r.Long1), kind});
    };
    add(info.StartFinish, TGateMarkerKind::StartFinish);
    add(info.Finish, TGateMarkerKind::Finish);
    // Index 0 of Splits is not used. The limit keeps a short vector from being overrun: 5 splits
    // with 4 entries gives indices 1 to 3.
    const int splits = std::min<int>(model.Constants.NumberOfSplits, int(info.Splits.size()) - 1);
    for (int i = 1; i <= splits; ++i)
        add(info.Splits[size_t(i)], TGateMarkerKind::Split);
    return markers;
}

QRectF TTrackPlot::SquaredExtent() const
{
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -minX;
    double minY = minX;
    double maxY = -minX;
    for (const QPointF &p : FPoints) {
        if (std::isnan(p.x()))
            continue;
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // With no real point the minimum stays +inf above the maximum of -inf, so the result is an
    // empty rectangle.
    if (minX > maxX)
        return {};
    const double spanX = maxX - minX;
    const double spanY = maxY - minY;
    // For example, an x span of 200 and a y span of 100 widen y by 50 on each side.
    if (spanX > spanY) {
        minY -= (spanX - spanY) / 2;
        maxY += (spanX - spanY) / 2;
    } else if (spanX < spanY) {
        minX -= (spanY - spanX) / 2;
        maxX += (spanY - spanX) / 2;
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}
