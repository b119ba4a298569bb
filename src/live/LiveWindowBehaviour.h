#pragma once
// What every live window does with a value before it draws it: the "Update Only When Moving"
// gate, smoothing, the level-alert test and the beep-and-flash cadence. Windows only draw the
// value this class hands back; beeps and the caption flash go through TAlertOutput so tests
// count them without a sound device or a window.
#include "live/LiveWindowRecord.h"

#include <cstdint>
#include <optional>

class TAlertOutput
{
public:
    virtual ~TAlertOutput() = default;
    virtual void Beep() = 0;
    // The caption shows the alert (on) or its normal state (off).
    virtual void Flash(bool on) = 0;
};

// One step of the live windows' running average: weight 1/level on x, the rest in `sum`
// (which holds (level - 1) times the value last shown); a level of 0 or below shows x as it is.
// A value on a circle of `period` (above 0: a heading, 360; the time of day, 86400) is taken
// the short way round from the value last shown and the result wrapped into [0, period), so a
// heading just west and then just east of north stays north rather than sweeping back through
// south, and a time just before and then just after midnight does not pass through noon.
// An x that is not a number or is infinite (a float field of the stream can hold either) is no
// value: nothing comes back and `sum` is left as it was, so the values after it are averaged as
// if it had never come rather than all turning into NaN.
std::optional<double> SmoothStep(double &sum, int level, double x, double period = 0);

class TLiveWindowBehaviour
{
public:
    // The record's alert settings, as the window keeps its own copy of them.
    void LoadAlertSettings(const TDAXOLiveData &record);

    // The moving gate: true when the sample must be ignored altogether.
    bool Gated(double speedKnots, double movingThreshold) const
    {
        return OnlyWhenMoving && speedKnots < movingThreshold;
    }
    // A running average with weight 1/N on the new value, starting from 0; a value with a
    // period is averaged on its circle (SmoothStep). Empty for a sample without a value.
    std::optional<double> Smooth(double x, double period = 0)
    {
        return SmoothStep(SmoothSum, SmoothLevel, x, period);
    }
    // Whether the value shown raises the alert, by the beep flags.
    bool AlertTest(double y) const;
    // Once per handled sample. `logRate` in Hz.
    void BeepAndFlash(bool alert, double logRate, TAlertOutput &out);

    // A new level: the average starts again.
    void SetSmoothLevel(int level)
    {
        SmoothLevel = level;
        SmoothSum = 0;
    }

    int32_t SmoothLevel = 0;
    double SmoothSum = 0;
    bool OnlyWhenMoving = false;
    uint8_t BeepFlags = 0;
    uint8_t HighAlertOn = 0;
    uint32_t HighColour = ColourGreen;
    double HighValue = 100;
    uint8_t LowAlertOn = 0;
    uint32_t LowColour = ColourRed;
    double LowValue = 0;
    int32_t BeepCountdown = 1;
    int32_t QuietCountdown = 0;
};
