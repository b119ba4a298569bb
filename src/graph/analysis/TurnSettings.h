#pragma once
// The settings behind two derived channels and their set-up dialogs: the radius-of-turn limits
// (largest radius, smoothing of the heading) and the reference heading of the centre-line
// deviation, typed or averaged from the live heading while the driver holds a straight line.
//
// The dialogs pass what was typed and show what comes back; storing and the settings store
// are done here. The live averaging is fed one live sample at a time by its window.
#include <QString>

class TGlobalVariables;

// The text the dialogs fill their fields with: two decimals. A field handed back with exactly
// this text for the stored value was not touched, and the stored value is kept as it is.
QString ShownTurnSetting(double value);

// ---- Radius of turn ----

struct TRadiusOfTurnOutcome {
    bool Accepted = false;         // false: nothing stored, the dialog stays open
    bool RadiusUnreadable = false; // refused for the largest radius, not the smooth level
    bool SmoothChanged = false; // the live heading smoothing must restart
    bool ReloadNeeded = false;  // a file is loaded: its radius channel follows on a reload
};

// Numbers are read with the program's decimal separator; a largest radius that does not read
// as a number is refused, a smooth level that does not counts as 0 (refused too). Both values
// are stored and written to the settings when accepted, so a changed largest radius outlives
// the session as well. The text shown for the stored largest radius keeps it as it is.
TRadiusOfTurnOutcome ApplyRadiusOfTurn(TGlobalVariables &model, const QString &maxRadiusText,
                                       const QString &smoothText);

// ---- Centre-line deviation heading ----

enum class THeadingEntry { NotNumber, TooLarge, Valid };

// A heading typed into the dialog: valid from 0 up to (not including) 360.
THeadingEntry CheckDeviationHeading(const QString &text, double *value = nullptr);

// Stores a valid heading in the model and the settings; false (nothing stored) otherwise. The
// text shown for the stored heading keeps it as it is. The caller then recomputes the
// centre-line deviation of the loaded runs.
bool ApplyDeviationHeading(TGlobalVariables &model, const QString &text);

// The average heading of the live samples taken while auto sampling is on. Auto sampling
// toggles on each press of the brake trigger (a rising edge, however long it is held).
// Headings are averaged on the circle: 359 and 1 average to 0, not 180.
class TDeviationAverager
{
public:
    // Speeds at or above `movingKnots` count as moving.
    explicit TDeviationAverager(double movingKnots) : FMovingKnots(movingKnots) {}

    void Feed(bool trigger, double speedKnots, double heading);
    void Toggle() { FSampling = !FSampling; }
    // Clears the average; with `stopSampling` auto sampling is switched off too (a source change).
    void Clear(bool stopSampling);

    bool Sampling() const { return FSampling; }
    int Count() const { return FCount; }
    // In [0, 359.995), so that it never shows as 360.00; 0 while no sample was taken.
    double Average() const;

private:
    double FMovingKnots;
    bool FSampling = false;
    bool FTriggerWasDown = false;
    int FCount = 0;
    double FSumSin = 0.0;
    double FSumCos = 0.0;
};
