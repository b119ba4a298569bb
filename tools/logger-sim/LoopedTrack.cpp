/*
 * Turns the circle into stream samples and back. SampleAt finds the angle driven (speed times time
 * over radius), places the car north and east of the centre in metres and converts those to
 * minutes of arc, with the east offset divided by the cosine of the centre latitude. AngleOf
 * undoes that conversion, and SecondsBetween turns the angle between two positions into driving
 * time. LoopedTrackRun samples the circle at a fixed rate into the columns of a TStreamRun.
 */
#include "LoopedTrack.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr double MetresPerMinute = 1853.3404;

double CosLatitude(double latitudeMinutes)
{
    return std::cos(latitudeMinutes / 60.0 * std::numbers::pi / 180.0);
}
} // namespace

double TLoopedTrack::LapSeconds() const
{
    // With the defaults, 2 pi × 50 / 25 ≈ 12.57 s per lap.
    return 2 * std::numbers::pi * RadiusMetres / SpeedMetresPerSecond;
}

TStreamSample TLoopedTrack::SampleAt(double seconds) const
{
    // fmod keeps the angle in 0 to 2 pi on every lap; with the defaults, 1 s in gives 0.5 rad.
    const double angle =
        std::fmod(SpeedMetresPerSecond * seconds / RadiusMetres, 2 * std::numbers::pi);
    TStreamSample s;
    s.Time = StartTime + seconds;
    const double north = RadiusMetres * std::cos(angle);
    const double east = RadiusMetres * std::sin(angle);
    s.Latitude = CentreLatitude + north / MetresPerMinute;
    // Longitude is positive west, so going east lowers it.
    s.Longitude = CentreLongitude - east / (MetresPerMinute * CosLatitude(CentreLatitude));
    // Metres per second to km/h, then to knots: 25 m/s is 90 km/h, about 48.6 knots.
    s.SpeedKnots = SpeedMetresPerSecond * 3.6 / 1.852;
    // At angle 0 the car is at the north point and, driving clockwise, heads east (90); the
    // heading always leads the angle by 90 degrees.
    s.Heading = std::fmod(angle * 180 / std::numbers::pi + 90, 360);
    s.Satellites = 9;
    return s;
}

double TLoopedTrack::AngleOf(double latitude, double longitude) const
{
    const double north = (latitude - CentreLatitude) * MetresPerMinute;
    const double east =
        (CentreLongitude - longitude) * MetresPerMinute * CosLatitude(CentreLatitude);
    const double a = std::atan2(east, north);
    // atan2 gives -pi to pi; negative angles are moved up into 0 to 2 pi to match SampleAt.
    return a < 0 ? a + 2 * std::numbers::pi : a;
}

double TLoopedTrack::SecondsBetween(double lat1, double long1, double lat2, double long2) const
{
    double a = AngleOf(lat2, long2) - AngleOf(lat1, long1);
    // The second position always counts as ahead of the first, so the same point twice gives 0 s,
    // not a lap.
    if (a < 0)
        a += 2 * std::numbers::pi;
    return a * RadiusMetres / SpeedMetresPerSecond;
}

TStreamRun LoopedTrackRun(const TLoopedTrack &track, double rateHz, double seconds)
{
    TStreamRun run;
    // ceil keeps a part interval: 1.01 s at 10 Hz gives 11 samples, the last at 1.0 s.
    const int count = int(std::ceil(seconds * rateHz));
    run.Time.reserve(count);
    for (int i = 0; i < count; ++i) {
        const TStreamSample s = track.SampleAt(i / rateHz);
        run.Time.append(s.Time);
        run.Latitude.append(s.Latitude);
        run.Longitude.append(s.Longitude);
        run.SpeedKnots.append(s.SpeedKnots);
        run.Heading.append(s.Heading);
        run.Height.append(85.0);
        run.LongAcc.append(0.0);
        // The centripetal acceleration, in g, towards the inside of the clockwise turn.
        run.LatAcc.append(track.SpeedMetresPerSecond * track.SpeedMetresPerSecond /
                          track.RadiusMetres / 9.80665);
    }
    return run;
}
