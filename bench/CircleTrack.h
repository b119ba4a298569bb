#pragma once
// The benchmarks' circuit: a car going round a circle near the reference point, and the
// logger's time-of-day form of its clock.
#include <cmath>

namespace circle_track
{
struct TPosition {
    double Latitude, Longitude;
};

// Where the car is after `seconds` on a circle of `radius` metres at `speed` metres per second
// round (latitude, longitude + 0.1), in the logger's minutes of arc; `scale` is the longitude
// scale at that latitude.
inline TPosition CircleAt(double seconds, double latitude, double longitude, double radius,
                          double speed, double scale)
{
    const double a = speed * seconds / radius;
    return {latitude + radius * std::cos(a) / 1853.3404,
            longitude + 0.1 - radius * std::sin(a) / (1853.3404 * scale)};
}

// Seconds since midnight as hhmmss.ss.
inline double Hms(double seconds)
{
    const double h = std::trunc(seconds / 3600);
    const double m = std::trunc((seconds - h * 3600) / 60);
    return h * 10000 + m * 100 + (seconds - h * 3600 - m * 60);
}
} // namespace circle_track
