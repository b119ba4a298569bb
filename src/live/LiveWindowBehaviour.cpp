#include "live/LiveWindowBehaviour.h"

#include <algorithm>

void TLiveWindowBehaviour::LoadAlertSettings(const TDAXOLiveData &r)
{
    BeepFlags = r.BeepFlags;
    HighAlertOn = r.HighAlertOn;
    HighColour = r.HighColour;
    HighValue = r.HighValue;
    LowAlertOn = r.LowAlertOn;
    LowColour = r.LowColour;
    LowValue = r.LowValue;
}

double TLiveWindowBehaviour::Smooth(double x)
{
    if (SmoothLevel <= 0)
        return x;
    SmoothSum += x;
    const double y = SmoothSum / SmoothLevel;
    SmoothSum -= y;
    return y;
}

bool TLiveWindowBehaviour::AlertTest(double y) const
{
    if ((BeepFlags & BeepAbove) && y > HighValue)
        return true;
    if ((BeepFlags & BeepBelow) && !(y >= LowValue))
        return true;
    if ((BeepFlags & BeepBetween) && y > LowValue && !(y >= HighValue))
        return true;
    return false;
}

void TLiveWindowBehaviour::BeepAndFlash(bool alert, double logRate, TAlertOutput &out)
{
    if (alert) {
        if (--BeepCountdown <= 0) {
            // Below 2 Hz half the rate is 0 samples; an alert then beeps on every sample
            // rather than never again.
            BeepCountdown = std::max(1, int(logRate) / 2);
            QuietCountdown = 4 * BeepCountdown;
            out.Beep();
            out.Flash(true);
        }
        return;
    }
    if (QuietCountdown > 0 && --QuietCountdown == 0)
        BeepCountdown = 1;
    out.Flash(false);
}
