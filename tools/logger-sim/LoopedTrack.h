#pragma once
// A closed circuit for lap timing: a circle driven at a constant speed, so every lap takes the
// same, known time and the time between any two points of the circuit follows from their
// angle. The simulator streams it with --looped-track; tests stream it and check the times
// lap timing gives against the geometry.
#include "StreamGenerator.h"

struct TLoopedTrack {
    double CentreLatitude = 3090.0; // minutes of arc (51.5 N)
    double CentreLongitude = 60.0;  // minutes of arc, positive west
    double RadiusMetres = 50.0;
    double SpeedMetresPerSecond = 25.0;
    double StartTime = 12 * 3600.0; // seconds since midnight of the first sample

    double LapSeconds() const;
    // The car `seconds` after the start: on the circle, driven clockwise from its north point.
    TStreamSample SampleAt(double seconds) const;
    // Angle of a position around the centre, clockwise from north, 0 to 2 pi.
    double AngleOf(double latitude, double longitude) const;
    // Seconds the car takes from one position of the circle to the next one ahead.
    double SecondsBetween(double lat1, double long1, double lat2, double long2) const;
};

// `seconds` of the circuit at `rateHz`, as a run the stream generator replays.
TStreamRun LoopedTrackRun(const TLoopedTrack &track, double rateHz, double seconds);
