#include "live/LiveWindowBehaviour.h"

#include <algorithm>
#include <cmath>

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

std::optional<double> SmoothStep(double &sum, int level, double x, double period)
{
    if (!std::isfinite(x))
        return std::nullopt;
    if (level <= 0)
        return x;
    const bool circle = period > 0 && level > 1;
    if (circle) {
        // The sum is (level - 1) times the value last shown (0 after a reset), and stays so
        // within [0, period) by the wrap below.
        const double last = sum / (level - 1);
        x = last + std::remainder(x - last, period);
    }
    sum += x;
    double y = sum / level;
    sum -= y;
    if (circle) {
        double wrapped = y - period * std::floor(y / period);
        if (wrapped >= period) // a hair below 0 rounds up to the period on the way
            wrapped = 0;
        sum += (wrapped - y) * (level - 1);
        y = wrapped;
    }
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
