#pragma once
// What the main window asks of real-time lap timing. The lap-timing window fills these while it
// is open and empties them when it goes; empty means lap timing is closed.
#include <functional>

struct TLapTimingSeams {
    // The gates, their names or the number of splits changed: the gate markers are redrawn and
    // the times table is rebuilt empty.
    std::function<void()> ResetLapTiming;
    // The main window's "Load Circuit Map" while lap timing is open: a circuit file becomes the
    // overlay of the circuit track, whatever the data source.
    std::function<void()> LoadOverlayTrack;

    bool Open() const { return bool(ResetLapTiming); }
};
